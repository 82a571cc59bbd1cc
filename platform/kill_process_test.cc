#include "platform/kill_process.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"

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
  EXPECT_TRUE(suite_test::WaitUntil(
      [&] {
        std::error_code ec;
        fs::path exe =
            fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
        return !ec && exe.filename() == name;
      },
      std::chrono::seconds(30)))
      << "no exec of " << name;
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

TEST(KillProcessTest, SeveralNamesFromOneWalk) {
  const std::string tag = std::to_string(getpid());
  const std::string first_name = "QVKillFirst" + tag + ".exe";
  const std::string second_name = "QVKillSecond" + tag + ".exe";
  const std::string spared_name = "QVKillSpared" + tag + ".exe";
  suite_test::ScopedTempDir temp;
  pid_t first = StartSleeper(temp.path() / "a", first_name);
  pid_t second = StartSleeper(temp.path() / "b", second_name);
  pid_t second_again = StartSleeper(temp.path() / "c", second_name);
  pid_t spared = StartSleeper(temp.path() / "d", spared_name);
  WaitForExec(first, first_name);
  WaitForExec(second, second_name);
  WaitForExec(second_again, second_name);
  WaitForExec(spared, spared_name);

  std::vector<std::vector<OpenedProcess>> opened =
      OpenProcessesByNames({first_name, second_name});
  ASSERT_EQ(2u, opened.size());
  ASSERT_EQ(1u, opened[0].size());
  EXPECT_EQ(first, opened[0][0].pid());
  EXPECT_EQ(2u, opened[1].size());
  opened.clear();

  KillProcessesByNames({first_name, second_name});
  EXPECT_EQ(SIGKILL, EndSignal(first));
  EXPECT_EQ(SIGKILL, EndSignal(second));
  EXPECT_EQ(SIGKILL, EndSignal(second_again));
  EXPECT_EQ(0, EndSignal(spared));
  kill(spared, SIGKILL);
  waitpid(spared, nullptr, 0);
}

// Runs in a fresh process-number space of its own (a child that is its
// number 1, with its own /proc), where numbers are handed out in order and
// the next one can be set. A process found by name ends and its number goes
// to a process of another name: killing what was found must not reach it.
// Returns the child's exit code: 0 passed, 1 the new process was killed,
// 77 no namespaces here, other codes a failed step.
int RunReusedNumberScenario(const fs::path& dir) {
  const std::string name = "QVReuseProbe.exe";
  pid_t outer = fork();
  if (outer == 0) {
    if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
      _exit(77);
    pid_t init = fork();
    if (init < 0)
      _exit(2);
    if (init > 0) {
      int status = 0;
      waitpid(init, &status, 0);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
    }
    // Number 1 of the new space.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("proc", "/proc", "proc", 0, nullptr) != 0) {
      _exit(77);
    }
    pid_t found = StartSleeper(dir / "a", name);
    WaitForExec(found, name);
    std::vector<OpenedProcess> processes = OpenProcessesByName(name);
    if (processes.size() != 1 || processes[0].pid() != found)
      _exit(4);
    kill(found, SIGKILL);
    waitpid(found, nullptr, 0);
    // The next process gets the number of the one that ended.
    FILE* last = fopen("/proc/sys/kernel/ns_last_pid", "w");
    if (!last)
      _exit(77);
    fprintf(last, "%d", found - 1);
    fclose(last);
    pid_t other = StartSleeper(dir / "b", "QVInnocent.exe");
    if (other != found)
      _exit(5);
    KillAndWait(processes[0]);
    const bool killed = waitpid(other, nullptr, WNOHANG) == other;
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    _exit(killed ? 1 : 0);
  }
  int status = 0;
  waitpid(outer, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KillProcessTest, ReusedNumberIsNotKilled) {
  suite_test::ScopedTempDir temp;
  int result = RunReusedNumberScenario(temp.path());
  if (result == 77)
    GTEST_SKIP() << "process-number namespaces need privileges";
  EXPECT_EQ(0, result);
}

// A program that kills its own name kills the others of that name and
// lives on.
TEST(KillProcessTest, NeverKillsItself) {
  const std::string name = "QVSelfProbe" + std::to_string(getpid()) + ".exe";
  suite_test::ScopedTempDir temp;
  pid_t other = StartSleeper(temp.path() / "other", name);
  WaitForExec(other, name);
  fs::create_directories(temp.path() / "self");
  const fs::path self = temp.path() / "self" / name;
  fs::copy_file(fs::path(SUITE_TEST_DIR) / "kill_self_probe", self);
  EXPECT_EQ(0, suite_test::RunProgram({self.string()}));
  EXPECT_EQ(SIGKILL, EndSignal(other));
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

}  // namespace
}  // namespace platform
