// setup.exe's boxes as the player meets them under Xvfb: the system box of
// an unusable settings.ini, answered by its 确定 (setup then ends with 1),
// and an install-step box, which comes over setup's window at the window's
// scale.

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/program_runner.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Window titles the tests wait on: setup's install dialog, setup's own message box, and the system
// box shown when settings.ini cannot be used.
constexpr char kDialogTitle[] = "安装";
constexpr char kBoxTitle[] = "mesagebox";
constexpr char kSystemBoxTitle[] = "提示";
// At scale 100: the dialog (739 × 494; its face starts at 4, 4) with its
// install button, and the message box (382 × 256) with its one button.
constexpr int kDialogW = 739, kDialogH = 494;
// Each point is an offset inside the face plus the face's start at (4, 4), given at scale 100; the
// tests multiply by the scale, so the install click lands at (369, 336) at scale 1 and at (738,
// 672) at scale 2.
constexpr int kInstallX = 4 + 255 + 110, kInstallY = 4 + 300 + 32;
constexpr int kBoxW = 382, kBoxH = 256;
// The box's single button, at (191, 217) from the box's corner at scale 100.
constexpr int kBoxOkX = 136 + 55, kBoxOkY = 184 + 17 + 16;

// Each test gets a fresh temporary root holding a copy of setup.exe in bootstrap_tmp, plus its own
// collector server.
class SetupBoxesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(collector_.Start());
    setup_dir_ = root_.path() / "bootstrap_tmp";
    fs::create_directories(setup_dir_);
    setup_ = setup_dir_ / "setup.exe";
    fs::copy_file(fs::path(SUITE_BIN_DIR) / "setup.exe", setup_);
    // Set in this process before any setup is started, so setup's data directory lies inside the
    // temporary root.
    setenv("XDG_DATA_HOME", (root_.path() / "data").c_str(), 1);
  }
  // Kept out of SetUp because the unusable-settings test needs settings.ini to be a folder; both
  // the usage reports and the agreement go to the collector.
  void WriteSettings() {
    suite_test::WriteFileOrDie(
        setup_dir_ / "settings.ini",
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
            "\n[reporter]\nstatisticsHost=" + collector_.host() +
            "\n[setup]\neulaHost=" + collector_.host() + "\n");
  }
  // The copy's path comes first, then `args`; every run appends both output streams to one shared
  // log.
  std::unique_ptr<suite_test::ChildProgram> StartSetup(
      const std::vector<std::string>& args) {
    std::vector<std::string> argv = {setup_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<suite_test::ChildProgram>(
        argv, suite_test::ProgramOptions{.working_dir = root_.path(),
                                         .stdout_file = Log(),
                                         .stderr_file = Log(),
                                         .append = true});
  }
  fs::path Log() const { return root_.path() / "setup.log"; }
  std::string LogText() const { return suite_test::ReadFileOrEmpty(Log()); }
  // A screenshot with `window` painted, kept as `name`.
  void Shot(const std::string& window, const std::string& name) {
    const fs::path png = suite_test::ArtifactDir("setup") / (name + ".png");
    EXPECT_TRUE(suite_test::ScreenshotOfPaintedWindow(window, png)) << name;
    // More than one colour shows that the screenshot is not one flat fill.
    EXPECT_GT(suite_test::ColourCount(png), 1) << name;
  }

  suite_test::ScopedTempDir root_;
  suite_test::TestServer collector_;
  fs::path setup_dir_;
  fs::path setup_;
};

