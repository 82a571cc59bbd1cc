// The agreement dialog shows setup's page with the online agreement in its
// frame and turns the user's answer into its outcome.

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The online agreement's page background, and a place in the dialog
// (640 × 520) inside its frame, below the page's text.
constexpr long kOnlinePageBackground = 0xfffbe0;
constexpr int kFrameX = 320, kFrameY = 250;

class EulaDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new suite_test::XDisplay;
    ASSERT_TRUE(display_->Start());
    setenv("DISPLAY", display_->display().c_str(), 1);
    server_ = new suite_test::TestServer;
    ASSERT_TRUE(server_->Start());
    server_->AddFile("qv_eula2024-7.html",
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                     "</head><body style=\"background:#fffbe0\">"
                     "<h3>AGREEMENT 2024-7</h3><p>online text</p>"
                     "</body></html>");
  }
  static void TearDownTestSuite() {
    delete server_;
    delete display_;
  }

  void SetUp() override {
    exe_ = dir_.path() / "setup.exe";
    fs::copy_file(EULA_PROBE, exe_);
    suite_test::WriteFileOrDie(
        dir_.path() / "settings.ini",
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
            "\n[setup]\neulaHost=" + server_->host() + "\n");
  }

  // Runs the dialog, lets `act` answer it, and returns the printed outcome.
  template <typename Act>
  std::string Run(const std::string& shot, Act act) {
    const fs::path log = dir_.path() / (shot + ".log");
    suite_test::ChildProgram probe({exe_.string()}, {.working_dir = dir_.path(),
                                                     .stdout_file = log,
                                                     .stderr_file = log,
                                                     .append = true});
    EXPECT_TRUE(probe.started());
    std::string window = suite_test::WaitForWindow("用户协议", 30s);
    EXPECT_FALSE(window.empty()) << suite_test::ReadFileOrEmpty(log);
    if (window.empty())
      return "";
    // The frame asks the agreement host for the online text (the web view
    // trusts the local authority for frames too) and shows it: the picture
    // is kept once the frame's page paints its background.
    EXPECT_TRUE(suite_test::WaitUntil(
        [&] {
          for (const std::string& line : server_->Requests()) {
            if (line.find("/qv_eula2024-7.html") != std::string::npos)
              return true;
          }
          return false;
        },
        30s))
        << testing::PrintToString(server_->Requests());
    const fs::path png =
        suite_test::ArtifactDir("setup") / ("eula_" + shot + ".png");
    EXPECT_TRUE(suite_test::ScreenshotWithPixel(window, kFrameX, kFrameY,
                                                kOnlinePageBackground, png))
        << png << " does not show the online text";
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(suite_test::WindowGeometry(window, &x, &y, &w, &h));
    EXPECT_GT(suite_test::ColourCount(png, x, y, w, h), 1) << png;
    act(window);
    EXPECT_EQ(0, probe.WaitForExit(30s)) << suite_test::ReadFileOrEmpty(log);
    std::string out = suite_test::ReadFileOrEmpty(log);
    size_t at = out.rfind("outcome ");
    return at == std::string::npos ? out : out.substr(at, 9);
  }

  static suite_test::XDisplay* display_;
  static suite_test::TestServer* server_;
  suite_test::ScopedTempDir dir_;
  fs::path exe_;
};

suite_test::XDisplay* EulaDialogTest::display_ = nullptr;
suite_test::TestServer* EulaDialogTest::server_ = nullptr;

// Places in the 640 × 520 dialog: the optional box and the two buttons of
// the footer.
constexpr int kAcceptBoxX = 18, kAcceptBoxY = 472;
constexpr int kAcceptButtonX = 512, kButtonY = 500;
constexpr int kBackButtonX = 594;

TEST_F(EulaDialogTest, Answers) {
  EXPECT_EQ("outcome 0", Run("back", [](const std::string& window) {
              suite_test::ClickInWindow(window, kBackButtonX, kButtonY);
            }));
  EXPECT_EQ("outcome 2", Run("accept_ticked", [](const std::string& window) {
              suite_test::ClickInWindow(window, kAcceptBoxX, kAcceptBoxY);
              suite_test::ClickInWindow(window, kAcceptButtonX, kButtonY);
            }));
  EXPECT_EQ("outcome 1", Run("accept", [](const std::string& window) {
              suite_test::ClickInWindow(window, kAcceptButtonX, kButtonY);
            }));
}

}  // namespace
