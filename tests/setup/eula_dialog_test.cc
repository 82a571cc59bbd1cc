// The agreement dialog of the real setup.exe under Xvfb, as the player uses
// it: opened from the install dialog's link, its page and the online
// agreement in its frame shown, the frame scrolled with the wheel and the
// keyboard, typed into, and answered with the page's buttons or the
// dialog's close button; the answer shows in the install dialog's box.

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using suite_test::ClickInWindow;

// The online agreement: a pale band with a text field on top, a blue band
// below it and a green one at the end. What is typed into the field goes
// to the agreement host as "/typed/<text>".
constexpr char kOnlinePage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
    "<body style=\"margin:0\">"
    "<div style=\"height:300px;background:#fffbe0\"><h3>AGREEMENT 2024-7</h3>"
    "<input id=\"words\" style=\"display:block;width:90%;height:30px\"></div>"
    "<div style=\"height:1200px;background:#2080c0\"></div>"
    "<div style=\"height:300px;background:#30a050\"></div>"
    "<script>document.getElementById('words').addEventListener('input',"
    "function(e){new Image().src='/typed/'+e.target.value;});</script>"
    "</body></html>";
constexpr long kPale = 0xfffbe0, kBlue = 0x2080c0, kGreen = 0x30a050;

constexpr char kSetupTitle[] = "安装";
constexpr char kAgreementTitle[] = "用户协议";

// Places in the install dialog (739 × 494): the agreement link and the
// agreement box, whose tick crosses (42, 469).
constexpr int kLinkX = 165, kEulaRowY = 468;
constexpr int kEulaBoxX = 42;
constexpr int kTickX = 42, kTickY = 469;
constexpr long kTicked = 0x3b72cf, kUnticked = 0xffffff;

// Places in the agreement dialog (640 × 520: a caption strip of 28, then
// the page): the close button, a point of the frame, the frame's text
// field, the page's optional box and its two buttons.
constexpr int kCloseX = 622, kCloseY = 14;
constexpr int kFrameX = 320, kFrameY = 250;
constexpr int kFieldX = 320, kFieldY = 150;
// The top of the frame, above the online agreement's first band.
constexpr int kStripX = 20, kStripY = 85, kStripWidth = 560, kStripHeight = 14;
constexpr int kAcceptBoxX = 18, kAcceptBoxY = 472;
constexpr int kAcceptButtonX = 512, kBackButtonX = 594, kButtonY = 500;

class EulaDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new suite_test::XDisplay;
    ASSERT_TRUE(display_->Start());
    setenv("DISPLAY", display_->display().c_str(), 1);
    server_ = new suite_test::TestServer;
    ASSERT_TRUE(server_->Start());
    server_->AddFile("qv_eula2024-7.html", kOnlinePage);
  }
  static void TearDownTestSuite() {
    delete server_;
    delete display_;
  }

  // setup.exe from a folder of its own with the release's settings, its
  // install dialog shown.
  void SetUp() override {
    const fs::path exe = dir_.path() / "setup.exe";
    fs::copy_file(fs::path(SUITE_BIN_DIR) / "setup.exe", exe);
    suite_test::WriteFileOrDie(
        dir_.path() / "settings.ini",
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
            "\n[reporter]\nstatisticsHost=" + server_->host() +
            "\n[setup]\neulaHost=" + server_->host() + "\n");
    setup_ = std::make_unique<suite_test::ChildProgram>(
        std::vector<std::string>{exe.string()},
        suite_test::ProgramOptions{.working_dir = dir_.path(),
                                   .stdout_file = Log(),
                                   .stderr_file = Log(),
                                   .append = true});
    ASSERT_TRUE(setup_->started());
    window_ = suite_test::WaitForWindow(kSetupTitle, 30s);
    ASSERT_FALSE(window_.empty()) << suite_test::ReadFileOrEmpty(Log());
    ASSERT_TRUE(suite_test::ScreenshotOfPaintedWindow(window_, Shot("form")));
  }

  void TearDown() override { setup_.reset(); }

  fs::path Log() const { return dir_.path() / "setup.log"; }

  static fs::path Shot(const std::string& name) {
    return suite_test::ArtifactDir("setup") / ("eula_" + name + ".png");
  }

  static bool Requested(const std::string& path) {
    for (const std::string& line : server_->Requests()) {
      if (line.find(path) != std::string::npos)
        return true;
    }
    return false;
  }

  // Opens the agreement from the link and waits until its frame shows the
  // top of the online agreement; the dialog's window.
  std::string OpenAgreement(const std::string& shot) {
    ClickInWindow(window_, kLinkX, kEulaRowY);
    std::string dialog = suite_test::WaitForWindow(kAgreementTitle, 30s);
    EXPECT_FALSE(dialog.empty()) << suite_test::ReadFileOrEmpty(Log());
    if (dialog.empty())
      return "";
    EXPECT_TRUE(suite_test::WaitUntil(
        [] { return Requested("/qv_eula2024-7.html"); }, 30s))
        << testing::PrintToString(server_->Requests());
    EXPECT_TRUE(suite_test::ScreenshotWithPixel(dialog, kFrameX, kFrameY, kPale,
                                                Shot(shot)))
        << Shot(shot) << " does not show the online agreement";
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(suite_test::WindowGeometry(dialog, &x, &y, &w, &h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(520, h);
    EXPECT_GT(suite_test::ColourCount(Shot(shot), x, y, w, h), 1);
    return dialog;
  }

  // Waits for the agreement dialog to go and the install dialog's box to
  // show `tick`; the screenshot is kept as `shot`.
  void ExpectAnswered(long tick, const std::string& shot) {
    EXPECT_TRUE(suite_test::WaitForWindowGone(kAgreementTitle, 30s));
    // Away from the box, whose hover look differs.
    suite_test::MoveInWindow(window_, 400, 100);
    EXPECT_TRUE(suite_test::ScreenshotWithPixel(window_, kTickX, kTickY, tick,
                                                Shot(shot)))
        << shot;
  }

  static suite_test::XDisplay* display_;
  static suite_test::TestServer* server_;
  suite_test::ScopedTempDir dir_;
  std::unique_ptr<suite_test::ChildProgram> setup_;
  std::string window_;
};

suite_test::XDisplay* EulaDialogTest::display_ = nullptr;
suite_test::TestServer* EulaDialogTest::server_ = nullptr;

TEST_F(EulaDialogTest, FrameScrollsAndTakesKeys) {
  const std::string dialog = OpenAgreement("shown");
  ASSERT_FALSE(dialog.empty());

  // The wheel over the frame scrolls it into the blue band.
  EXPECT_TRUE(suite_test::WaitUntil(
      [&] {
        suite_test::XDoTool({"mousemove", "--window", dialog,
                             std::to_string(kFrameX), std::to_string(kFrameY),
                             "click", "5"});
        return suite_test::ScreenshotWithPixel(dialog, kFrameX, kFrameY, kBlue,
                                               Shot("wheel_scrolled"), 500ms);
      },
      30s))
      << Shot("wheel_scrolled");

  // Keys reach the page: End shows the end of the agreement, Home its top.
  ClickInWindow(dialog, kFrameX, kFrameY);
  suite_test::PressKey(dialog, "End");
  EXPECT_TRUE(suite_test::ScreenshotWithPixel(dialog, kFrameX, kFrameY, kGreen,
                                              Shot("key_end")));
  suite_test::PressKey(dialog, "Home");
  EXPECT_TRUE(suite_test::ScreenshotWithPixel(dialog, kFrameX, kFrameY, kPale,
                                              Shot("key_home")));
  // Above the pale band the agreement has no background of its own: back
  // at the top it is plain white again, nothing left of the scrolled text.
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(dialog, &x, &y, &w, &h));
  EXPECT_EQ(1, suite_test::ColourCount(Shot("key_home"), x + kStripX,
                                       y + kStripY, kStripWidth, kStripHeight))
      << Shot("key_home");

  // Typing into the frame's field: the page sees every character.
  ClickInWindow(dialog, kFieldX, kFieldY);
  suite_test::TypeText(dialog, "Agree7");
  EXPECT_TRUE(
      suite_test::WaitUntil([] { return Requested("/typed/Agree7"); }, 30s))
      << testing::PrintToString(server_->Requests());
  EXPECT_TRUE(suite_test::ScreenshotOfPaintedWindow(dialog, Shot("typed")));

  ClickInWindow(dialog, kAcceptButtonX, kButtonY);
  ExpectAnswered(kTicked, "accepted_after_keys");
}

// Each answer from the state the one before left: the install dialog's box
// follows the answer, also when the player had ticked it by hand.
TEST_F(EulaDialogTest, AnswersSetTheAgreementBox) {
  struct Case {
    const char* name;
    bool tick_by_hand;
    // What the player does in the dialog.
    void (*answer)(const std::string& dialog);
    long tick;
  } cases[] = {
      {"accept_with_statistics", false,
       [](const std::string& dialog) {
         ClickInWindow(dialog, kAcceptBoxX, kAcceptBoxY);
         EXPECT_TRUE(suite_test::ScreenshotOfPaintedWindow(
             dialog, Shot("statistics_ticked")));
         ClickInWindow(dialog, kAcceptButtonX, kButtonY);
       },
       kTicked},
      {"back", false,
       [](const std::string& dialog) {
         ClickInWindow(dialog, kBackButtonX, kButtonY);
       },
       kUnticked},
      {"accept", false,
       [](const std::string& dialog) {
         ClickInWindow(dialog, kAcceptButtonX, kButtonY);
       },
       kTicked},
      {"close_button", false,
       [](const std::string& dialog) {
         ClickInWindow(dialog, kCloseX, kCloseY);
       },
       kUnticked},
      {"back_after_ticking_by_hand", true,
       [](const std::string& dialog) {
         ClickInWindow(dialog, kBackButtonX, kButtonY);
       },
       kUnticked},
      {"escape_after_ticking_by_hand", true,
       [](const std::string& dialog) {
         suite_test::PressKey(dialog, "Escape");
       },
       kUnticked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tick_by_hand) {
      ClickInWindow(window_, kEulaBoxX, kEulaRowY);
      ExpectAnswered(kTicked, std::string("ticked_by_hand_") + c.name);
    }
    const std::string dialog = OpenAgreement(std::string("shown_") + c.name);
    ASSERT_FALSE(dialog.empty());
    c.answer(dialog);
    ExpectAnswered(c.tick, std::string("answered_") + c.name);
  }
}

}  // namespace
