// setup.exe as the player uses it, under Xvfb: ticks, clicks and typing
// through xdotool, message boxes answered with their buttons, the usage
// events received by a collector on 127.0.0.1, the program archive packed
// by 7zz at test time.

#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "gtest/gtest.h"
#include "pansuite/utils/archive_test_util.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using suite_test::ClickInWindow;
using Events = std::vector<std::pair<std::string, std::string>>;

constexpr char kDialogTitle[] = "安装";
constexpr char kBoxTitle[] = "mesagebox";

// Places in the dialog (739 × 494; the face starts at 4, 4; the footer's
// agreement panel is the last 43 pixels, the custom panel 89 above it).
constexpr int kFaceX = 4, kFaceY = 4;
constexpr int kEulaRowY = kFaceY + 443 + 21;
constexpr int kEulaBoxX = kFaceX + 30 + 8;
constexpr int kCustomBoxX = kFaceX + 597 + 75;
constexpr int kInstallX = kFaceX + 255 + 110, kInstallY = kFaceY + 300 + 32;
constexpr int kCloseX = kFaceX + 661 + 27 + 13, kCloseY = kFaceY + 10 + 13;
// With the custom panel shown (below the agreement panel): the path edit.
constexpr int kPathX = kFaceX + 30 + 200,
              kPathY = kFaceY + 443 - 89 + 43 + 32 + 16;
// The message box (382 × 256): its buttons by count.
constexpr int kBoxButtonY = 184 + 17 + 16;
constexpr int kBoxOkX = 136 + 55;
constexpr int kBoxFirstOfTwoX = 71 + 55, kBoxSecondOfTwoX = 201 + 55;

// setup ends with 0 on every path, usage reports still in flight included.
bool EndedWithZero(std::optional<int> code) {
  return code == 0;
}

// The launcher of the test's program archive: it notes how it was started.
constexpr char kLauncherScript[] =
    "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started.txt\"\n";

class SetupWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new suite_test::XDisplay;
    ASSERT_TRUE(display_->Start());
    setenv("DISPLAY", display_->display().c_str(), 1);
    collector_ = new suite_test::TestServer;
    ASSERT_TRUE(collector_->Start());
  }
  static void TearDownTestSuite() {
    delete collector_;
    delete display_;
  }

  void SetUp() override {
    // Installing needs 70 GiB free: the install drive is a file system of
    // exactly that size (tmpfs takes no memory for room left unused).
    drive_ = root_.path() / "drive";
    fs::create_directories(drive_);
    if (mount("tmpfs", drive_.c_str(), "tmpfs", 0, "size=75161927680") != 0) {
      GTEST_SKIP() << "installing needs a drive with 70 GiB free, made as a "
                      "tmpfs mount, which needs root (CI runs as root)";
    }
    mounted_ = true;
    setup_dir_ = root_.path() / "bootstrap_tmp";
    fs::create_directories(setup_dir_);
    setup_ = setup_dir_ / "setup.exe";
    fs::copy_file(fs::path(SUITE_BIN_DIR) / "setup.exe", setup_);
    suite_test::WriteFileOrDie(
        setup_dir_ / "settings.ini",
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
            "\n[reporter]\nstatisticsHost=" + collector_->host() +
            "\n[setup]\neulaHost=" + collector_->host() + "\n");
    // The default install directory lies on that drive.
    setenv("XDG_DATA_HOME", (drive_ / "data").c_str(), 1);
    posts_before_ = collector_->Posts().size();

    // The program archive, packed as the bootstrap carries it.
    const fs::path tree = root_.path() / "program";
    installer_test::MakeProgramTree(tree);
    suite_test::WriteFileOrDie(tree / "launcher.exe", kLauncherScript);
    fs::permissions(tree / "launcher.exe", fs::perms(0755));
    archive_ = root_.path() / "corvell-qv.7z";
    ASSERT_TRUE(installer_test::Make7zWith7zz(tree, archive_));
  }

  void TearDown() override {
    if (mounted_)
      umount2(drive_.c_str(), MNT_DETACH);
  }

  // The "setup" events received since the test began, in arrival order.
  Events SetupEvents() const {
    Events events;
    std::vector<suite_test::TestServer::Post> posts = collector_->Posts();
    for (size_t i = posts_before_; i < posts.size(); ++i) {
      auto record =
          nlohmann::ordered_json::parse(posts[i].body, nullptr, false);
      if (record.is_object() && record.value("op_code", "") == "setup")
        events.emplace_back(record.value("msg", ""),
                            record.value("detail", ""));
    }
    return events;
  }

  bool WaitForEvents(size_t count) const {
    return suite_test::WaitUntil([&] { return SetupEvents().size() >= count; },
                                 20000ms);
  }

  // A screenshot of the screen with `window` painted, kept as `name`.
  void Shot(const std::string& window, const std::string& name) {
    const fs::path png = suite_test::ArtifactDir("setup") / (name + ".png");
    EXPECT_TRUE(suite_test::ScreenshotOfPaintedWindow(window, png)) << name;
    EXPECT_GT(suite_test::ColourCount(png), 1) << name;
  }

  std::string Log() const {
    return suite_test::ReadFileOrEmpty(root_.path() / "setup.log");
  }

  std::unique_ptr<suite_test::ChildProgram> StartSetup(
      const std::vector<std::string>& args) {
    std::vector<std::string> argv = {setup_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path log = root_.path() / "setup.log";
    return std::make_unique<suite_test::ChildProgram>(
        argv, suite_test::ProgramOptions{.working_dir = root_.path(),
                                         .stdout_file = log,
                                         .stderr_file = log,
                                         .append = true});
  }

  // Answers the message box that comes up by clicking its button at x.
  void AnswerBox(int x, const std::string& shot) {
    std::string box = suite_test::WaitForWindow(kBoxTitle, 20s);
    ASSERT_FALSE(box.empty()) << Log();
    if (!shot.empty())
      Shot(box, shot);
    ClickInWindow(box, x, kBoxButtonY);
    // Gone (another box may follow at once under the same title).
    ASSERT_TRUE(suite_test::WaitUntil(
        [&] {
          std::vector<std::string> boxes = suite_test::FindWindows(kBoxTitle);
          return std::find(boxes.begin(), boxes.end(), box) == boxes.end();
        },
        10000ms))
        << shot;
  }

  static suite_test::XDisplay* display_;
  static suite_test::TestServer* collector_;
  suite_test::ScopedTempDir root_;
  fs::path drive_;
  bool mounted_ = false;
  fs::path setup_dir_;
  fs::path setup_;
  fs::path archive_;
  size_t posts_before_ = 0;
};

suite_test::XDisplay* SetupWindowTest::display_ = nullptr;
suite_test::TestServer* SetupWindowTest::collector_ = nullptr;

TEST_F(SetupWindowTest, InstallsIntoAChosenDirectoryAndStartsTheLauncher) {
  // An empty switch value: the archive beside setup.
  fs::copy_file(archive_, setup_dir_ / "corvell-qv.7z");
  auto setup = StartSetup({"--install-archive="});
  std::string dialog = suite_test::WaitForWindow(kDialogTitle, 30s);
  ASSERT_FALSE(dialog.empty()) << Log();
  Shot(dialog, "form_view");

  // The custom panel; the drive's root typed into it gets a folder of its
  // own.
  ClickInWindow(dialog, kCustomBoxX, kEulaRowY);
  Shot(dialog, "custom_view");
  ClickInWindow(dialog, kPathX, kPathY);
  suite_test::PressKey(dialog, "ctrl+a");
  suite_test::PressKey(dialog, "BackSpace");
  // Each typed character runs the path check, and "/" alone is a drive
  // root: the last component goes in first, then the rest before it.
  suite_test::TypeText(dialog, drive_.filename().string());
  suite_test::PressKey(dialog, "Home");
  suite_test::TypeText(dialog, drive_.parent_path().string() + "/");
  Shot(dialog, "path_typed");
  const fs::path target = drive_ / "Corvell" / "qv3";

  ClickInWindow(dialog, kEulaBoxX, kEulaRowY - 89);
  Shot(dialog, "agreement_ticked");
  ClickInWindow(dialog, kInstallX, kInstallY);

  // Installed, the launcher started, setup gone with 0.
  EXPECT_TRUE(EndedWithZero(setup->WaitForExit(60s))) << Log();
  EXPECT_TRUE(fs::exists(target / "plugins/ffmpeg/ffmpeg.dll"));
  EXPECT_TRUE(fs::exists(target / "QVFetra.exe"));
  ASSERT_TRUE(suite_test::WaitUntil(
      [&] {
        return !suite_test::ReadFileOrEmpty(target / "started.txt").empty();
      },
      10000ms));
  EXPECT_EQ("--auto_start_download\n",
            suite_test::ReadFileOrEmpty(target / "started.txt"));

  // The events: start, progress 0, then progress 100 and quit, each of the
  // last two only when it reached the collector before setup ended (reports
  // still in flight at exit are abandoned).
  WaitForEvents(4);
  Events events = SetupEvents();
  ASSERT_GE(events.size(), 2u) << Log();
  EXPECT_EQ((Events{{"start", ""}, {"progress", "0"}}),
            Events(events.begin(), events.begin() + 2));
  Events rest(events.begin() + 2, events.end());
  EXPECT_TRUE(rest.empty() || rest == (Events{{"progress", "100"}}) ||
              rest == (Events{{"quit", ""}}) ||
              rest == (Events{{"progress", "100"}, {"quit", ""}}) ||
              rest == (Events{{"quit", ""}, {"progress", "100"}}))
      << testing::PrintToString(rest);
}

