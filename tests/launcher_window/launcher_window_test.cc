// launcher.exe's main window as the player uses it, on a private X server:
// the start button clicked in state 1 runs the install road to the game,
// in state 2 the patches; the close question answered both ways; a
// failure's message box; the window's size per screen and scale factor;
// the notice strip and the dialogs, with the web pages served by the local
// server.
// Screenshots of every state reached are kept under
// build/tests/artifacts/launcher_window/.

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/demo_content.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

// Last: its macros would clash with the names above.
#include <X11/Xlib.h>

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
// A pixel of that button's face beside its glyph.
constexpr int kNoticeCloseProbeX = 898, kNoticeCloseProbeY = 28;
// The close button of the famous players' page, in its dialog, and a pixel
// of its face.
constexpr int kFamousCloseX = 1125 - 31, kFamousCloseY = 28;
constexpr int kFamousCloseProbeX = 1082, kFamousCloseProbeY = 30;

// The famous players' page, where the maker's host serves it.
constexpr char kFamousPageFile[] = "h5/qv3/mb/hof/qv3/index/index.html";
// A famous players' page whose head holds a script the server never sends:
// it commits and never paints.
constexpr char kHeadScriptHeldPage[] =
    "<!doctype html><html><head><script src='/never.js'></script></head>"
    "<body style='background:#08f'>famous</body></html>";
// The server accepts requests for these and never answers them.
constexpr char kNeverAnsweredRules[] =
    R"({"/never": {"hold": true}, "/never.js": {"hold": true}})";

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

// A running launcher.exe with its output in launcher.log beside it.
class Launcher {
 public:
  Launcher(const fs::path& dir, std::vector<std::string> args)
      : program_(Argv(dir, std::move(args)),
                 {.stdout_file = dir / "launcher.log",
                  .stderr_file = dir / "launcher.log",
                  .append = true}) {}
  // The exit code once ended within `timeout`, else -1.
  int Wait(milliseconds timeout) {
    return program_.WaitForExit(timeout).value_or(-1);
  }
  bool Running() { return !program_.HasEnded(); }
  pid_t pid() const { return program_.pid(); }
  // A request to end; the exit code.
  int Terminate() {
    program_.Signal(SIGTERM);
    return Wait(milliseconds(30000));
  }

 private:
  static std::vector<std::string> Argv(const fs::path& dir,
                                       std::vector<std::string> args) {
    args.insert(args.begin(), (dir / "launcher.exe").string());
    return args;
  }

  suite_test::ChildProgram program_;
};

