// launcher.exe's main window as the player uses it, on a private X server:
// the start button clicked in state 1 runs the install road to the game,
// in state 2 the patches; the close question answered both ways; a
// failure's message box; the window's size per screen and scale factor;
// the notice strip and the dialogs, with the web pages served by the local
// server.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/launcher_window/launcher_window_fixture.h"

namespace launcher_window_test {
namespace {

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
  // The empty bar's track, unlike the background below it.
  const long empty_bar = PixelOf(id, kBarQuarterX, kBarY, "bar_idle");
  ASSERT_NE(empty_bar, PixelOf(id, kBarQuarterX, kBarY + 6, "bar_idle"));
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
  // Back in state 1 with the window open, the bar empty: nothing is under
  // way.
  EXPECT_TRUE(launcher.Running());
  EXPECT_TRUE(suite_test::WindowExists("Veldra3"));
  EXPECT_TRUE(suite_test::WaitUntil(
      [&] {
        return PixelOf(id, kBarQuarterX, kBarY, "failure_bar") == empty_bar;
      },
      std::chrono::seconds(10)))
      << Log();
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

// Without a display the launcher says so and ends with 0.
TEST_F(LauncherWindowTest, WithoutADisplayEndsAtOnce) {
  Prepare();
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Launcher launcher(dir_.path(), {});
  EXPECT_EQ(0, launcher.Wait(milliseconds(30000))) << Log();
  EXPECT_NE(Log().find("no display"), std::string::npos) << Log();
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

}  // namespace
}  // namespace launcher_window_test
