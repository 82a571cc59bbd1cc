/*
 * Tests the known-folder getters with HOME pointed at a fresh temporary folder and the XDG
 * variables cleared, so results depend only on what each test sets or writes. The fixture saves
 * each variable before changing it and restores it afterwards. Variables that were absent are
 * unset again, so later tests see the original environment.
 */
#include "platform/known_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/support/test_server.h"

namespace platform {
namespace {

class KnownFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    Save("HOME");
    Save("XDG_DATA_HOME");
    Save("XDG_CONFIG_HOME");
    Save("XDG_CACHE_HOME");
    setenv("HOME", home().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  // Records the current value, or nullopt when unset, before SetUp overwrites it.
  void Save(const std::string& name) {
    const char* value = getenv(name.c_str());
    saved_.emplace_back(
        name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::string home() const { return temp_.path().string(); }

  suite_test::ScopedTempDir temp_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(KnownFoldersTest, LocalAppData) {
  EXPECT_EQ(home() + "/.local/share", GetLocalAppDataDir().value());
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ("/srv/data", GetLocalAppDataDir().value());
  // A relative value is ignored, and the result falls back to the home-based folder.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(home() + "/.local/share", GetLocalAppDataDir().value());
}

TEST_F(KnownFoldersTest, Cache) {
  EXPECT_EQ(home() + "/.cache", GetCacheDir().value());
  setenv("XDG_CACHE_HOME", "/srv/cache", 1);
  EXPECT_EQ("/srv/cache", GetCacheDir().value());
  setenv("XDG_CACHE_HOME", "relative/ignored", 1);
  EXPECT_EQ(home() + "/.cache", GetCacheDir().value());
}

TEST_F(KnownFoldersTest, Desktop) {
  EXPECT_EQ(home() + "/Desktop", GetDesktopDir().value());
  // The comment line and the other keys are skipped, and the desktop value may hold non-ASCII
  // characters.
  suite_test::WriteFileOrDie(temp_.path() / ".config/user-dirs.dirs",
                             "# written by xdg-user-dirs-update\n"
                             "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                             "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
  EXPECT_EQ(home() + "/桌面", GetDesktopDir().value());

  // With XDG_CONFIG_HOME pointed elsewhere, the earlier file under $HOME/.config is no longer
  // read.
  setenv("XDG_CONFIG_HOME", (home() + "/cfg").c_str(), 1);
  suite_test::WriteFileOrDie(temp_.path() / "cfg/user-dirs.dirs",
                             "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
  EXPECT_EQ("/srv/desk", GetDesktopDir().value());
}

}  // namespace
}  // namespace platform