class LauncherWindowTest : public testing::Test {
 protected:
  // A launcher folder with the demo content served on loopback.
  void Prepare(const suite_test::DemoContentOptions& options = {}) {
    ASSERT_TRUE(server_.Start());
    const std::string host = server_.host();
    std::string error;
    ASSERT_TRUE(suite_test::SetUpDemoWorld(server_, dir_.path(), options,
                                           "[launcher]\nofficialHost=" + host +
                                               "\nmakerHost=" + host +
                                               "\nimageHost=" + host + "\n",
                                           &content_, &error))
        << error;
    // The web pages and pictures of the main window and its dialogs.
    ASSERT_EQ(0,
              suite_test::RunProgram({"/bin/bash",
                                      std::string(SUITE_SOURCE_DIR) +
                                          "/tests/support/demo_web/publish.sh",
                                      server_.root().string()}));
    suite_test::UseOwnHome(dir_.path() / "home");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
  }
  // The notice dialog opens over the main window at start; the player
  // closes it with its page's close button once the page shows it (the
  // code-page advice or the notice, whichever the board holds).
  void CloseNoticeDialog() {
    const std::string notice = suite_test::WaitForWindow("公告");
    ASSERT_FALSE(notice.empty()) << Log();
    ASSERT_TRUE(CloseByPage(notice, "公告", kNoticeCloseX, kNoticeCloseY,
                            kNoticeCloseProbeX, kNoticeCloseProbeY,
                            {0xb98b3e, 0x5b7ea6}))
        << Log();
  }
  // Clicks x, y in window `id` once, when the page there has painted its
  // close button (the pixel at probe_x, probe_y shows one of `colours`,
  // 0xRRGGBB), and waits for the window titled `title` to go: the one
  // click has to count. Whether it went.
  bool CloseByPage(const std::string& id,
                   const std::string& title,
                   int x,
                   int y,
                   int probe_x,
                   int probe_y,
                   const std::vector<long>& colours) {
    const bool painted = suite_test::WaitUntil(
        [&] {
          const long seen = PixelOf(id, probe_x, probe_y, title + "_page");
          return std::any_of(colours.begin(), colours.end(), [&](long c) {
            return Near(seen, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
          });
        },
        milliseconds(60000));
    if (!painted) {
      ADD_FAILURE() << title << ": the page's close button never showed";
      return false;
    }
    suite_test::ClickInWindow(id, x, y);
    return suite_test::WaitForWindowGone(title, milliseconds(30000));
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
                    int seconds = 60) {
    return suite_test::WaitUntil(
        [&] { return Near(PixelOf(id, x, y, name), r, g, b); },
        std::chrono::seconds(seconds));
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
    std::string found;
    suite_test::WaitUntil(
        [&] {
          for (const std::string& id : VisibleWindows(pid)) {
            if (std::find(before.begin(), before.end(), id) != before.end())
              continue;
            int x = 0, y = 0, ww = 0, hh = 0;
            if (suite_test::WindowGeometry(id, &x, &y, &ww, &hh) && ww == w &&
                hh == h) {
              found = id;
            }
          }
          return !found.empty();
        },
        timeout);
    return found;
  }
  // Whether window `id` is no longer visible within `timeout`.
  bool WaitForWindowHidden(pid_t pid,
                           const std::string& id,
                           milliseconds timeout) {
    return suite_test::WaitUntil(
        [&] {
          const std::vector<std::string> ids = VisibleWindows(pid);
          return std::find(ids.begin(), ids.end(), id) == ids.end();
        },
        timeout);
  }
  // The server holds its answers for the game package until the rules
  // change, so a download runs for as long as the test needs.
  void HoldThePackage() {
    server_.SetRules("{\"/" + content_.package_path + "\": {\"hold\": true}}");
  }
  // Whether the package was asked for (the download is under way).
  bool WaitForThePackageRequest() {
    const std::string wanted = " /" + content_.package_path + " ";
    return suite_test::WaitUntil(
        [&] {
          for (const std::string& line : server_.Requests()) {
            if (line.find(wanted) != std::string::npos)
              return true;
          }
          return false;
        },
        std::chrono::seconds(90));
  }
  // Presses the start button of window "Veldra3" until `done` holds (a
  // press is repeated, the pointer coming from outside the window, only when
  // nothing came of it within 10 s); whether it held within 90 s.
  bool PressStartUntil(const std::function<bool()>& done) {
    const std::string id = suite_test::WaitForWindow("Veldra3");
    return suite_test::WaitUntil(
        [&] {
          suite_test::MoveInWindow(id, -20, -20);
          suite_test::ClickInWindow(id, kStartX, kStartY);
          return suite_test::WaitUntil(done, std::chrono::seconds(10));
        },
        std::chrono::seconds(90));
  }
  // The usage events of failed downloads received so far whose text names
  // `host`.
  size_t FailuresNaming(const std::string& host) const {
    size_t count = 0;
    for (const suite_test::TestServer::Post& post : server_.Posts()) {
      if (post.body.find("\"finish_failed\"") != std::string::npos &&
          post.body.find(host) != std::string::npos) {
        ++count;
      }
    }
    return count;
  }
  fs::path Marker() const {
    return dir_.path() / "qv3" / suite_test::kDemoMarkerFile;
  }
  std::string Log() const {
    return ReadFileOrEmpty(dir_.path() / "launcher.log");
  }
  // How often `text` stands in the log.
  size_t CountInLog(const std::string& text) const {
    const std::string log = Log();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos;
         at = log.find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  // A screenshot of the screen with window `id` painted, kept as `name`.
  void Shot(const std::string& id, const std::string& name) {
    const fs::path png = kArtifacts / (name + ".png");
    EXPECT_TRUE(suite_test::ScreenshotOfPaintedWindow(id, png)) << name;
    EXPECT_GT(suite_test::ColourCount(png), 1) << name;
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
    Shot(id, "state1_idle");
    EXPECT_TRUE(launcher.Running());
    CloseNoticeDialog();
    // Downloading (held while the picture is taken): the detail panel
    // shows; the road ends in the game. The click right after the board
    // closed comes as one motion and press, as from a fast hand.
    HoldThePackage();
    suite_test::MoveAndClickInWindow(id, kStartX, kStartY);
    ASSERT_TRUE(WaitForThePackageRequest()) << Log();
    Shot(id, "state1_downloading");
    server_.SetRules("{}");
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
    Shot(id, "state2_idle");
    CloseNoticeDialog();
    suite_test::MoveAndClickInWindow(id, kStartX, kStartY);
    Shot(id, "state2_patching");
    EXPECT_EQ(0, launcher.Wait(milliseconds(90000))) << Log();
  }
  EXPECT_EQ("launched\n", ReadFileOrEmpty(Marker()));
  EXPECT_EQ("version 1.0.2\n",
            ReadFileOrEmpty(dir_.path() / "qv3" / suite_test::kDemoNotesFile));
}

TEST_F(LauncherWindowTest, AutoStartDownloadRunsBeforeTheWindowShows) {
  ASSERT_TRUE(display_.Start());
  Prepare();
  HoldThePackage();
  Launcher launcher(dir_.path(), {"--auto_start_download"});
  const std::string id = suite_test::WaitForWindow("Veldra3");
  ASSERT_FALSE(id.empty()) << Log();
  // The download worker is already at work when the window is first seen.
  EXPECT_NE(std::string::npos, Log().find("install state 1"));
  // The detail panel toggles with its button while the download runs.
  ASSERT_TRUE(WaitForThePackageRequest()) << Log();
  suite_test::ClickInWindow(id, kDetailX, kDetailY);
  Shot(id, "auto_start_detail_hidden");
  server_.SetRules("{}");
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
    // The download runs while the question is asked.
    HoldThePackage();
    suite_test::ClickInWindow(id, kStartX, kStartY);
    ASSERT_TRUE(WaitForThePackageRequest()) << Log();
    suite_test::ClickInWindow(id, kCloseX, kCloseY);
    const std::string box = suite_test::WaitForWindow("提示");
    ASSERT_FALSE(box.empty()) << Log();
    Shot(box, "close_question");
    suite_test::PressKey(box, "Escape");
    ASSERT_TRUE(suite_test::WaitForWindowGone("提示")) << Log();
    // Cancel: the window stays and the download runs on to the game.
    EXPECT_TRUE(launcher.Running());
    EXPECT_TRUE(suite_test::WindowExists("Veldra3"));
    server_.SetRules("{}");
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
    Shot(box, "close_question_idle");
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
  // The notice dialog is closed first, so the box is the only window over
  // the main window.
  Launcher launcher(dir_.path(), {});
  const std::string id = suite_test::WaitForWindow("Veldra3");
  ASSERT_FALSE(id.empty()) << Log();
  CloseNoticeDialog();
  suite_test::ClickInWindow(id, kStartX, kStartY);
  const std::string box =
      suite_test::WaitForWindow("提示", std::chrono::seconds(90));
  ASSERT_FALSE(box.empty()) << Log();
  Shot(box, "failure_message_box");
  // Its OK button, at the box's lower right corner.
  int bx = 0, by = 0, bw = 0, bh = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(box, &bx, &by, &bw, &bh));
  suite_test::ClickInWindow(box, bw - 61, bh - 32);
  EXPECT_TRUE(suite_test::WaitForWindowGone("提示")) << Log();
  // Back in state 1 with the window open.
  EXPECT_TRUE(launcher.Running());
  EXPECT_TRUE(suite_test::WindowExists("Veldra3"));
  Shot(id, "failure_state1_again");
  // The start button is usable again: it runs the road once more, to the
  // same box.
  suite_test::ClickInWindow(id, kStartX, kStartY);
  const std::string again =
      suite_test::WaitForWindow("提示", std::chrono::seconds(90));
  ASSERT_FALSE(again.empty()) << Log();
  suite_test::PressKey(again, "Return");
  EXPECT_TRUE(suite_test::WaitForWindowGone("提示")) << Log();
  EXPECT_EQ(0, launcher.Terminate());
  EXPECT_FALSE(fs::exists(Marker()));
}

// A list host that cannot be reached or is not trusted, on the install road
// (right after setup's hand-over) and on the patch road: the failure is
// said as a failed download (its usage event carries the text naming the
// host) within the fetch limits, and the start button tries again.
TEST_F(LauncherWindowTest, UnfetchableListIsSaidAndTheStartButtonTriesAgain) {
  ASSERT_TRUE(display_.Start());
  suite_test::TestServer untrusted(
      suite_test::TestServer::Scheme::kHttpsUntrusted);
  ASSERT_TRUE(untrusted.Start());
  Prepare();
  const struct {
    const char* name;
    bool patch_road;
    std::string host;
  } kCases[] = {
      {"install_unreachable", false, "127.0.0.1:1"},
      {"install_untrusted", false, untrusted.host()},
      {"patch_unreachable", true, "127.0.0.1:1"},
      {"patch_untrusted", true, untrusted.host()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const char* key = c.patch_road ? "patchHost" : "miniVersionHost";
    ASSERT_TRUE(suite_test::ChangeDemoSetting(dir_.path(), "miniVersionHost",
                                              server_.host()));
    ASSERT_TRUE(suite_test::ChangeDemoSetting(dir_.path(), "patchHost",
                                              server_.host()));
    ASSERT_TRUE(suite_test::ChangeDemoSetting(dir_.path(), key, c.host));
    if (c.patch_road)
      suite_test::InstallDemoGame(dir_.path(), content_);
    const size_t before = FailuresNaming(c.host);
    Launcher launcher(dir_.path(), {c.patch_road ? "--open_patch_module"
                                                 : "--auto_start_download"});
    const std::string id = suite_test::WaitForWindow("Veldra3");
    ASSERT_FALSE(id.empty()) << Log();
    CloseNoticeDialog();
    if (c.patch_road) {
      ASSERT_TRUE(PressStartUntil([&] {
        return FailuresNaming(c.host) > before;
      })) << Log();
    }
    ASSERT_TRUE(suite_test::WaitUntil(
        [&] { return FailuresNaming(c.host) >= before + 1; },
        std::chrono::seconds(60)))
        << Log();
    Shot(id, std::string("list_failed_") + c.name);
    EXPECT_TRUE(PressStartUntil([&] {
      return FailuresNaming(c.host) >= before + 2;
    })) << Log();
    EXPECT_EQ(0, launcher.Terminate());
  }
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
    // The window takes its size for the scale once mapped.
    int x = 0, y = 0, w = 0, h = 0;
    suite_test::WaitUntil(
        [&] {
          return suite_test::WindowGeometry(id, &x, &y, &w, &h) &&
                 w == c.window_w && h == c.window_h;
        },
        std::chrono::seconds(30));
    EXPECT_EQ(c.window_w, w);
    EXPECT_EQ(c.window_h, h);
    // Centred on the screen.
    EXPECT_NEAR((c.screen_w - c.window_w) / 2, x, 2);
    EXPECT_NEAR((c.screen_h - c.window_h) / 2, y, 2);
    Shot(id, "dpi_" + name);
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
  // it, its page drawn: the notice board (a brown bar over a cream board)
  // or, on a UTF-8 system, the code-page advice (a blue bar over a pale
  // board). The main window shows neither pale colour there.
  const std::string notice = suite_test::WaitForWindow("公告");
  ASSERT_FALSE(notice.empty()) << Log();
  int wx = 0, wy = 0, w = 0, h = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(id, &wx, &wy, &w, &h));
  int nx = 0, ny = 0, nw = 0, nh = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(notice, &nx, &ny, &nw, &nh));
  EXPECT_EQ(940, nw);
  EXPECT_EQ(580, nh);
  EXPECT_NEAR(wx + (1280 - 940) / 2, nx, 2);
  EXPECT_NEAR(wy + (768 - 580) / 2, ny, 2);
  const fs::path png = kArtifacts / "notice_at_start.png";
  EXPECT_TRUE(suite_test::WaitUntil(
      [&] {
        suite_test::Screenshot(png);
        const long board = suite_test::PixelAt(png, nx + nw - 36, ny + nh / 2);
        // Down the bar's middle, so the window's frame does not matter.
        for (int y = 10; y <= 50; y += 8) {
          const long bar = suite_test::PixelAt(png, nx + nw / 2, ny + y);
          if ((Near(bar, 0x3a, 0x2a, 0x14) && Near(board, 0xf7, 0xf1, 0xe3)) ||
              (Near(bar, 0x20, 0x3a, 0x57) && Near(board, 0xee, 0xf3, 0xf8))) {
            return true;
          }
        }
        return false;
      },
      std::chrono::seconds(60)))
      << Log();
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
  Shot(age_tip, "age_tip_open");
  suite_test::ClickInWindow(id, kFamousX, kFamousY);
  EXPECT_TRUE(
      suite_test::WaitForWindow("Veldra名人", milliseconds(2000)).empty());
  ASSERT_TRUE(RequestClose(age_tip));
  EXPECT_TRUE(
      WaitForWindowHidden(launcher.pid(), age_tip, milliseconds(10000)));
  Shot(id, "age_tip_closed");
  EXPECT_FALSE(suite_test::WindowShown("Veldra名人"));

