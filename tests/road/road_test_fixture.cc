/*
 * Implements the road tests' fixture: a delegate that turns each display call from the task
 * manager into one short text line in calls, with helpers that count, find and match those lines
 * in order, and a fixture that builds the demo world, points the launcher's executable path,
 * working directory and settings at it, and drives the task manager by ticking it from the run
 * loop. A test calls PrepareRoad before Start, then RunTicksUntil or RunTicksFor. TearDown resets
 * the task manager before the launcher process. WorkerPids reads worker processes from /proc, and
 * UsageEvents reads usage reports from the server's posts.
 */
#include "tests/road/road_test_fixture.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/location.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "base/thread_task_runner_handle.h"
#include "launcher/install_state.h"
#include "launcher/launcher_process.h"
#include "launcher/task_mgr.h"
#include "launcher/update_config.h"
#include "platform/settings.h"
#include "tests/support/run_loop_until.h"
#include "tests/support/wait_until.h"

namespace road_test {
namespace fs = std::filesystem;

namespace {

// %g gives the shortest form, so 0.5f prints as "0.5" and 1.0f as "1", which is how the tests can
// expect "Range 0.5 1".
std::string Num(float v) {
  char text[32];
  snprintf(text, sizeof(text), "%g", v);
  return text;
}

}  // namespace

void RecordingDelegate::RefreshGameState() {
  calls.push_back("RefreshGameState");
  // The install state is read at each refresh, so a test sees what the window would re-evaluate to
  // at that moment.
  states.push_back(GetGameInstallState(4));
}

void RecordingDelegate::SetProgress(float value, bool smooth, float lead) {
  // The lead argument is dropped, so only the value and the smooth flag appear in the line.
  calls.push_back("SetProgress " + Num(value) + (smooth ? " smooth" : ""));
}

void RecordingDelegate::SetProgressText(const std::u16string& text) {
  calls.push_back("Text " + base::UTF16ToUTF8(text));
}

void RecordingDelegate::SetStartButton(const std::u16string& caption,
                                       bool enabled,
                                       const std::u16string& skin) {
  calls.push_back("Button " + base::UTF16ToUTF8(caption) +
                  (enabled ? " on " : " off ") + base::UTF16ToUTF8(skin));
}

void RecordingDelegate::SetDelayedProgressText(int ticks,
                                               const std::u16string& text) {
  calls.push_back("Delayed " + std::to_string(ticks) + " " +
                  base::UTF16ToUTF8(text));
}

void RecordingDelegate::AnimateProgress(int ticks) {
  calls.push_back("Animate " + std::to_string(ticks));
}

void RecordingDelegate::SetProgressRange(float begin, float end) {
  calls.push_back("Range " + Num(begin) + " " + Num(end));
}

void RecordingDelegate::UpdateDownloadStats(const DownloadStats& stats) {
  last_stats = stats;
  // The Stats line carries no numbers; the figures stay in last_stats, and each call overwrites
  // them.
  calls.push_back("Stats");
}

void RecordingDelegate::ReportFailure(int code, const std::u16string& text) {
  calls.push_back("Failure " + std::to_string(code) + " " +
                  base::UTF16ToUTF8(text));
}

void RecordingDelegate::ShowDownloadTips(bool show) {
  calls.push_back(show ? "Tips on" : "Tips off");
}

size_t RecordingDelegate::Count(const std::string& call) const {
  return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

size_t RecordingDelegate::CountStartingWith(const std::string& prefix) const {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        // A call shorter than the prefix does not match, and an empty prefix matches every call.
        return call.compare(0, prefix.size(), prefix) == 0;
      }));
}

// Returns the index of the first call at or after from that starts with prefix, or npos if there
// is none; from past the end gives npos.
size_t RecordingDelegate::Find(const std::string& prefix, size_t from) const {
  for (size_t i = from; i < calls.size(); ++i) {
    if (calls[i].compare(0, prefix.size(), prefix) == 0)
      return i;
  }
  return std::string::npos;
}

// The expected prefixes must match calls in order, with other calls allowed in between. For
// example, {"Range 0 0.5", "Tips off"} against [Range 0 0.5, Text x, Tips off] matches at 0, then
// searches from 1 and finds 2. An empty list gives true.
bool RecordingDelegate::InOrder(
    const std::vector<std::string>& expected) const {
  size_t at = 0;
  for (const std::string& prefix : expected) {
    size_t found = Find(prefix, at);
    if (found == std::string::npos)
      return false;
    at = found + 1;
  }
  return true;
}

std::string RecordingDelegate::Dump() const {
  std::string text;
  for (const std::string& call : calls)
    text += "  " + call + "\n";
  return text;
}

RoadTest::RoadTest() = default;
RoadTest::~RoadTest() = default;

