// launcher.exe's main window as the player uses it, on a private X server:
// the start button clicked in state 1 runs the install road to the game,
// in state 2 the patches; the close question answered both ways; a
// failure's message box; the window's size per screen and scale factor;
// the notice strip and the dialogs, with the web pages served by the local
// server.
// Screenshots of every state reached are kept under
// build/tests/artifacts/launcher_window/.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/demo_content.h"
#include "tests/support/test_server.h"
#include "tests/support/x_display.h"

// Last: its macros would clash with the names above.
#include <X11/Xlib.h>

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
constexpr int kFamousX = 1040 + 55, kFamousY = 48 + 16;
constexpr int kAgeTipX = 1140 + 25, kAgeTipY = 550 + 32;
// The close button of the notice board's page (and of the code-page
// advice), in the notice dialog.
constexpr int kNoticeCloseX = 940 - 31, kNoticeCloseY = 26;
// The close button of the famous players' page, in its dialog.
constexpr int kFamousCloseX = 1125 - 31, kFamousCloseY = 28;

// Whether `colour` (0xRRGGBB) is within `tolerance` of `r`, `g`, `b` in
// every channel.
bool Near(long colour, int r, int g, int b, int tolerance = 12) {
  if (colour < 0)
    return false;
  return std::abs(static_cast<int>((colour >> 16) & 0xff) - r) <= tolerance &&
         std::abs(static_cast<int>((colour >> 8) & 0xff) - g) <= tolerance &&
         std::abs(static_cast<int>(colour & 0xff) - b) <= tolerance;
}

