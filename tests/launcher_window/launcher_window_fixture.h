// The fixture of the launcher window tests: launcher.exe's main window as
// the player uses it, on a private X server, with the demo content served
// on loopback. Screenshots of every state reached are kept under
// build/tests/artifacts/launcher_window/.

#ifndef TESTS_LAUNCHER_WINDOW_LAUNCHER_WINDOW_FIXTURE_H_
#define TESTS_LAUNCHER_WINDOW_LAUNCHER_WINDOW_FIXTURE_H_

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/demo_content.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace launcher_window_test {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using suite_test::ReadFileOrEmpty;

inline const fs::path kArtifacts =
    fs::path(SUITE_TEST_DIR) / "artifacts" / "launcher_window";

// Places in the main window at scale 100 (window coordinates).
inline constexpr int kStartX = 975 + 100, kStartY = 630 + 23;
inline constexpr int kCloseX = 1040 + 110 + 4 + 26 + 4 + 13, kCloseY = 48 + 16;
inline constexpr int kDetailX = 1155 + 18 + 6 + 9, kDetailY = 685 + 9;
inline constexpr int kFamousX = 1040 + 55, kFamousY = 48 + 16;
inline constexpr int kAgeTipX = 1140 + 25, kAgeTipY = 550 + 32;
// A pixel of the progress bar a quarter of the way along: the bar fills it
// once past 25 %.
inline constexpr int kBarQuarterX = 78 + 1126 / 4, kBarY = 693 + 20 + 3;
// The close button of the notice board's page (and of the code-page
// advice), in the notice dialog.
inline constexpr int kNoticeCloseX = 940 - 31, kNoticeCloseY = 26;
// A pixel of that button's face beside its glyph.
inline constexpr int kNoticeCloseProbeX = 898, kNoticeCloseProbeY = 28;
// The close button of the famous players' page, in its dialog, and a pixel
// of its face.
inline constexpr int kFamousCloseX = 1125 - 31, kFamousCloseY = 28;
inline constexpr int kFamousCloseProbeX = 1082, kFamousCloseProbeY = 30;

// Whether `colour` (0xRRGGBB) is within `tolerance` of `r`, `g`, `b` in
// every channel.
inline bool Near(long colour, int r, int g, int b, int tolerance = 12) {
  if (colour < 0)
    return false;
  return std::abs(static_cast<int>((colour >> 16) & 0xff) - r) <= tolerance &&
         std::abs(static_cast<int>((colour >> 8) & 0xff) - g) <= tolerance &&
         std::abs(static_cast<int>(colour & 0xff) - b) <= tolerance;
}

// Asks the window `id` to close the way a window manager does for Alt+F4:
// a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind.
bool RequestClose(const std::string& id);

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
  std::string Log() const {
    return ReadFileOrEmpty(dir_.path() / "launcher.log");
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

}  // namespace launcher_window_test

#endif  // TESTS_LAUNCHER_WINDOW_LAUNCHER_WINDOW_FIXTURE_H_
