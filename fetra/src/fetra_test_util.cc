/*
 * Gives tests one HTTPS server with settings pointing at it, a delegate recording each reply the
 * downloader would send, and scoped helpers that set the download state's delegate or the current
 * directory and undo it on exit. FetraTestServer starts the server and writes the settings file
 * once per process; UseFetraTestSettings reinstates that file after a test switched to another.
 */
#include "fetra/src/fetra_test_util.h"

#include <cstdlib>

#include "base/files/file_path.h"
#include "fetra/src/fetra_download_state.h"
#include "platform/settings.h"

namespace fetra {

namespace {

// Allocated and never freed, so the path has no destructor to run at process exit.
base::FilePath& TestSettingsFile() {
  static base::FilePath* file = new base::FilePath();
  return *file;
}

}  // namespace

suite_test::TestServer& FetraTestServer() {
  // Static objects: the server process is stopped and the folders removed
  // when the test process exits.
  static suite_test::ScopedTempDir settings_dir;
  static suite_test::TestServer server;
  // Function-local static initialisation runs this once per process, other callers waiting for it;
  // a server that cannot start aborts the whole run.
  static bool started = [] {
    if (!server.Start())
      std::abort();
    std::string ini =
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
        "\n[fetra]\n";
    for (const char* key : {"listHost", "downloadHost", "setupDataHost",
                            "patchHost", "miniVersionHost", "miniDownloadHost"})
      ini += std::string(key) + "=" + server.host() + "\n";
    auto file = settings_dir.path() / "settings.ini";
    suite_test::WriteFileOrDie(file, ini);
    // Kept so UseFetraTestSettings can point the settings back here after a test uses another
    // file.
    TestSettingsFile() = base::FilePath(file.string());
    UseFetraTestSettings();
    return true;
  }();
  static_cast<void>(started);
  return server;
}

void UseFetraTestSettings() {
  platform::SetSettingsFileForTesting(TestSettingsFile());
}

RecordingDelegate::RecordingDelegate() = default;
RecordingDelegate::~RecordingDelegate() = default;

void RecordingDelegate::SendProgress(int32_t speed_mb,
                                     float progress,
                                     float rest_time,
                                     int64_t bytes,
                                     int64_t size) {
  std::lock_guard<std::mutex> hold(lock_);
  // Progress replies carry the speed in the code field.
  Reply reply{'P', speed_mb};
  reply.progress = progress;
  reply.rest_time = rest_time;
  reply.bytes = bytes;
  reply.size = size;
  replies_.push_back(reply);
}

void RecordingDelegate::SendOutput(int32_t code, const std::u16string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  Reply reply{'O', code};
  reply.text = text;
  replies_.push_back(reply);
}

void RecordingDelegate::SendFinish(int32_t code, const std::u16string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  Reply reply{'F', code};
  reply.text = text;
  replies_.push_back(reply);
}

// A copy taken under the lock, so a reader never sees the vector while another thread appends.
std::vector<RecordingDelegate::Reply> RecordingDelegate::replies() const {
  std::lock_guard<std::mutex> hold(lock_);
  return replies_;
}

ScopedDelegate::ScopedDelegate(SendMsgToServerDelegate* delegate) {
  FetraDownloadState::GetInstance()->delegate = delegate;
}

// Reset also drops the delegate, so nothing sent after this reaches it.
ScopedDelegate::~ScopedDelegate() {
  FetraDownloadState::GetInstance()->Reset();
}

// previous_ is read before the switch; the destructor restores it before dir_, declared first and
// destroyed last, removes the folder.
ScopedCurrentDirectory::ScopedCurrentDirectory()
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir_.path());
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::filesystem::current_path(previous_);
}

}  // namespace fetra
