/*
 * Resolves the per-user data, cache and desktop folders from XDG environment variables, falling
 * back to fixed folders under the home directory. Only absolute values are taken from the
 * environment. The home directory comes from $HOME, else from the password database. A getter that
 * needs the home directory returns an empty path when neither source gives an absolute one. The
 * desktop folder is read from the XDG_DESKTOP_DIR line of user-dirs.dirs before falling back to
 * $HOME/Desktop.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "base/files/file_util.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"

namespace platform {

namespace {

std::string HomeDir() {
  const char* home = getenv("HOME");
  if (home && home[0] == '/')
    return home;
  if (passwd* entry = getpwuid(getuid())) {
    if (entry->pw_dir && entry->pw_dir[0] == '/')
      return entry->pw_dir;
  }
  return std::string();
}

// An absolute path from the environment variable `name`, or empty.
std::string AbsoluteEnv(const char* name) {
  const char* value = getenv(name);
  return (value && value[0] == '/') ? std::string(value) : std::string();
}

// XDG_DESKTOP_DIR="$HOME/Desktop" or ="/abs/path" in user-dirs.dirs.
std::string DesktopFromUserDirs(const std::string& home) {
  std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (config.empty())
    config = home + "/.config";
  std::string text;
  if (!base::ReadFileToStringWithMaxSize(
          base::FilePath(config).Append("user-dirs.dirs"), &text, 65536)) {
    return std::string();
  }
  // Lines are trimmed and blank ones dropped. The first well-formed XDG_DESKTOP_DIR line decides,
  // and malformed ones are skipped in favour of later ones.
  for (const std::string& raw_line : base::SplitString(
           text, "\n", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    std::string_view line = raw_line;
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    if (!base::StartsWith(line, kKey, base::CompareCase::SENSITIVE))
      continue;
    line.remove_prefix(kKey.size());
    if (line.size() < 2 || line.front() != '"' || line.back() != '"')
      continue;
    line = line.substr(1, line.size() - 2);
    std::string path;
    // $HOME must stand alone or be followed by '/', so "$HOMEX/d" is skipped. Values that are
    // neither $HOME-based nor absolute are skipped too.
    if (base::StartsWith(line, "$HOME", base::CompareCase::SENSITIVE)) {
      line.remove_prefix(5);
      if (!line.empty() && line.front() != '/')
        continue;
      path = home + std::string(line);
    } else if (!line.empty() && line.front() == '/') {
      path = std::string(line);
    } else {
      continue;
    }
    while (path.size() > 1 && path.back() == '/')
      path.pop_back();
    std::string value;
    // Backslash escapes in the file stand for the character itself.
    for (size_t i = 0; i < path.size(); ++i) {
      if (path[i] == '\\' && i + 1 < path.size())
        ++i;
      value.push_back(path[i]);
    }
    return value;
  }
  return std::string();
}

}  // namespace

base::FilePath GetLocalAppDataDir() {
  std::string data_home = AbsoluteEnv("XDG_DATA_HOME");
  if (!data_home.empty())
    return base::FilePath(data_home);
  std::string home = HomeDir();
  if (home.empty())
    return base::FilePath();
  return base::FilePath(home).Append(".local").Append("share");
}

base::FilePath GetCacheDir() {
  std::string cache_home = AbsoluteEnv("XDG_CACHE_HOME");
  if (!cache_home.empty())
    return base::FilePath(cache_home);
  std::string home = HomeDir();
  if (home.empty())
    return base::FilePath();
  return base::FilePath(home).Append(".cache");
}

base::FilePath GetDesktopDir() {
  std::string home = HomeDir();
  // Without a home the desktop is empty, even when user-dirs.dirs sits under an absolute
  // $XDG_CONFIG_HOME.
  if (home.empty())
    return base::FilePath();
  std::string desktop = DesktopFromUserDirs(home);
  if (!desktop.empty())
    return base::FilePath(desktop);
  return base::FilePath(home).Append("Desktop");
}

}  // namespace platform
