#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/other_user.h"
#include "tests/support/scoped_temp_dir.h"

namespace platform {
namespace {

// Runs AcquireSingleInstance(name) in a child process: 1 when the name was
// taken, 0 when the child got it.
int AcquireInChild(const std::string& name) {
  pid_t pid = fork();
  if (pid == 0)
    _exit(AcquireSingleInstance(name) ? 1 : 0);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test's locks live in folders of its own.
class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
      const char* value = getenv(variable);
      saved_.emplace_back(
          variable, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::filesystem::permissions(temp_.path(), std::filesystem::perms(0700));
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    setenv("XDG_CACHE_HOME", (temp_.path() / "cache").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [variable, value] : saved_) {
      if (value)
        setenv(variable, value->c_str(), 1);
      else
        unsetenv(variable);
    }
  }
  // A name of this test process.
  static std::string Name(const std::string& what) {
    return "Global\\/test/single_instance_" + what + "/" +
           std::to_string(getpid()) + "/launcher.exe";
  }

  suite_test::ScopedTempDir temp_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(SingleInstanceTest, NameFolding) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"D:\\Games\\Launcher\\launcher.exe",
       "Global\\d:!games!launcher!launcher.exe"},
      {"d:\\GAMES\\launcher\\LAUNCHER.EXE",
       "Global\\d:!games!launcher!launcher.exe"},
      {"/opt/Veldra3/Launcher.EXE", "Global\\/opt/veldra3/launcher.exe"},
      // Only ASCII capitals fold.
      {"/home/Ärger/游戏/L.exe", "Global\\/home/Ärger/游戏/l.exe"},
      {"", "Global\\"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.name, MakeSingleInstanceName(c.path)) << c.path;
}

TEST_F(SingleInstanceTest, HeldForTheProcessLife) {
  const std::string name = Name("life");
  EXPECT_EQ(0, AcquireInChild(name));  // the child's hold ended with it
  EXPECT_FALSE(AcquireSingleInstance(name));
  EXPECT_EQ(1, AcquireInChild(name));
  EXPECT_EQ(0, AcquireInChild(name + "2"));
  // Acquiring again closes the earlier handle first.
  EXPECT_FALSE(AcquireSingleInstance(name));

  // Long names still tell paths apart.
  std::string long_name = name + std::string(300, 'a');
  EXPECT_FALSE(AcquireSingleInstance(long_name));
  EXPECT_EQ(1, AcquireInChild(long_name));
  EXPECT_EQ(0, AcquireInChild(long_name + "b"));
  // The earlier name was released by the new acquisition.
  EXPECT_EQ(0, AcquireInChild(name));
}

// Files named like lock files in `folder`.
int LockFiles(const std::filesystem::path& folder) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    count += entry.path().filename().string().rfind("instance-", 0) == 0;
  return count;
}

// The lock lives in the user's run-time folder when only the user can
// enter it, else in a folder of mode 0700 in the user's cache folder.
TEST_F(SingleInstanceTest, LockLivesInAPrivateFolder) {
  const std::filesystem::path runtime = temp_.path() / "runtime";
  const std::filesystem::path cache = temp_.path() / "cache";
  const std::filesystem::path fallback = cache / "single-instance";
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
    bool used;
  } cases[] = {
      {"private", 0700, geteuid(), true},
      {"open to others", 0755, geteuid(), false},
      {"another user's", 0700, 65534, false},
  };
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != geteuid() && geteuid() != 0)
      continue;
    std::filesystem::remove_all(runtime);
    std::filesystem::remove_all(cache);
    std::filesystem::create_directories(runtime);
    ASSERT_EQ(0, chmod(runtime.c_str(), c.mode));
    ASSERT_EQ(0, chown(runtime.c_str(), c.owner, -1));
    const std::string name = Name("folders") + std::to_string(n++);
    EXPECT_FALSE(AcquireSingleInstance(name));
    EXPECT_EQ(1, AcquireInChild(name));
    EXPECT_EQ(c.used ? 1 : 0, LockFiles(runtime));
    EXPECT_EQ(c.used ? 0 : 1, LockFiles(fallback));
    if (!c.used) {
      struct stat info;
      ASSERT_EQ(0, stat(fallback.c_str(), &info));
      EXPECT_EQ(0700u, info.st_mode & 0777);
    }
  }
  // A fallback folder the user opened to others is closed again.
  ASSERT_EQ(0, chmod(fallback.c_str(), 0755));
  EXPECT_FALSE(AcquireSingleInstance(Name("reopened")));
  struct stat info;
  ASSERT_EQ(0, stat(fallback.c_str(), &info));
  EXPECT_EQ(0700u, info.st_mode & 0777);
}

// Another user can neither hold this user's name nor keep this user from
// holding it: not with the same name, and not by taking the name that the
// socket namespace shared by all users would give this user ("<uid>:" and
// the name). A second copy for the same user is still excluded.
TEST_F(SingleInstanceTest, AnotherUserCannotHoldTheName) {
  if (geteuid() != 0)
    GTEST_SKIP() << "acting as another user needs root";
  const std::string name = Name("users");
  // The name a socket of the test user's would have had in that namespace.
  const std::string socket_name = std::to_string(geteuid()) + ":" + name;
  suite_test::OtherUserProcess other([&] {
    return suite_test::BindAbstractSocketName(socket_name) &&
           !AcquireSingleInstance(name);
  });
  std::string error;
  ASSERT_TRUE(other.held(&error)) << error;
  EXPECT_FALSE(AcquireSingleInstance(name));
  EXPECT_EQ(1, AcquireInChild(name));
}

}  // namespace
}  // namespace platform