  // The famous players' dialog opens once the main window is enabled
  // again, modally, and its page's close button ends it.
  suite_test::ClickInWindow(id, kFamousX, kFamousY);
  const std::string famous = suite_test::WaitForWindow("Veldra名人");
  ASSERT_FALSE(famous.empty()) << Log();
  int fx = 0, fy = 0, fw = 0, fh = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(famous, &fx, &fy, &fw, &fh));
  EXPECT_EQ(1125, fw);
  EXPECT_EQ(670, fh);
  // The age tip does not open over it.
  const std::vector<std::string> with_famous = VisibleWindows(launcher.pid());
  suite_test::ClickInWindow(id, kAgeTipX, kAgeTipY);
  EXPECT_TRUE(WaitForNewWindow(launcher.pid(), with_famous, 798, 591,
                               milliseconds(2000))
                  .empty());
  // Its page draws, and the page's close button ("CloseWnd") ends it.
  EXPECT_TRUE(WaitForPixel(famous, 12, 400, 0x1d, 0x1a, 0x24, "famous_open"))
      << Log();
  EXPECT_TRUE(CloseByPage(famous, "Veldra名人", kFamousCloseX, kFamousCloseY,
                          kFamousCloseProbeX, kFamousCloseProbeY, {0xc9a45a}))
      << Log();
  Shot(id, "famous_closed");
  EXPECT_TRUE(launcher.Running());

  // A request to end (as at logout) while a modal dialog is open ends the
  // dialog and the launcher.
  const std::vector<std::string> again = VisibleWindows(launcher.pid());
  suite_test::MoveAndClickInWindow(id, kAgeTipX, kAgeTipY);
  ASSERT_FALSE(
      WaitForNewWindow(launcher.pid(), again, 798, 591, milliseconds(15000))
          .empty())
      << Log();
  EXPECT_EQ(0, launcher.Terminate()) << Log();
}

