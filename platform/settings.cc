/*
 * Answers configuration lookups from settings.ini beside the executable, or from a file set for
 * tests, falling back to a built-in table of defaults. The file is read and decoded once, on first
 * use and under a mutex. Later calls search the decoded text. SetSettingsFileForTesting clears
 * that text, so the next lookup reads the file again.
 */
#include "platform/settings.h"

#include <mutex>

#include "base/files/file_util.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "platform/ini_reader.h"

namespace platform {

namespace {

constexpr char kSettingsFileName[] = "settings.ini";
// A larger file is not read, and lookups then see only the defaults.
constexpr size_t kMaxSettingsFileSize = 1024 * 1024;

struct SettingDefault {
  const char* section;
  const char* key;
  const char* value;
};

// The maker's servers as shipped. Every value can be replaced in
// settings.ini.
constexpr SettingDefault kDefaults[] = {
    {"common", "ca_file", ""},
    {"fetra", "listHost", "list.update.veldra3.example"},
    {"fetra", "downloadHost", "download.update.veldra3.example"},
    {"fetra", "setupDataHost", "setupdata.update.veldra3.example"},
    {"fetra", "patchHost", "patch.update.veldra3.example"},
    {"fetra", "miniVersionHost", "miniversion.update.veldra3.example"},
    {"fetra", "miniDownloadHost", "minidownload.update.veldra3.example"},
    {"reporter", "statisticsHost", "stats.veldra3.example"},
    {"crash", "appkey", "5c93cc06b96244ad606e55c9d0dfd8cf"},
    {"setup", "eulaHost", "eula.veldra3.example"},
};

struct SettingsState {
  std::mutex lock;
  bool loaded = false;
  base::FilePath file_for_testing;
  base::FilePath file;
  std::u16string text;
};

SettingsState& State() {
  // Allocated once and never deleted, so it stays usable while the program exits.
  static SettingsState* state = new SettingsState;
  return *state;
}

base::FilePath DefaultSettingsFile() {
  base::FilePath exe;
  if (!base::PathService::Get(base::FILE_EXE, &exe))
    return base::FilePath();
  return exe.DirName().Append(kSettingsFileName);
}

// Requires the state's lock.
void LoadIfNeeded(SettingsState& state) {
  if (state.loaded)
    return;
  // Set before reading, so a missing or unreadable file is not retried on every lookup.
  state.loaded = true;
  state.file = state.file_for_testing.empty() ? DefaultSettingsFile()
                                              : state.file_for_testing;
  std::string bytes;
  if (!state.file.empty() && base::ReadFileToStringWithMaxSize(
                                 state.file, &bytes, kMaxSettingsFileSize)) {
    state.text = DecodeIniText(bytes);
  } else {
    state.text.clear();
  }
}

}  // namespace

std::string GetSetting(std::string_view section, std::string_view key) {
  SettingsState& state = State();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    LoadIfNeeded(state);
    std::optional<std::u16string> value = FindIniValue(
        state.text, base::UTF8ToUTF16(section), base::UTF8ToUTF16(key));
    // An empty value in the file counts as unset, so the default applies.
    if (value && !value->empty())
      return base::UTF16ToUTF8(*value);
  }
  // The defaults are constant, so this search runs outside the lock. Section and key compare
  // ignoring ASCII case, and an unknown pair gives an empty string.
  for (const SettingDefault& entry : kDefaults) {
    if (base::EqualsCaseInsensitiveASCII(section, entry.section) &&
        base::EqualsCaseInsensitiveASCII(key, entry.key)) {
      return entry.value;
    }
  }
  return std::string();
}

std::string CaFile() {
  std::string value = GetSetting("common", "ca_file");
  // A value starting with '/' is absolute. Otherwise it is relative to the settings file's folder:
  // "certs/ca.pem" with /opt/app/settings.ini gives /opt/app/certs/ca.pem.
  if (value.empty() || value.front() == '/')
    return value;
  SettingsState& state = State();
  // state.file was set by the load inside GetSetting above.
  std::lock_guard<std::mutex> guard(state.lock);
  return state.file.DirName().Append(value).value();
}

void SetSettingsFileForTesting(const base::FilePath& file) {
  SettingsState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // An empty path returns to the file beside the executable.
  state.file_for_testing = file;
  state.loaded = false;
  state.text.clear();
}

}  // namespace platform