// Asks the window `id` to close the way a window manager does for Alt+F4:
// a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind.
bool RequestClose(const std::string& id) {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(id);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  const bool sent =
      XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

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
  pid_t pid() const { return pid_; }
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
    // The web pages and pictures of the main window and its dialogs.
    ASSERT_EQ(0,
              suite_test::RunProgram({"/bin/bash",
                                      std::string(SUITE_SOURCE_DIR) +
                                          "/tests/support/demo_web/publish.sh",
                                      server_.root().string()}));
    const std::string host = server_.host();
    suite_test::LayOutLauncherDir(
        dir_.path(),
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
            "\n" + suite_test::DemoServerSettings(host) +
            "[launcher]\nofficialHost=" + host + "\nmakerHost=" + host +
            "\nimageHost=" + host + "\n");
    const fs::path home = dir_.path() / "home";
    fs::create_directories(home / "Desktop");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    // No session bus: the task bar shows no progress.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
  }
  // The notice dialog opens over the main window at start; the player
  // closes it with its page's close button (the page may still be
  // loading: clicks until it is gone).
  void CloseNoticeDialog() {
    const std::string notice = suite_test::WaitForWindow("公告");
    ASSERT_FALSE(notice.empty()) << Log();
    bool gone = false;
    for (int i = 0; i < 30 && !gone; ++i) {
      suite_test::ClickInWindow(notice, kNoticeCloseX, kNoticeCloseY);
      gone = suite_test::WaitForWindowGone("公告", 1000);
    }
    ASSERT_TRUE(gone) << Log();
  }
  // The colour at x, y of window `id` on a new screenshot `name`.
  long PixelOf(const std::string& id, int x, int y, const std::string& name) {
    int wx = 0, wy = 0, w = 0, h = 0;
    suite_test::WindowGeometry(id, &wx, &wy, &w, &h);
    const fs::path png = kArtifacts / (name + ".png");
    suite_test::Screenshot(png);
    return suite_test::PixelAt(png, wx + x, wy + y);
  }
  // Takes screenshots `name` until the pixel at x, y of window `id` is near
  // r, g, b; whether it came within `seconds`.
  bool WaitForPixel(const std::string& id,
                    int x,
                    int y,
                    int r,
                    int g,
                    int b,
                    const std::string& name,
                    int seconds = 20) {
    for (int i = 0; i < seconds * 2; ++i) {
      if (Near(PixelOf(id, x, y, name), r, g, b))
        return true;
      std::this_thread::sleep_for(milliseconds(500));
    }
    return false;
  }
  // The ids of the visible windows of process `pid` (toplevels and their
  // native children).
  std::vector<std::string> VisibleWindows(pid_t pid) {
    const std::string out = suite_test::XDoTool(
        {"search", "--onlyvisible", "--pid", std::to_string(pid)});
    std::vector<std::string> ids;
    std::istringstream in(out);
    std::string id;
    while (std::getline(in, id)) {
      if (!id.empty())
        ids.push_back(id);
    }
    return ids;
  }
  // A visible window of `pid` of `w` × `h` not among `before`, once one
  // shows within `timeout`; "" otherwise.
  std::string WaitForNewWindow(pid_t pid,
                               const std::vector<std::string>& before,
                               int w,
                               int h,
                               milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
      for (const std::string& id : VisibleWindows(pid)) {
        if (std::find(before.begin(), before.end(), id) != before.end())
          continue;
        int x = 0, y = 0, ww = 0, hh = 0;
        if (suite_test::WindowGeometry(id, &x, &y, &ww, &hh) && ww == w &&
            hh == h) {
          return id;
        }
      }
      std::this_thread::sleep_for(milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    return "";
  }
  // Whether window `id` is no longer visible within `timeout`.
  bool WaitForWindowHidden(pid_t pid,
                           const std::string& id,
                           milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
      const std::vector<std::string> ids = VisibleWindows(pid);
      if (std::find(ids.begin(), ids.end(), id) == ids.end())
        return true;
      std::this_thread::sleep_for(milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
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
    CloseNoticeDialog();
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
    CloseNoticeDialog();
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
    CloseNoticeDialog();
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
  // Its OK button, at the box's lower right corner (the notice dialog's
  // page may keep the keyboard).
  int bx = 0, by = 0, bw = 0, bh = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(box, &bx, &by, &bw, &bh));
  suite_test::ClickInWindow(box, bw - 61, bh - 32);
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

TEST_F(LauncherWindowTest, MainWindowShowsItsPicturesAndOpensItsDialogs) {
  ASSERT_TRUE(display_.Start());
  Prepare();
  Launcher launcher(dir_.path(), {});
  const std::string id = suite_test::WaitForWindow("Veldra3");
  ASSERT_FALSE(id.empty()) << Log();

  // The notice dialog is open over the main window at start, centred on
  // it, its page drawn: the notice board's bar or, on a UTF-8 system, the
  // code-page advice's.
  ASSERT_FALSE(suite_test::WaitForWindow("公告").empty()) << Log();
  const int notice_x = (1280 - 940) / 2, notice_y = (768 - 580) / 2;
  bool page = false;
  for (int i = 0; i < 40 && !page; ++i) {
    int wx = 0, wy = 0, w = 0, h = 0;
    suite_test::WindowGeometry(id, &wx, &wy, &w, &h);
    const fs::path png = kArtifacts / "notice_at_start.png";
    suite_test::Screenshot(png);
    // Down the bar's left part, so the window's frame does not matter.
    for (int y = notice_y + 10; y <= notice_y + 50 && !page; y += 8) {
      const long bar = suite_test::PixelAt(png, wx + notice_x + 100, wy + y);
      page = Near(bar, 0x3a, 0x2a, 0x14) || Near(bar, 0x20, 0x3a, 0x57);
    }
    if (!page)
      std::this_thread::sleep_for(milliseconds(500));
  }
  EXPECT_TRUE(page) << Log();
  // Its page's close button ("CloseWnd") hides it.
  CloseNoticeDialog();
  EXPECT_TRUE(launcher.Running());

  // The background picture from imageHost: its gradient at the left edge,
  // unlike the built-in background beneath it.
  const double t = 300.0 / 767.0;
  EXPECT_TRUE(WaitForPixel(
      id, 60, 300, static_cast<int>(0x27 + (0x0b - 0x27) * t),
      static_cast<int>(0x40 + (0x14 - 0x40) * t),
      static_cast<int>(0x6b + (0x24 - 0x6b) * t), "main_background"))
      << Log();
  // The notice strip's page from officialHost: its "more" button.
  EXPECT_TRUE(WaitForPixel(id, 95 + 850 - 18 - 60, 560 + 44 + 22, 0xd9, 0xa3,
                           0x3a, "main_notice_strip"))
      << Log();

  // The age tip runs modally: while it is open the main window takes no
  // clicks (the famous players' dialog does not open); Alt+F4 ends it.
  const std::vector<std::string> before = VisibleWindows(launcher.pid());
  suite_test::ClickInWindow(id, kAgeTipX, kAgeTipY);
  const std::string age_tip =
      WaitForNewWindow(launcher.pid(), before, 798, 591, milliseconds(15000));
  ASSERT_FALSE(age_tip.empty()) << Log();
  Shot("age_tip_open");
  suite_test::ClickInWindow(id, kFamousX, kFamousY);
  EXPECT_TRUE(suite_test::WaitForWindow("Veldra名人", 2000).empty());
  ASSERT_TRUE(RequestClose(age_tip));
  EXPECT_TRUE(
      WaitForWindowHidden(launcher.pid(), age_tip, milliseconds(10000)));
  Shot("age_tip_closed");
  EXPECT_FALSE(suite_test::WindowExists("Veldra名人"));

  // The famous players' dialog opens once the main window is enabled
  // again, modally, and its page's close button ends it.
  suite_test::ClickInWindow(id, kFamousX, kFamousY);
  const std::string famous = suite_test::WaitForWindow("Veldra名人");
  ASSERT_FALSE(famous.empty()) << Log();
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(famous, &x, &y, &w, &h));
  EXPECT_EQ(1125, w);
  EXPECT_EQ(670, h);
  // The age tip does not open over it.
  const std::vector<std::string> with_famous = VisibleWindows(launcher.pid());
  suite_test::ClickInWindow(id, kAgeTipX, kAgeTipY);
  EXPECT_TRUE(WaitForNewWindow(launcher.pid(), with_famous, 798, 591,
                               milliseconds(2000))
                  .empty());
  // Its page draws, and the page's close button ("CloseWnd") ends it.
  EXPECT_TRUE(WaitForPixel(famous, 12, 400, 0x1d, 0x1a, 0x24, "famous_open"))
      << Log();
  bool gone = false;
  for (int i = 0; i < 30 && !gone; ++i) {
    suite_test::ClickInWindow(famous, kFamousCloseX, kFamousCloseY);
    gone = suite_test::WaitForWindowGone("Veldra名人", 1000);
  }
  EXPECT_TRUE(gone) << Log();
  Shot("famous_closed");
  EXPECT_TRUE(launcher.Running());

  // A request to end (as at logout) while a modal dialog is open ends the
  // dialog and the launcher.
  const std::vector<std::string> again = VisibleWindows(launcher.pid());
  suite_test::ClickInWindow(id, kAgeTipX, kAgeTipY);
  ASSERT_FALSE(
      WaitForNewWindow(launcher.pid(), again, 798, 591, milliseconds(15000))
          .empty())
      << Log();
  EXPECT_EQ(0, launcher.Terminate()) << Log();
}

// Without a display the launcher says so and ends with 0.
TEST_F(LauncherWindowTest, WithoutADisplayEndsAtOnce) {
  Prepare();
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Launcher launcher(dir_.path(), {});
  EXPECT_EQ(0, launcher.Wait(milliseconds(30000))) << Log();
  EXPECT_NE(Log().find("no display"), std::string::npos) << Log();
}

}  // namespace