// The famous players' dialog closes on Escape. A famous players' page that
// does not paint (its head script never comes, or it sends its frame to an
// address that never answers, by a refresh or a script) closes the dialog
// unseen within the web view's bound of 15 s, and so does a navigation
// after the first paint that never commits, with the address and the
// reason in the log; the main window then takes a click: the age tip
// opens, and Escape closes it.
TEST_F(LauncherWindowTest, FamousDialogClosesOnEscapeAndWithoutItsPage) {
  ASSERT_TRUE(display_.Start());
  Prepare();
  Launcher launcher(dir_.path(), {});
  const std::string id = suite_test::WaitForWindow("Veldra3");
  ASSERT_FALSE(id.empty()) << Log();
  CloseNoticeDialog();

  suite_test::ClickInWindow(id, kFamousX, kFamousY);
  const std::string famous = suite_test::WaitForWindow("Veldra名人");
  ASSERT_FALSE(famous.empty()) << Log();
  ASSERT_TRUE(
      WaitForPixel(famous, 12, 400, 0x1d, 0x1a, 0x24, "famous_before_escape"))
      << Log();
  suite_test::PressKey(famous, "Escape");
  ASSERT_TRUE(suite_test::WaitForWindowGone("Veldra名人")) << Log();
  EXPECT_TRUE(launcher.Running());

  server_.SetRules(kNeverAnsweredRules);
  const std::string famous_url =
      server_.base_url() + "/h5/qv3/mb/hof/qv3/index";
  const std::string never_url = server_.base_url() + "/never";
  const struct {
    const char* name;
    const char* page;
    // What the log says of the failed page.
    std::string logged;
    // Whether the dialog shows before it closes; none: it may (a page that
    // moves on may paint an empty frame first).
    std::optional<bool> shows;
  } kCases[] = {
      {"head_script_never_comes", kHeadScriptHeldPage,
       "the page " + famous_url + " did not load (no page painted within 15 s)",
       false},
      {"refresh_to_no_answer",
       "<!doctype html><html><head><meta http-equiv='refresh' "
       "content='0;url=/never'></head><body></body></html>",
       "the page " + never_url + " did not load (no page", std::nullopt},
      {"script_to_no_answer",
       "<!doctype html><html><head><script>location.replace('/never');"
       "</script></head><body></body></html>",
       "the page " + never_url + " did not load (no page", std::nullopt},
      {"navigation_after_paint_to_no_answer",
       "<!doctype html><html><body style='margin:0;background:#0a8'><script>"
       "setTimeout(function(){location.href='/never';},1000);</script>"
       "</body></html>",
       "the page " + never_url + " did not load (no page within 15 s)", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    server_.AddFile(kFamousPageFile, c.page);
    const size_t logged_before = CountInLog(c.logged);
    const auto start = std::chrono::steady_clock::now();
    suite_test::MoveAndClickInWindow(id, kFamousX, kFamousY);
    bool seen = false;
    ASSERT_TRUE(suite_test::WaitUntil(
        [&] {
          const bool shown = suite_test::WindowShown("Veldra名人");
          seen = seen || shown;
          return !shown && CountInLog(c.logged) > logged_before;
        },
        std::chrono::seconds(45)))
        << Log();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(35));
    if (c.shows) {
      EXPECT_EQ(*c.shows, seen);
    }
    EXPECT_EQ(1u, CountInLog(c.logged) - logged_before) << Log();
    const std::vector<std::string> before = VisibleWindows(launcher.pid());
    suite_test::MoveAndClickInWindow(id, kAgeTipX, kAgeTipY);
    const std::string age_tip =
        WaitForNewWindow(launcher.pid(), before, 798, 591, milliseconds(15000));
    ASSERT_FALSE(age_tip.empty()) << Log();
    Shot(age_tip, std::string("age_tip_after_") + c.name);
    suite_test::PressKey(age_tip, "Escape");
    ASSERT_TRUE(
        WaitForWindowHidden(launcher.pid(), age_tip, milliseconds(10000)))
        << Log();
  }
  server_.SetRules("{}");
  EXPECT_EQ(0, launcher.Terminate()) << Log();
}

