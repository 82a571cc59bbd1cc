#include "settings/settings_file.h"

#include <limits.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "settings/ini_text.h"

namespace settings {

namespace {

constexpr char kSettingsFileName[] = "settings.ini";
constexpr std::streamoff kMaxSettingsFileSize = 1024 * 1024;

struct State {
  std::mutex lock;
  bool loaded = false;
  std::string file_for_testing;
  std::string file;
  std::string text;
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

// The file's bytes; empty when it is missing, unreadable or too large.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in)
    return std::string();
  std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxSettingsFileSize)
    return std::string();
  in.seekg(0);
  std::string bytes((std::istreambuf_iterator<char>(in)),
                    std::istreambuf_iterator<char>());
  return in.bad() ? std::string() : bytes;
}

// Requires the state's lock.
void LoadIfNeeded(State& state) {
  if (state.loaded)
    return;
  state.loaded = true;
  state.file = state.file_for_testing.empty() ? DefaultSettingsFile()
                                              : state.file_for_testing;
  state.text = state.file.empty() ? std::string()
                                  : DecodeIniText(ReadSmallFile(state.file));
}

}  // namespace

std::string Get(Setting setting) {
  const SettingKey& key = KeyOf(setting);
  State& state = GetState();
  std::lock_guard<std::mutex> guard(state.lock);
  LoadIfNeeded(state);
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

void SetFileForTesting(const std::string& path) {
  State& state = GetState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.file_for_testing = path;
  state.loaded = false;
  state.text.clear();
}

}  // namespace settings
