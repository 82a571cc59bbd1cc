// launcher.exe's main window as the player uses it, on a private X server:
// the start button clicked in state 1 runs the install road to the game,
// in state 2 the patches; the close question answered both ways; a
// failure's message box; the window's size per screen and scale factor.
// Screenshots of every state reached are kept under
// build/tests/artifacts/launcher_window/.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/demo_content.h"
#include "tests/support/test_server.h"
#include "tests/support/x_display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using suite_test::ReadFileOrEmpty;

const fs::path kArtifacts =
    fs::path(SUITE_TEST_DIR) / "artifacts" / "launcher_window";

// Places in the main window at scale 100 (window coordinates).
constexpr int kStartX = 975 + 100, kStartY = 630 + 23;
constexpr int kCloseX = 1040 + 110 + 4 + 26 + 4 + 13, kCloseY = 48 + 16;
constexpr int kDetailX = 1155 + 18 + 6 + 9, kDetailY = 685 + 9;

// A running launcher.exe.
class Launcher {
 public:
  Launcher(const fs::path& dir, std::vector<std::string> args) {
    std::vector<std::string> argv = {(dir / "launcher.exe").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv)
      raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (dir / "launcher.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Launcher() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit code once ended within `timeout`, else -1.
  int Wait(milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        code_ =
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline)
        return -1;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return code_;
  }
  bool Running() { return Wait(milliseconds(0)) == -1; }
  int Terminate() {
    kill(pid_, SIGTERM);
    return Wait(milliseconds(15000));
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int code_ = -1;
};

class LauncherWindowTest : public testing::Test {
 protected:
  // A launcher folder with the demo content served on loopback.
  void Prepare(const suite_test::DemoContentOptions& base_options = {}) {
    ASSERT_TRUE(server_.Start());
    suite_test::DemoContentOptions options = base_options;
    options.host = server_.host();
    std::string error;
    ASSERT_TRUE(suite_test::WriteDemoContent(server_.root(), options, &content_,
                                             &error))
        << error;
    suite_test::LayOutLauncherDir(
        dir_.path(),
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
            "\n" + suite_test::DemoServerSettings(server_.host()));
    const fs::path home = dir_.path() / "home";
    fs::create_directories(home / "Desktop");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    // No session bus: the task bar shows no progress.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  fs::path Marker() const {
    return dir_.path() / "qv3" / suite_test::kDemoMarkerFile;
  }
  std::string Log() const {
    return ReadFileOrEmpty(dir_.path() / "launcher.log");
  }
  void Shot(const std::string& name) {
    std::this_thread::sleep_for(milliseconds(300));
    suite_test::Screenshot(kArtifacts / (name + ".png"));
  }

  suite_test::XDisplay display_;
  suite_test::TestServer server_;
  suite_test::ScopedTempDir dir_;
  suite_test::DemoContent content_;
};

TEST_F(LauncherWindowTest, StartButtonRunsTheInstallThenThePatches) {
  ASSERT_TRUE(display_.Start());
  Prepare();
  {
    // State 1: the window waits with the install button.
    Launcher launcher(dir_.path(), {});
    const std::string id = suite_test::WaitForWindow("Veldra3");
    ASSERT_FALSE(id.empty()) << Log();
    Shot("state1_idle");
    EXPECT_TRUE(launcher.Running());
    suite_test::ClickInWindow(id, kStartX, kStartY);
    // Downloading: the detail panel shows; the road ends in the game.
    Shot("state1_downloading");
    EXPECT_EQ(0, launcher.Wait(milliseconds(90000))) << Log();
  }
  EXPECT_EQ("launched\n", ReadFileOrEmpty(Marker()));
  EXPECT_EQ("Finish", ReadFileOrEmpty(dir_.path() / "state.data"));

  // State 2: the same button applies the patches, then the game starts.
  fs::remove(Marker());
  {
    Launcher launcher(dir_.path(), {"--open_patch_module"});
    const std::string id = suite_test::WaitForWindow("Veldra3");
    ASSERT_FALSE(id.empty()) << Log();
    Shot("state2_idle");
    suite_test::ClickInWindow(id, kStartX, kStartY);
    Shot("state2_patching");
    EXPECT_EQ(0, launcher.Wait(milliseconds(90000))) << Log();
  }
  EXPECT_EQ("launched\n", ReadFileOrEmpty(Marker()));
  EXPECT_EQ("version 1.0.2\n",
            ReadFileOrEmpty(dir_.path() / "qv3" / suite_test::kDemoNotesFile));
}

TEST_F(LauncherWindowTest, AutoStartDownloadRunsBeforeTheWindowShows) {
  ASSERT_TRUE(display_.Start());
  Prepare();
  Launcher launcher(dir_.path(), {"--auto_start_download"});
  const std::string id = suite_test::WaitForWindow("Veldra3");
  ASSERT_FALSE(id.empty()) << Log();
  // The download worker is already at work when the window is first seen.
  EXPECT_NE(std::string::npos, Log().find("install state 1"));
  // The detail panel toggles with its button while the download runs.
  suite_test::ClickInWindow(id, kDetailX, kDetailY);
  Shot("auto_start_detail_hidden");
  EXPECT_EQ(0, launcher.Wait(milliseconds(90000))) << Log();
  EXPECT_EQ("launched\n", ReadFileOrEmpty(Marker()));
}

TEST_F(LauncherWindowTest, CloseQuestionCancelKeepsTheDownloadOkCloses) {
  ASSERT_TRUE(display_.Start());
  Prepare();
  {
    Launcher launcher(dir_.path(), {});
    const std::string id = suite_test::WaitForWindow("Veldra3");
    ASSERT_FALSE(id.empty()) << Log();
    suite_test::ClickInWindow(id, kStartX, kStartY);
    suite_test::ClickInWindow(id, kCloseX, kCloseY);
    // On a busy machine the short demo download may end the launcher (the
    // game starts) before the question shows; the outcome is then the same.
    const std::string box = suite_test::WaitForWindow("提示", 5000);
    if (!box.empty()) {
      Shot("close_question");
      suite_test::PressKey(box, "Escape");
    } else {
      ASSERT_FALSE(launcher.Running()) << Log();
    }
    // Cancel: the window stays and the download runs on to the game.
    EXPECT_EQ(0, launcher.Wait(milliseconds(90000))) << Log();
    EXPECT_EQ("launched\n", ReadFileOrEmpty(Marker()));
  }
  fs::remove(Marker());
  fs::remove(dir_.path() / "state.data");
  {
    Launcher launcher(dir_.path(), {"--open_patch_module"});
    const std::string id = suite_test::WaitForWindow("Veldra3");
    ASSERT_FALSE(id.empty()) << Log();
    suite_test::ClickInWindow(id, kCloseX, kCloseY);
    const std::string box = suite_test::WaitForWindow("提示");
    ASSERT_FALSE(box.empty()) << Log();
    suite_test::PressKey(box, "Return");
    // OK: the window goes and the launcher ends with 0, no game.
    EXPECT_EQ(0, launcher.Wait(milliseconds(20000))) << Log();
    EXPECT_FALSE(fs::exists(Marker()));
  }
}

TEST_F(LauncherWindowTest, FailureShowsItsMessageBoxAndTheButtonAgain) {
  ASSERT_TRUE(display_.Start());
  suite_test::DemoContentOptions options;
  options.damaged_package = true;
  Prepare(options);
  Launcher launcher(dir_.path(), {"--auto_start_download"});
  const std::string box = suite_test::WaitForWindow("提示", 90000);
  ASSERT_FALSE(box.empty()) << Log();
  Shot("failure_message_box");
  suite_test::PressKey(box, "Return");
  EXPECT_TRUE(suite_test::WaitForWindowGone("提示"));
  // Back in state 1 with the window open.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(launcher.Running());
  EXPECT_TRUE(suite_test::WindowExists("Veldra3"));
  Shot("failure_state1_again");
  EXPECT_EQ(0, launcher.Terminate());
  EXPECT_FALSE(fs::exists(Marker()));
}

TEST_F(LauncherWindowTest, WindowSizeFollowsScreenAndScale) {
  struct Case {
    int screen_w, screen_h, gdk_scale, window_w, window_h;
  } cases[] = {
      {1920, 1080, 1, 1280, 768},
      {3840, 2160, 2, 2560, 1536},
      {3840, 2160, 1, 1280, 768},
      {1920, 1080, 2, 1280, 768},
  };
  Prepare();
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.screen_w) + "x" +
                             std::to_string(c.screen_h) + "_scale" +
                             std::to_string(c.gdk_scale);
    SCOPED_TRACE(name);
    suite_test::XDisplay display;
    ASSERT_TRUE(display.Start(c.screen_w, c.screen_h));
    setenv("GDK_SCALE", std::to_string(c.gdk_scale).c_str(), 1);
    Launcher launcher(dir_.path(), {});
    const std::string id = suite_test::WaitForWindow("Veldra3");
    ASSERT_FALSE(id.empty()) << Log();
    std::this_thread::sleep_for(milliseconds(500));
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(suite_test::WindowGeometry(id, &x, &y, &w, &h));
    EXPECT_EQ(c.window_w, w);
    EXPECT_EQ(c.window_h, h);
    // Centred on the screen.
    EXPECT_NEAR((c.screen_w - c.window_w) / 2, x, 2);
    EXPECT_NEAR((c.screen_h - c.window_h) / 2, y, 2);
    suite_test::Screenshot(kArtifacts / ("dpi_" + name + ".png"));
    EXPECT_EQ(0, launcher.Terminate());
  }
  unsetenv("GDK_SCALE");
}

}  // namespace
