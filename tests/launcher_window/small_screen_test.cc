// launcher.exe's main window on a screen narrower than the window
// (1024 × 768): the window keeps its title-bar buttons on the screen, its
// close button works, and the famous players' dialog, wider than the
// screen too, keeps its close on the screen. Screenshots under
// build/tests/artifacts/launcher_window/.

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/demo_content.h"
#include "tests/support/program_runner.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr int kScreenW = 1024, kScreenH = 768;
// The main window (1280 × 768) and its buttons, in window coordinates.
constexpr int kWindowW = 1280;
constexpr int kMinimiseX = 1040 + 110 + 4 + 13,
              kCloseX = 1040 + 110 + 4 + 26 + 4 + 13;
constexpr int kButtonY = 48 + 16;
constexpr int kFamousX = 1040 + 55;
// The famous players' dialog (1125 wide) and its page's close button.
constexpr int kFamousW = 1125, kFamousCloseX = 1125 - 31;

class SmallScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.Start(kScreenW, kScreenH));
    ASSERT_TRUE(server_.Start());
    const std::string host = server_.host();
    std::string error;
    ASSERT_TRUE(suite_test::SetUpDemoWorld(server_, dir_.path(), {},
                                           "[launcher]\nofficialHost=" + host +
                                               "\nmakerHost=" + host +
                                               "\nimageHost=" + host + "\n",
                                           &content_, &error))
        << error;
    ASSERT_EQ(0,
              suite_test::RunProgram({"/bin/bash",
                                      std::string(SUITE_SOURCE_DIR) +
                                          "/tests/support/demo_web/publish.sh",
                                      server_.root().string()}));
    suite_test::UseOwnHome(dir_.path() / "home");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
  }
  std::string Log() const {
    return suite_test::ReadFileOrEmpty(dir_.path() / "launcher.log");
  }
  void Shot(const std::string& id, const std::string& name) {
    const fs::path png =
        suite_test::ArtifactDir("launcher_window") / (name + ".png");
    EXPECT_TRUE(suite_test::ScreenshotOfPaintedWindow(id, png)) << name;
  }

  suite_test::XDisplay display_;
  suite_test::TestServer server_;
  suite_test::ScopedTempDir dir_;
  suite_test::DemoContent content_;
};

TEST_F(SmallScreenTest, TitleBarButtonsStayOnTheScreen) {
  suite_test::ChildProgram launcher(
      {(dir_.path() / "launcher.exe").string()},
      {.stdout_file = dir_.path() / "launcher.log",
       .stderr_file = dir_.path() / "launcher.log",
       .append = true});
  const std::string id = suite_test::WaitForWindow("Veldra3");
  ASSERT_FALSE(id.empty()) << Log();
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(id, &x, &y, &w, &h));
  EXPECT_EQ(kWindowW, w);
  // The right edge meets the screen's; the top is on the screen.
  EXPECT_EQ(kScreenW, x + w);
  EXPECT_GE(y, 0);
  EXPECT_GE(x + kMinimiseX, 0);
  EXPECT_LT(x + kCloseX, kScreenW);
  Shot(id, "small_screen_main");

  // The close button asks; Escape keeps the launcher.
  suite_test::ClickInWindow(id, kCloseX, kButtonY);
  const std::string box = suite_test::WaitForWindow("提示");
  ASSERT_FALSE(box.empty()) << Log();
  Shot(box, "small_screen_close_question");
  int bx = 0, by = 0, bw = 0, bh = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(box, &bx, &by, &bw, &bh));
  EXPECT_GE(bx, 0);
  EXPECT_LE(bx + bw, kScreenW);
  suite_test::PressKey(box, "Escape");
  ASSERT_TRUE(suite_test::WaitForWindowGone("提示")) << Log();
  EXPECT_FALSE(launcher.HasEnded());

  // The famous players' dialog is wider than the screen as well: its
  // page's close button is on the screen.
  suite_test::ClickInWindow(id, kFamousX, kButtonY);
  const std::string famous = suite_test::WaitForWindow("Veldra名人");
  ASSERT_FALSE(famous.empty()) << Log();
  int fx = 0, fy = 0, fw = 0, fh = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(famous, &fx, &fy, &fw, &fh));
  EXPECT_EQ(kFamousW, fw);
  EXPECT_EQ(kScreenW, fx + fw);
  EXPECT_GE(fy, 0);
  EXPECT_LT(fx + kFamousCloseX, kScreenW);
  Shot(famous, "small_screen_famous");

  // A request to end closes the dialog and the launcher with 0.
  launcher.Signal(SIGTERM);
  EXPECT_EQ(0, launcher.WaitForExit(milliseconds(30000)).value_or(-1)) << Log();
}

}  // namespace
