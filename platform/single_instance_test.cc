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

}  // namespace
}  // namespace platform
