// launcher.exe's main window on a screen narrower than the window
// (1024 × 768): the window keeps its title-bar buttons on the screen, its
// close button works, and the famous players' dialog, wider than the
// screen too, keeps its close on the screen. Screenshots under
// build/tests/artifacts/launcher_window/.

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/launcher_window/launcher_window_fixture.h"

namespace launcher_window_test {
namespace {

constexpr int kScreenW = 1024, kScreenH = 768;
// The main window (1280 × 768) and its buttons, in window coordinates.
constexpr int kWindowW = 1280;
constexpr int kMinimiseX = 1040 + 110 + 4 + 13,
              kCloseX = 1040 + 110 + 4 + 26 + 4 + 13;
constexpr int kButtonY = 48 + 16;
// The famous players' dialog (1125 wide) and its page's close button.
constexpr int kFamousW = 1125, kFamousCloseX = 1125 - 31;

class SmallScreenTest : public LauncherWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.Start(kScreenW, kScreenH));
    Prepare();
  }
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
}  // namespace launcher_window_test
