// launcher.exe reports its start, its end and the end of the game it started
// to the statistics host.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gtest/gtest.h"
#include "tests/support/demo_content.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using suite_test::ScopedTempDir;
using suite_test::TestServer;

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
  LauncherProcess(const fs::path& dir, const fs::path& log)
      : program_({(dir / "launcher.exe").string()},
                 {.working_dir = dir, .stdout_file = log, .stderr_file = log}) {
  }

  bool started() const { return program_.started(); }
  void Terminate() { program_.Signal(SIGTERM); }

  // The exit code, or -1 when it did not end in time.
  int WaitForExit(std::chrono::seconds limit) {
    return program_.WaitForExit(limit).value_or(-1);
  }

 private:
  suite_test::ChildProgram program_;
};

TEST(LauncherUsageEventsTest, StartAndQuitGoToTheCollector) {
  const fs::path launcher = fs::path(SUITE_BIN_DIR) / "launcher.exe";
  if (!fs::exists(launcher))
    GTEST_SKIP() << "launcher.exe is not built";

  // The launcher runs its window on a display of its own (without one it
  // ends at once).
  suite_test::XDisplay display;
  ASSERT_TRUE(display.Start());
  TestServer collector;
  ASSERT_TRUE(collector.Start());
  ScopedTempDir root;
  const fs::path dir = root.path() / "Veldra3";
  suite_test::LayOutLauncherDir(
      dir, "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
               "\n[reporter]\nstatisticsHost=" + collector.host() + "\n");

  LauncherProcess process(dir, root.path() / "launcher.log");
  ASSERT_TRUE(process.started());
  ASSERT_TRUE(suite_test::WaitUntil(
      [&] { return !LauncherMessages(collector).empty(); },
      std::chrono::seconds(20)))
      << suite_test::ReadFileOrEmpty(root.path() / "launcher.log");
  EXPECT_EQ(std::vector<std::string>{"start"}, LauncherMessages(collector));

  // The launcher ends its UI loop on SIGTERM, as when its window closes.
  process.Terminate();
  EXPECT_EQ(0, process.WaitForExit(std::chrono::seconds(20)))
      << suite_test::ReadFileOrEmpty(root.path() / "launcher.log");

  // The "quit" report runs on a thread of its own that the launcher does
  // not wait for: it arrives when it is sent before the process has ended,
  // and is abandoned otherwise. Nothing else may arrive, and never twice.
  suite_test::WaitUntil([&] { return LauncherMessages(collector).size() >= 2; },
                        std::chrono::seconds(3));
  const std::vector<std::string> messages = LauncherMessages(collector);
  EXPECT_TRUE(messages == std::vector<std::string>{"start"} ||
              messages == (std::vector<std::string>{"start", "quit"}))
      << testing::PrintToString(messages);
}

// With the game installed the launcher starts it at once, and after the
// game ends reports so and ends through the normal exit: the report arrives
// although the process ends right after it.
TEST(LauncherUsageEventsTest, StartOldLaunchReachesTheCollector) {
  const fs::path launcher = fs::path(SUITE_BIN_DIR) / "launcher.exe";
  if (!fs::exists(launcher))
    GTEST_SKIP() << "launcher.exe is not built";

  suite_test::XDisplay display;
  ASSERT_TRUE(display.Start());
  TestServer collector;
  ASSERT_TRUE(collector.Start());
  ScopedTempDir root;
  // The game's desktop shortcut goes to a home of the test's own.
  suite_test::UseOwnHome(root.path() / "home");
  const fs::path dir = root.path() / "Veldra3";
  suite_test::LayOutLauncherDir(
      dir, "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
               "\n[reporter]\nstatisticsHost=" + collector.host() + "\n");
  suite_test::DemoContent game;
  game.game_version = "1.0.0";
  game.update_list_url = "https://" + collector.host() + "/update/list.txt";
  suite_test::InstallDemoGame(dir, game);

  const fs::path log = root.path() / "launcher.log";
  LauncherProcess process(dir, log);
  ASSERT_TRUE(process.started());
  EXPECT_EQ(0, process.WaitForExit(std::chrono::seconds(30)))
      << suite_test::ReadFileOrEmpty(log);
  EXPECT_EQ("launched\n", suite_test::ReadFileOrEmpty(
                              dir / "qv3" / suite_test::kDemoMarkerFile));
  // Everything was sent before the process ended: no waiting here.
  EXPECT_EQ((std::vector<std::string>{"start", "start_old_launch"}),
            LauncherMessages(collector))
      << suite_test::ReadFileOrEmpty(log);
}

}  // namespace
