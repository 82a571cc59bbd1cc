#include "platform/kill_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/test_server.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A copy of sleep(1) under `name`, started with a long sleep.
pid_t StartSleeper(const fs::path& dir, const std::string& name) {
  fs::create_directories(dir);
  fs::path exe = dir / name;
  if (!fs::exists(exe))
    fs::copy_file("/bin/sleep", exe);
  std::string path = exe.string();
  std::string seconds = "60";
  char* argv[] = {path.data(), seconds.data(), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(0,
            posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ));
  return pid;
}

// Waits until /proc shows the program's executable (the exec has happened).
void WaitForExec(pid_t pid, const std::string& name) {
  for (int i = 0; i < 200; ++i) {
    std::error_code ec;
    fs::path exe =
        fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (!ec && exe.filename() == name)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "no exec of " << name;
}

// The signal that ended `pid`, 0 while it runs.
int EndSignal(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid)
    return 0;
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST(KillProcessTest, ExactCaseSensitiveNameFromAnyFolder) {
  // Names unique to this test, so nothing else on the machine is touched.
  const std::string name = "QVKillProbe" + std::to_string(getpid()) + ".exe";
  std::string lower = name;
  for (char& c : lower)
    c = static_cast<char>(tolower(c));
  suite_test::ScopedTempDir temp;
  pid_t first = StartSleeper(temp.path() / "a", name);
  pid_t second = StartSleeper(temp.path() / "b" / "deeper", name);
  pid_t other_case = StartSleeper(temp.path() / "c", lower);
  pid_t longer = StartSleeper(temp.path() / "d", name + ".bak");
  WaitForExec(first, name);
  WaitForExec(second, name);
  WaitForExec(other_case, lower);
  WaitForExec(longer, name + ".bak");

  KillProcessesByName(name);
  // Killed and already ended: the call waits for each process it kills.
  EXPECT_EQ(SIGKILL, EndSignal(first));
  EXPECT_EQ(SIGKILL, EndSignal(second));
  EXPECT_EQ(0, EndSignal(other_case));
  EXPECT_EQ(0, EndSignal(longer));

  // Nothing left of that name: returns at once.
  auto start = std::chrono::steady_clock::now();
  KillProcessesByName(name);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(900));
  EXPECT_EQ(0, EndSignal(other_case));

  kill(other_case, SIGKILL);
  kill(longer, SIGKILL);
  waitpid(other_case, nullptr, 0);
  waitpid(longer, nullptr, 0);
}

TEST(KillProcessTest, NeverKillsItself) {
  std::string self = fs::read_symlink("/proc/self/exe").filename().string();
  KillProcessesByName(self);
  SUCCEED();
}

}  // namespace
}  // namespace platform