TEST_F(SetupBoxesTest, UnusableSettingsBoxEndsWithOne) {
  suite_test::XDisplay display;
  ASSERT_TRUE(display.Start());
  // A folder where the file should be.
  fs::create_directory(setup_dir_ / "settings.ini");
  auto setup = StartSetup({});
  const std::string box = suite_test::WaitForWindow(kSystemBoxTitle, 30s);
  ASSERT_FALSE(box.empty()) << LogText();
  Shot(box, "settings_unusable_box");
  EXPECT_FALSE(setup->HasEnded());
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(box, &x, &y, &w, &h));
  // Clicks halfway across the box and 20 pixels above its bottom edge, where its 确定 button is
  // expected.
  suite_test::ClickInWindow(box, w / 2, h - 20);
  EXPECT_EQ(1, setup->WaitForExit(30s)) << LogText();
  EXPECT_TRUE(suite_test::WaitForWindowGone(kSystemBoxTitle));
  // Setup ended from that box without ever showing its install dialog.
  EXPECT_TRUE(suite_test::FindWindows(kDialogTitle).empty());
}

// Install without the agreement: its box comes over the dialog at the
// dialog's scale, on a screen of each scale.
TEST_F(SetupBoxesTest, InstallStepBoxTakesTheWindowScale) {
  WriteSettings();
  struct Case {
    // Each case doubles the screen together with the scale, so the dialog takes the same share of
    // the screen at scale 1 and at scale 2.
    int screen_w, screen_h, scale;
  } cases[] = {{1920, 1080, 1}, {3840, 2160, 2}};
  for (const Case& c : cases) {
    // Names screenshots and traces "scale100" and "scale200".
    const std::string name = "scale" + std::to_string(c.scale * 100);
    SCOPED_TRACE(name);
    // A fresh display of the case's size, which goes away at the end of the iteration.
    suite_test::XDisplay display;
    ASSERT_TRUE(display.Start(c.screen_w, c.screen_h));
    // Set before setup starts so that the new setup runs at the case's scale.
    setenv("GDK_SCALE", std::to_string(c.scale).c_str(), 1);
    auto setup = StartSetup(
        {"--install-archive=" + (root_.path() / "missing.7z").string()});
    const std::string dialog = suite_test::WaitForWindow(kDialogTitle, 30s);
    ASSERT_FALSE(dialog.empty()) << LogText();
    int dx = 0, dy = 0, dw = 0, dh = 0;
    // The window can show before it reaches its final size, so this waits for exactly 739 × 494
    // times the scale, for example 1478 × 988 at scale 2.
    ASSERT_TRUE(suite_test::WaitUntil(
        [&] {
          return suite_test::WindowGeometry(dialog, &dx, &dy, &dw, &dh) &&
                 dw == kDialogW * c.scale && dh == kDialogH * c.scale;
        },
        30000ms))
        << dw << "x" << dh;
    Shot(dialog, "boxes_dialog_" + name);

    suite_test::ClickInWindow(dialog, kInstallX * c.scale, kInstallY * c.scale);
    const std::string box = suite_test::WaitForWindow(kBoxTitle, 20s);
    ASSERT_FALSE(box.empty()) << LogText();
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(suite_test::WaitUntil(
        [&] {
          return suite_test::WindowGeometry(box, &bx, &by, &bw, &bh) &&
                 bw == kBoxW * c.scale && bh == kBoxH * c.scale;
        },
        10000ms))
        << bw << "x" << bh;
    // Centred over the dialog.
    EXPECT_LE(std::abs(dx + (dw - bw) / 2 - bx), 2 * c.scale) << bx;
    // At scale 2 the dialog is 1478 wide and the box 764, so the box should start 357 pixels right
    // of the dialog; up to 2 pixels per scale step of rounding is allowed.
    EXPECT_LE(std::abs(dy + (dh - bh) / 2 - by), 2 * c.scale) << by;
    Shot(box, "agreement_box_" + name);
    suite_test::ClickInWindow(box, kBoxOkX * c.scale, kBoxOkY * c.scale);
    EXPECT_TRUE(suite_test::WaitUntil(
        [&] { return suite_test::FindWindows(kBoxTitle).empty(); }, 10000ms));
    // Answering the box leaves setup running.
    EXPECT_FALSE(setup->HasEnded());
  }
  // Cleared so that nothing started later in this process runs scaled.
  unsetenv("GDK_SCALE");
}

}  // namespace