void RoadTest::SetUp() {
  // The command line is created only once per process; PatchRoadTest appends a switch to it, so it
  // must exist before any test body runs.
  if (!base::CommandLine::InitializedForCurrentProcess()) {
    const char* argv[] = {"road_test"};
    base::CommandLine::Init(1, argv);
  }
  launcher_process_ = std::make_unique<LauncherProcess>();
  ASSERT_TRUE(server_.Start());
  previous_cwd_ = fs::current_path();
}

void RoadTest::TearDown() {
  // The task manager and its task go first; the hosts then shut their
  // workers down and the ChildProcessHosts delete themselves on the loop.
  task_mgr_.reset();
  // The 300 ms of loop time lets the hosts shut their workers down and delete themselves before
  // launcher_process_ is destroyed.
  RunTicksFor(base::TimeDelta::FromMilliseconds(300));
  launcher_process_.reset();
  fs::current_path(previous_cwd_);
  platform::SetSettingsFileForTesting(base::FilePath());
  ResetUpdateCachesForTesting();
}

void RoadTest::PrepareRoad(const suite_test::DemoContentOptions& options) {
  std::string error;
  ASSERT_TRUE(suite_test::SetUpDemoWorld(server_, dir(), options, "", &content_,
                                         &error))
      << error;

  // The launcher finds its directory through its executable's path and
  // starts the workers there; the workers look for 7za.dll and their
  // bag-version files in the working directory.
  const base::FilePath launcher_dir(dir().string());
  ASSERT_TRUE(base::PathService::Override(base::FILE_EXE,
                                          launcher_dir.Append("launcher.exe")));
  // The working directory moves only after SetUpDemoWorld has filled dir().
  fs::current_path(dir());
  platform::SetSettingsFileForTesting(launcher_dir.Append("settings.ini"));
  ResetUpdateCachesForTesting();
  task_mgr_ = std::make_unique<TaskMgr>(&delegate_);
}

bool RoadTest::RunTicksUntil(const std::function<bool()>& done,
                             base::TimeDelta timeout) {
  // The task manager is ticked every 60 ms until done returns true or the timeout passes; the
  // return value says which happened.
  return suite_test::RunLoopUntil(
      done, timeout, base::TimeDelta::FromMilliseconds(60), [this] {
        // Once task_mgr_ has been reset, the loop still runs but nothing is ticked, which TearDown
        // relies on.
        if (task_mgr_)
          task_mgr_->Tick();
      });
}

void RoadTest::RunTicksFor(base::TimeDelta time) {
  // The predicate is never true, so the loop runs for the whole time and the false result is
  // ignored.
  RunTicksUntil([] { return false; }, time);
}

std::vector<pid_t> RoadTest::WorkerPids(const std::string& exe_name) const {
  std::vector<pid_t> pids;
  // The wanted path is resolved so it can be compared with the resolved target of a /proc exe
  // link.
  const fs::path wanted = fs::weakly_canonical(dir() / exe_name);
  DIR* proc = opendir("/proc");
  if (!proc)
    return pids;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = strtol(entry->d_name, &end, 10);
    // Only all-digit entries are processes; a name such as "self" gives 0 and is skipped.
    if (pid <= 0 || *end != '\0')
      continue;
    char target[PATH_MAX];
    std::string link = "/proc/" + std::string(entry->d_name) + "/exe";
    // readlink does not add a terminator, so the returned length bounds the string.
    ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
    if (length <= 0)
      continue;
    if (fs::path(std::string(target, static_cast<size_t>(length))) == wanted) {
      // A zombie keeps its exe link only while it runs; skip ended ones.
      std::string stat = suite_test::ReadFileOrEmpty(
          "/proc/" + std::string(entry->d_name) + "/stat");
      // In stat, the state letter sits two characters after the last ')', as in "12 (name) Z".
      // rfind is used because the command name may itself contain ')'.
      size_t paren = stat.rfind(')');
      if (paren != std::string::npos && paren + 2 < stat.size() &&
          stat[paren + 2] == 'Z')
        continue;
      pids.push_back(static_cast<pid_t>(pid));
    }
  }
  closedir(proc);
  return pids;
}

std::vector<std::string> RoadTest::UsageEvents(size_t count) const {
  std::vector<std::string> events;
  suite_test::WaitUntil(
      [&] {
        events.clear();
        for (const auto& post : server_.Posts()) {
          if (post.path != "/report")
            continue;
          // With exceptions off, a body that is not valid JSON parses to a value that is not an
          // object, and it is skipped.
          auto record = nlohmann::json::parse(post.body, nullptr, false);
          if (!record.is_object())
            continue;
          // A report without op_code becomes "?". A progress value is appended as JSON text, as in
          // "minibag_download_complete 100.0".
          std::string event = record.value("op_code", "?");
          if (record.contains("progress"))
            event += " " + record["progress"].dump();
          events.push_back(event);
        }
        // The posts are scanned again until count events are seen or 30 s pass; the last scan is
        // returned even if it has fewer events.
        return events.size() >= count;
      },
      std::chrono::seconds(30));
  return events;
}

}  // namespace road_test