TEST_F(SetupWindowTest, ChecksBoxesAndClosing) {
  auto setup = StartSetup(
      {"--install-archive=" + (root_.path() / "missing.7z").string()});
  std::string dialog = suite_test::WaitForWindow(kDialogTitle, 30s);
  ASSERT_FALSE(dialog.empty()) << Log();
  ASSERT_TRUE(WaitForEvents(1));

  // A second setup from the same place shows the system box and ends.
  {
    auto second = StartSetup({});
    std::string box = suite_test::WaitForWindow("提示", 20s);
    ASSERT_FALSE(box.empty()) << Log();
    Shot(box, "second_instance_box");
    suite_test::PressKey(box, "Return");
    EXPECT_EQ(0, second->WaitForExit(20s)) << Log();
  }

  // Install without the agreement: only its message.
  ClickInWindow(dialog, kInstallX, kInstallY);
  AnswerBox(kBoxOkX, "agreement_message");
  EXPECT_EQ((Events{{"start", ""}}), SetupEvents());

  // With the agreement, one page less than 70 GiB free: refused.
  ClickInWindow(dialog, kEulaBoxX, kEulaRowY);
  suite_test::WriteFileOrDie(drive_ / "page", std::string(4096, 'p'));
  ClickInWindow(dialog, kInstallX, kInstallY);
  AnswerBox(kBoxOkX, "not_enough_space_box");
  EXPECT_EQ((Events{{"start", ""}}), SetupEvents());
  fs::remove(drive_ / "page");

  // Exactly 70 GiB, a missing archive: two boxes, three events.
  ClickInWindow(dialog, kInstallX, kInstallY);
  AnswerBox(kBoxOkX, "archive_missing_box");
  AnswerBox(kBoxOkX, "install_failed_box");
  Shot(dialog, "form_view_after_failure");
  ASSERT_TRUE(WaitForEvents(4));
  EXPECT_EQ((Events{{"start", ""},
                    {"progress", "0"},
                    {"failed", "Failed to obtain the installation file"},
                    {"failed", "installation failed"}}),
            SetupEvents());

  // Closing asks first: Cancel keeps the dialog, OK ends setup with 0.
  // The failed install showed the custom panel: the close button is where
  // it always is.
  ClickInWindow(dialog, kCloseX, kCloseY);
  AnswerBox(kBoxSecondOfTwoX, "close_confirmation");
  EXPECT_FALSE(suite_test::FindWindows(kDialogTitle).empty());
  ClickInWindow(dialog, kCloseX, kCloseY);
  AnswerBox(kBoxFirstOfTwoX, "");
  EXPECT_TRUE(EndedWithZero(setup->WaitForExit(30s))) << Log();
  WaitForEvents(5);
  Events events = SetupEvents();
  EXPECT_EQ(1, std::count(events.begin(), events.end(),
                          std::make_pair(std::string("start"), std::string())))
      << "the second setup sent no start";
  EXPECT_LE(events.size(), 5u);
}

}  // namespace
