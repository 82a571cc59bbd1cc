#include "platform/single_instance.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Binds `name` in the abstract socket namespace, the one every user of the
// machine shares, and keeps it for the life of the process.
bool BindAbstract(const std::string& name) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (name.size() + 1 > sizeof(address.sun_path))
    return false;
  memcpy(address.sun_path + 1, name.data(), name.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd >= 0 &&
         bind(fd, reinterpret_cast<sockaddr*>(&address),
              static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                     name.size())) == 0;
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
  constexpr uid_t kNobody = 65534;
  const std::string name = Name("users");
  // The other user's own run-time folder, in a place it can reach.
  char other_runtime[] = "/tmp/single_instance_other_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(other_runtime));
  ASSERT_EQ(0, chown(other_runtime, kNobody, kNobody));
  int told[2], release[2];
  ASSERT_EQ(pipe(told), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t other = fork();
  if (other == 0) {
    // The other user holds both names until the test lets go.
    close(told[0]);
    close(release[1]);
    setenv("XDG_RUNTIME_DIR", other_runtime, 1);
    char result = 'h';
    if (setgroups(0, nullptr) != 0 ||
        setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      result = 'e';
    } else if (!BindAbstract(std::to_string(0) + ":" + name)) {
      result = 'b';
    } else if (AcquireSingleInstance(name)) {
      result = 't';
    }
    (void)!write(told[1], &result, 1);
    char byte;
    (void)!read(release[0], &byte, 1);
    _exit(0);
  }
  close(told[1]);
  close(release[0]);
  char result = 0;
  ASSERT_EQ(read(told[0], &result, 1), 1);
  EXPECT_EQ('h', result);
  EXPECT_FALSE(AcquireSingleInstance(name));
  EXPECT_EQ(1, AcquireInChild(name));
  close(release[1]);
  close(told[0]);
  waitpid(other, nullptr, 0);
  std::filesystem::remove_all(other_runtime);
}

}  // namespace
}  // namespace platform
