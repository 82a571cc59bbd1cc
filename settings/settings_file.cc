#include "settings/settings_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <optional>

#include "settings/ini_text.h"

namespace settings {

namespace {

constexpr char kSettingsFileName[] = "settings.ini";
constexpr size_t kMaxSettingsFileSize = 1024 * 1024;

struct State {
  std::mutex lock;
  bool loaded = false;
  std::string file_for_testing;
  std::string file;
  std::string text;
  // Why the file cannot be used; empty when it can or is absent.
  std::string error;
};

State& GetState() {
  static State* state = new State;
  return *state;
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DefaultSettingsFile() {
  char exe[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (length <= 0)
    return std::string();
  return DirName(std::string(exe, static_cast<size_t>(length))) + "/" +
         kSettingsFileName;
}

// The bytes of the settings file at `path` into `bytes`; an empty result
// when the file is absent. Anything else that is not a regular file of at
// most kMaxSettingsFileSize bytes is an error: the file is the release's
// own, so a link (whose target could be a device, and whose folder would
// make a relative ca_file ambiguous), a FIFO or a device is refused, and
// opening never waits for a writer.
std::string ReadSettingsFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  int fd = open(path.c_str(),
                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT)
      return std::string();
    if (error == ELOOP)
      return path + ": is a symbolic link, not a regular file";
    return path + ": " + strerror(error);
  }
  std::string error;
  struct stat info;
  if (fstat(fd, &info) != 0)
    error = path + ": " + strerror(errno);
  else if (!S_ISREG(info.st_mode))
    error = path + ": not a regular file";
  else if (static_cast<uint64_t>(info.st_size) > kMaxSettingsFileSize)
    error = path + ": larger than 1 MiB";
  char buffer[16384];
  while (error.empty()) {
    ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      error = path + ": " + strerror(errno);
    if (got <= 0)
      break;
    bytes->append(buffer, static_cast<size_t>(got));
    if (bytes->size() > kMaxSettingsFileSize)
      error = path + ": larger than 1 MiB";
  }
  close(fd);
  if (!error.empty())
    bytes->clear();
  return error;
}

// Requires the state's lock.
void LoadIfNeeded(State& state) {
  if (state.loaded)
    return;
  state.loaded = true;
  state.file = state.file_for_testing.empty() ? DefaultSettingsFile()
                                              : state.file_for_testing;
  if (state.file.empty()) {
    state.error = "the folder of the running program is unknown";
    return;
  }
  std::string bytes;
  state.error = ReadSettingsFile(state.file, &bytes);
  state.text = DecodeIniText(bytes);
}

}  // namespace

std::string Get(Setting setting) {
  const SettingKey& key = KeyOf(setting);
  State& state = GetState();
  std::lock_guard<std::mutex> guard(state.lock);
  LoadIfNeeded(state);
  if (!state.error.empty())
    return std::string();
  std::optional<std::string> value =
      FindIniValue(state.text, key.section, key.key);
  if (value && !value->empty())
    return *value;
  return std::string(key.default_value);
}

std::string CaFile() {
  std::string value = Get(Setting::kCaFile);
  if (value.empty() || value.front() == '/')
    return value;
  State& state = GetState();
  std::lock_guard<std::mutex> guard(state.lock);
  return DirName(state.file) + "/" + value;
}

std::string FileError() {
  State& state = GetState();
  std::lock_guard<std::mutex> guard(state.lock);
  LoadIfNeeded(state);
  return state.error;
}

void SetFileForTesting(const std::string& path) {
  State& state = GetState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.file_for_testing = path;
  state.loaded = false;
  state.text.clear();
  state.error.clear();
}

}  // namespace settings