// The main window closed (its close question answered 确定) while the
// famous players' page is still on its way: the launcher ends, and no
// dialog is left on screen. A request to end (as at logout) at that time
// ends it too.
TEST_F(LauncherWindowTest, ClosingWhileTheFamousPageLoadsEndsTheLauncher) {
  ASSERT_TRUE(display_.Start());
  Prepare();
  server_.SetRules(kNeverAnsweredRules);
  server_.AddFile(kFamousPageFile, kHeadScriptHeldPage);
  for (const bool by_close_question : {true, false}) {
    SCOPED_TRACE(by_close_question ? "close question" : "request to end");
    Launcher launcher(dir_.path(), {});
    const std::string id = suite_test::WaitForWindow("Veldra3");
    ASSERT_FALSE(id.empty()) << Log();
    CloseNoticeDialog();
    const size_t asked = server_.Requests().size();
    suite_test::MoveAndClickInWindow(id, kFamousX, kFamousY);
    ASSERT_TRUE(suite_test::WaitUntil(
        [&] {
          const std::vector<std::string> lines = server_.Requests();
          return std::any_of(lines.begin() + std::min(asked, lines.size()),
                             lines.end(), [](const std::string& line) {
                               return line.find(" /never.js") !=
                                      std::string::npos;
                             });
        },
        std::chrono::seconds(30)))
        << Log();
    if (!by_close_question) {
      EXPECT_EQ(0, launcher.Terminate()) << Log();
      EXPECT_FALSE(suite_test::WindowShown("Veldra名人"));
      continue;
    }
    ASSERT_TRUE(RequestClose(id));
    const std::string box = suite_test::WaitForWindow("提示");
    ASSERT_FALSE(box.empty()) << Log();
    Shot(box, "close_question_famous_page_loading");
    suite_test::PressKey(box, "Return");
    bool famous_seen = false;
    EXPECT_TRUE(suite_test::WaitUntil(
        [&] {
          famous_seen = famous_seen || suite_test::WindowShown("Veldra名人");
          return !launcher.Running();
        },
        std::chrono::seconds(20)))
        << Log();
    EXPECT_FALSE(famous_seen);
    EXPECT_EQ(0, launcher.Wait(milliseconds(1000))) << Log();
  }
  server_.SetRules("{}");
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
