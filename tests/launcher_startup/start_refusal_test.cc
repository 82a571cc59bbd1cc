// What keeps a real launcher.exe from starting, and what does not, on a
// private X server: an unusable settings.ini is told in the system box and
// ends the launcher with 1 once the box's 确定 is clicked; the
// single-instance name held by another user of the machine does not stop
// it, while a copy of the same user still does.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/single_instance.h"
#include "tests/support/other_user.h"
#include "tests/support/program_runner.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr char kReady[] = "install state 1";
constexpr char kBoxCaption[] = "提示";

// A launcher.exe started from the root folder with its output in
// `<name>.log` under `log_dir`.
class Launcher {
 public:
  Launcher(const fs::path& exe,
           const fs::path& log_dir,
           const std::string& name)
      : log_(log_dir / (name + ".log")),
        program_(
            {exe.string()},
            {.working_dir = "/", .stdout_file = log_, .stderr_file = log_}) {}
  std::string Log() const { return suite_test::ReadFileOrEmpty(log_); }
  bool WaitForLog(const std::string& text) {
    return suite_test::WaitUntil(
               [&] {
                 return Log().find(text) != std::string::npos ||
                        program_.HasEnded();
               },
               milliseconds(30000)) &&
           Log().find(text) != std::string::npos;
  }
  bool HasEnded() { return program_.HasEnded(); }
  int Wait() { return program_.WaitForExit(milliseconds(30000)).value_or(-1); }
  int Terminate() {
    program_.Signal(SIGTERM);
    return Wait();
  }

 private:
  fs::path log_;
  suite_test::ChildProgram program_;
};

// The system box once painted (kept as `picture`), answered by its one
// button, 确定, along the bottom of the box; false when no box came.
bool AnswerSystemBox(const std::string& picture) {
  const std::string box = suite_test::WaitForWindow(kBoxCaption);
  if (box.empty())
    return false;
  EXPECT_TRUE(suite_test::ScreenshotOfPaintedWindow(
      box, suite_test::ArtifactDir("launcher_startup") / picture));
  int x = 0, y = 0, w = 0, h = 0;
  if (!suite_test::WindowGeometry(box, &x, &y, &w, &h))
    return false;
  suite_test::ClickInWindow(box, w / 2, h - 20);
  return suite_test::WaitForWindowGone(kBoxCaption);
}

class StartRefusalTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new suite_test::XDisplay();
    if (!display_->Start())
      GTEST_FAIL() << "Xvfb did not start";
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  // The launchers' locks live in a run-time folder of the test's own.
  void SetUp() override {
    runtime_ = temp_.path() / "runtime";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  fs::path LayOut(const std::string& name) {
    fs::path dir = temp_.path() / name;
    suite_test::LayOutLauncherDir(dir, "[common]\nca_file=\n");
    return dir;
  }

  static suite_test::XDisplay* display_;
  suite_test::ScopedTempDir temp_;
  fs::path runtime_;
};

suite_test::XDisplay* StartRefusalTest::display_ = nullptr;

TEST_F(StartRefusalTest, UnusableSettingsBoxEndsWithOne) {
  fs::path dir = LayOut("S");
  // A folder where the file should be.
  fs::remove(dir / "settings.ini");
  fs::create_directory(dir / "settings.ini");
  Launcher launcher(dir / "launcher.exe", temp_.path(), "unusable");
  ASSERT_TRUE(AnswerSystemBox("settings_unusable_box.png")) << launcher.Log();
  EXPECT_EQ(1, launcher.Wait()) << launcher.Log();
  EXPECT_NE(std::string::npos, launcher.Log().find("settings.ini"));
  EXPECT_EQ(std::string::npos, launcher.Log().find(kReady));
}

// The user "nobody" holds the launcher's single-instance name in every way
// it can: its own lock of that name, and that name in the socket namespace
// shared by all users under the test user's id. The launcher of the test
// user starts all the same; its second copy is still refused.
TEST_F(StartRefusalTest, AnotherUsersHoldDoesNotStopTheLauncher) {
  if (geteuid() != 0)
    GTEST_SKIP() << "acting as another user needs root";
  fs::path dir = LayOut("U");
  const std::string name =
      platform::MakeSingleInstanceName((dir / "launcher.exe").string());
  // The name a socket of the test user's would have had in that namespace.
  const std::string socket_name = std::to_string(geteuid()) + ":" + name;
  suite_test::OtherUserProcess other([&] {
    return suite_test::BindAbstractSocketName(socket_name) &&
           !platform::AcquireSingleInstance(name);
  });
  std::string error;
  ASSERT_TRUE(other.held(&error)) << error;

  Launcher first(dir / "launcher.exe", temp_.path(), "first");
  EXPECT_TRUE(first.WaitForLog(kReady)) << first.Log();
  Launcher second(dir / "launcher.exe", temp_.path(), "second");
  EXPECT_TRUE(AnswerSystemBox("same_user_second_copy_box.png")) << second.Log();
  EXPECT_EQ(0, second.Wait()) << second.Log();
  EXPECT_EQ(std::string::npos, second.Log().find(kReady));
  EXPECT_EQ(0, first.Terminate()) << first.Log();
}

}  // namespace
