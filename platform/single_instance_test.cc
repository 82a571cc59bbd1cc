#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

TEST(SingleInstanceTest, NameFolding) {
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

TEST(SingleInstanceTest, HeldForTheProcessLife) {
  const std::string name = "Global\\/test/single_instance/" +
                           std::to_string(getpid()) + "/launcher.exe";
  EXPECT_EQ(0, AcquireInChild(name));  // the child's hold ended with it
  EXPECT_FALSE(AcquireSingleInstance(name));
  EXPECT_EQ(1, AcquireInChild(name));
  EXPECT_EQ(0, AcquireInChild(name + "2"));
  // Acquiring again closes the earlier handle first.
  EXPECT_FALSE(AcquireSingleInstance(name));

  // Names longer than the socket namespace allows still tell paths apart.
  std::string long_name = name + std::string(300, 'a');
  EXPECT_FALSE(AcquireSingleInstance(long_name));
  EXPECT_EQ(1, AcquireInChild(long_name));
  EXPECT_EQ(0, AcquireInChild(long_name + "b"));
  // The earlier name was released by the new acquisition.
  EXPECT_EQ(0, AcquireInChild(name));
}

// A name held by another user takes nothing from this user; a second copy
// for the same user is still excluded.
TEST(SingleInstanceTest, NamesAreEachUsersOwn) {
  if (geteuid() != 0)
    GTEST_SKIP() << "acting as another user needs root";
  const std::string name = "Global\\/test/single_instance_users/" +
                           std::to_string(getpid()) + "/launcher.exe";
  int told[2], release[2];
  ASSERT_EQ(pipe(told), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t other = fork();
  if (other == 0) {
    // The other user holds the name until the test lets go.
    close(told[0]);
    close(release[1]);
    char result = setresuid(65534, 65534, 65534) != 0 ? 'e'
                  : AcquireSingleInstance(name)       ? 't'
                                                      : 'h';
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
}

}  // namespace
}  // namespace platform
