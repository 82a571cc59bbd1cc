// launcher.exe reports its start and its end to the statistics host.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "gtest/gtest.h"
#include "tests/support/test_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using suite_test::ScopedTempDir;
using suite_test::TestServer;

template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The "msg" members of the "new_launcher" records received so far, in
// arrival order.
std::vector<std::string> LauncherMessages(const TestServer& server) {
  std::vector<std::string> messages;
  for (const TestServer::Post& post : server.Posts()) {
    auto record = nlohmann::ordered_json::parse(post.body, nullptr, false);
    if (record.is_object() && record.value("op_code", "") == "new_launcher")
      messages.push_back(record.value("msg", ""));
  }
  return messages;
}

// launcher.exe started in `dir` with its output in `log`.
class LauncherProcess {
 public:
  LauncherProcess(const fs::path& dir, const fs::path& log) {
    const std::string exe = (dir / "launcher.exe").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~LauncherProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  void Terminate() { kill(pid_, SIGTERM); }

  // The exit code, or -1 when it did not end normally in time.
  int WaitForExit(std::chrono::seconds limit) {
    int status = 0;
    bool ended = WaitUntil(
        [&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended)
      return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(LauncherUsageEventsTest, StartAndQuitGoToTheCollector) {
  const fs::path launcher = fs::path(SUITE_BIN_DIR) / "launcher.exe";
  if (!fs::exists(launcher))
    GTEST_SKIP() << "launcher.exe is not built";

  TestServer collector;
  ASSERT_TRUE(collector.Start());
  ScopedTempDir root;
  const fs::path dir = root.path() / "Veldra3";
  suite_test::LayOutLauncherDir(
      dir, "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
               "\n[reporter]\nstatisticsHost=" + collector.host() + "\n");

  LauncherProcess process(dir, root.path() / "launcher.log");
  ASSERT_TRUE(process.started());
  ASSERT_TRUE(WaitUntil([&] { return !LauncherMessages(collector).empty(); },
                        std::chrono::seconds(20)))
      << suite_test::ReadFileOrEmpty(root.path() / "launcher.log");
  EXPECT_EQ(std::vector<std::string>{"start"}, LauncherMessages(collector));

  // The launcher ends its UI loop on SIGTERM, as when its window closes.
  // Give its start-up the time to reach the loop first.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  process.Terminate();
  EXPECT_EQ(0, process.WaitForExit(std::chrono::seconds(20)))
      << suite_test::ReadFileOrEmpty(root.path() / "launcher.log");

  // The "quit" report runs on a thread of its own that the launcher does
  // not wait for: it arrives when it is sent before the process has ended,
  // and is abandoned otherwise. Nothing else may arrive, and never twice.
  WaitUntil([&] { return LauncherMessages(collector).size() >= 2; },
            std::chrono::seconds(3));
  const std::vector<std::string> messages = LauncherMessages(collector);
  EXPECT_TRUE(messages == std::vector<std::string>{"start"} ||
              messages == (std::vector<std::string>{"start", "quit"}))
      << testing::PrintToString(messages);
}

}  // namespace
