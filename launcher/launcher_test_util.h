/*
 * Gives each test a launcher folder in a fresh temp folder, with the executable path pointed into
 * it, the update caches empty and a chosen command line. The destructor resets the caches, the
 * command line and the settings-file override, so the next test starts from nothing.
 */
#ifndef LAUNCHER_LAUNCHER_TEST_UTIL_H_
#define LAUNCHER_LAUNCHER_TEST_UTIL_H_

#include <filesystem>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/path_service.h"
#include "launcher/update_config.h"
#include "platform/settings.h"
#include "tests/support/test_server.h"

// A launcher folder in a temp folder: the running executable is taken to be
// <temp>/launcher.exe, the caches start empty, and the command line holds
// `switches`.
class ScopedLauncherDir {
 public:
  explicit ScopedLauncherDir(const std::vector<std::string>& switches = {}) {
    // Overridden before any path is read, since every launcher path derives from FILE_EXE.
    base::PathService::Override(
        base::FILE_EXE, base::FilePath((dir() / "launcher.exe").string()));
    SetSwitches(switches);
    // Emptied so that values cached by an earlier test are not seen.
    ResetUpdateCachesForTesting();
  }
  ~ScopedLauncherDir() {
    ResetUpdateCachesForTesting();
    base::CommandLine::Reset();
    platform::SetSettingsFileForTesting(base::FilePath());
  }

  void SetSwitches(const std::vector<std::string>& switches) {
    std::vector<const char*> argv = {"launcher.exe"};
    for (const std::string& s : switches)
      argv.push_back(s.c_str());
    // Reset comes first because Init leaves an existing command line in place.
    base::CommandLine::Reset();
    base::CommandLine::Init(static_cast<int>(argv.size()), argv.data());
  }

  const std::filesystem::path& dir() const { return temp_.path(); }
  std::filesystem::path root() const { return dir() / "qv3"; }
  void Write(const std::string& relative, const std::string& text) const {
    suite_test::WriteFileOrDie(dir() / relative, text);
  }

 private:
  // The temp folder's lifetime bounds every path this object hands out.
  suite_test::ScopedTempDir temp_;
};

#endif  // LAUNCHER_LAUNCHER_TEST_UTIL_H_
