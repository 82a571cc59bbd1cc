// The whole road under Xvfb, as a player takes it: a release packaged by
// scripts/package from this build and a settings.ini whose private
// certificate authority lies beside it, its qvdl_mini.exe run; in setup's
// window the agreement is opened (its online text comes from the release's
// agreement host) and accepted, and the install button pressed (xdotool);
// setup reports to the release's statistics host, installs and starts the
// launcher, which downloads and unpacks the demo game from a local HTTPS
// server through the shipped authority and starts it. Screenshots of every
// window state go to <build>/tests/artifacts/release_road.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/demo_content.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using suite_test::ReadFileOrEmpty;
using suite_test::WriteFileOrDie;

const fs::path kBuildDir = fs::path(SUITE_BIN_DIR).parent_path();
const fs::path kPackage = fs::path(SUITE_SOURCE_DIR) / "scripts" / "package";

// The pid of a running program of the folder `dir` (the launcher or a
// worker), or empty.
std::string ProgramOf(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
    if (!ec && exe.string().rfind(dir.string() + "/", 0) == 0)
      return pid;
  }
  return std::string();
}

// Whether a line of the server's request log contains `part`.
bool Requested(const suite_test::TestServer& server, const std::string& part) {
  for (const std::string& line : server.Requests()) {
    if (line.find(part) != std::string::npos)
      return true;
  }
  return false;
}

// setup's usage events received so far, as "msg detail".
std::vector<std::string> SetupEvents(const suite_test::TestServer& server) {
  std::vector<std::string> events;
  for (const auto& post : server.Posts()) {
    auto record = nlohmann::json::parse(post.body, nullptr, false);
    if (record.is_object() && record.value("op_code", "") == "setup") {
      std::string event = record.value("msg", "?");
      std::string detail = record.value("detail", "");
      events.push_back(detail.empty() ? event : event + " " + detail);
    }
  }
  return events;
}

// The library search paths (RUNPATH and RPATH) of every ELF file in `dir`,
// by file name, as readelf -d tells them.
std::vector<std::string> SearchPathsOfPrograms(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file() || ReadFileOrEmpty(entry.path())
                                            .rfind("\x7f"
                                                   "ELF",
                                                   0) != 0) {
      continue;
    }
    const fs::path dynamic = dir / (entry.path().filename().string() + ".d");
    suite_test::ProgramOptions options;
    options.stdout_file = dynamic;
    suite_test::ChildProgram readelf({"readelf", "-d", entry.path().string()},
                                     options);
    EXPECT_EQ(readelf.WaitForExit(60s), 0) << entry.path();
    const std::string table = ReadFileOrEmpty(dynamic);
    fs::remove(dynamic);
    size_t at = 0;
    while ((at = table.find("path: [", at)) != std::string::npos) {
      at += 7;
      found.push_back(entry.path().filename().string() + " " +
                      table.substr(at, table.find(']', at) - at));
    }
  }
  return found;
}

class ReleaseRoadTest : public testing::Test {
 protected:
  // Keeps a screenshot of `window` once it is painted, as `png`.
  void Shot(const std::string& window, const fs::path& png) {
    EXPECT_TRUE(suite_test::ScreenshotOfPaintedWindow(window, png))
        << png << " shows one colour";
  }

  // The next screenshot's file, named for the state it shows.
  fs::path NextShot(const std::string& name) {
    return artifacts_ / (std::to_string(++shots_) + "-" + name + ".png");
  }

  fs::path artifacts_ = suite_test::ArtifactDir("release_road");
  int shots_ = 0;
};

TEST_F(ReleaseRoadTest, BootstrapSetupLauncherGame) {
  if (!fs::exists(fs::path(SUITE_BIN_DIR) / "setup.exe"))
    GTEST_SKIP() << "setup.exe is not part of this build";
  suite_test::XDisplay display;
  ASSERT_TRUE(display.Start(1280, 800));

  // The game on a local HTTPS server; a release whose settings point there.
  suite_test::TestServer server;
  ASSERT_TRUE(server.Start());
  suite_test::DemoContentOptions options;
  options.host = server.host();
  suite_test::DemoContent content;
  std::string error;
  ASSERT_TRUE(
      suite_test::WriteDemoContent(server.root(), options, &content, &error))
      << error;
  server.AddFile("qv_eula2024-7.html",
                 "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                 "</head><body style=\"background:#fffbe0\">"
                 "<h3>AGREEMENT 2024-7</h3></body></html>");
  // The operator's private authority beside the settings, named relative
  // to them: the release carries it.
  suite_test::ScopedTempDir dir;
  fs::copy_file(suite_test::GetLocalCa().ca_file, dir.path() / "ca.pem");
  WriteFileOrDie(dir.path() / "settings.ini",
                 "[common]\nca_file=ca.pem\n" +
                     suite_test::DemoServerSettings(server.host()) +
                     "[setup]\neulaHost=" + server.host() + "\n");
  ASSERT_EQ(suite_test::RunProgram(
                {"bash", kPackage.string(), "--build", kBuildDir.string(),
                 "--settings", (dir.path() / "settings.ini").string(), "--out",
                 (dir.path() / "release").string()},
                120),
            0);

  // Every program of the release looks for libraries in its own folder
  // only, never in the build's.
  const fs::path unpacked = dir.path() / "unpacked";
  fs::create_directories(unpacked);
  ASSERT_EQ(suite_test::RunProgram(
                {"7zz", "x", "-bso0", "-o" + unpacked.string(),
                 (dir.path() / "release" / "corvell-qv.7z").string()}),
            0);
  ASSERT_EQ(
      suite_test::RunProgram({"gcab", "-x", "-C", unpacked.string(),
                              (dir.path() / "release" / "SETUP.EX_").string()}),
      0);
  fs::copy_file(dir.path() / "release" / "qvdl_mini.exe",
                unpacked / "qvdl_mini.exe");
  ASSERT_TRUE(fs::exists(unpacked / "QVFetra.exe"));
  ASSERT_TRUE(fs::exists(unpacked / "setup.exe"));
  for (const std::string& path : SearchPathsOfPrograms(unpacked))
    EXPECT_EQ(path.substr(path.find(' ') + 1), "$ORIGIN") << path;

  // A home of the player's own. setup installs only on a drive with 70 GiB
  // free: the local application data lies on a tmpfs of exactly that size
  // (it takes no memory for room left unused; mounting needs root).
  const fs::path home = dir.path() / "home";
  const fs::path data = home / ".local/share";
  suite_test::UseOwnHome(home);
  fs::create_directories(data);
  fs::create_directories(dir.path() / "tmp");
  if (mount("tmpfs", data.c_str(), "tmpfs", 0, "size=75161927680") != 0)
    GTEST_SKIP() << "installing needs a drive with 70 GiB free (a tmpfs "
                    "mount, which needs root; CI runs as root)";
  struct Unmount {
    fs::path path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{data};
  setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
  const fs::path install = data / "Corvell/qv";

  suite_test::ChildProgram bootstrap(
      {(dir.path() / "release" / "qvdl_mini.exe").string()});
  ASSERT_TRUE(bootstrap.started());

  // setup's window: tick the agreement, press install.
  const std::string window = suite_test::WaitForWindow("安装", 60s);
  ASSERT_FALSE(window.empty());
  Shot(window, NextShot("setup"));
  // The dialog's face starts at (4, 4): the agreement link on the footer
  // (from 443), the install button centred 300 below the top.
  suite_test::ClickInWindow(window, 150, 468);
  const std::string agreement = suite_test::WaitForWindow("用户协议", 60s);
  ASSERT_FALSE(agreement.empty());
  // The agreement's frame asks the release's agreement host for its page
  // (setup read the release's settings, and the web view trusts its
  // authority).
  EXPECT_TRUE(suite_test::WaitUntil(
      [&] { return Requested(server, "/qv_eula2024-7.html"); }, 30s))
      << "the agreement never reached its host; requests: "
      << testing::PrintToString(server.Requests());
  // Its frame shows the page (its background, below the text, in the
  // 640 × 520 dialog).
  const fs::path agreement_png = NextShot("setup-agreement");
  EXPECT_TRUE(suite_test::ScreenshotWithPixel(agreement, 320, 250, 0xfffbe0,
                                              agreement_png));
  Shot(agreement, agreement_png);
  // Its accept button, in the 640 × 520 dialog.
  suite_test::ClickInWindow(agreement, 512, 500);
  ASSERT_TRUE(suite_test::WaitForWindowGone("用户协议", 30s));
  Shot(window, NextShot("setup-agreement-ticked"));
  // setup may be done and gone within moments: no picture of it now.
  suite_test::ClickInWindow(window, 369, 336);

  // setup ends after starting the launcher; its code is the bootstrap's.
  EXPECT_EQ(bootstrap.WaitForExit(120s), 0);
  EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
  EXPECT_TRUE(fs::exists(install / "launcher.exe"));
  EXPECT_TRUE(fs::exists(install / "settings.ini"));
  EXPECT_TRUE(fs::exists(install / "ca.pem"));
  // setup's events reached the release's statistics host, in order, before
  // setup ended.
  std::vector<std::string> events = SetupEvents(server);
  std::erase_if(events, [](const std::string& event) {
    return event != "start" && event.rfind("progress", 0) != 0;
  });
  EXPECT_EQ(events,
            (std::vector<std::string>{"start", "progress 0", "progress 100"}));

  // The launcher's window, then the game (the launcher is gone then, so the
  // road's end has no window to keep a picture of).
  const std::string launcher_window = suite_test::WaitForWindow("Veldra3", 60s);
  ASSERT_FALSE(launcher_window.empty());
  Shot(launcher_window, NextShot("launcher"));
  const fs::path marker = install / "qv3" / suite_test::kDemoMarkerFile;
  ASSERT_TRUE(suite_test::WaitUntil(
      [&] { return fs::exists(marker) && ProgramOf(install).empty(); }, 180s));
  EXPECT_EQ(ReadFileOrEmpty(marker), "launched\n");
  EXPECT_EQ(ReadFileOrEmpty(install / "state.data"), "Finish");
  EXPECT_FALSE(fs::exists(install / "temp_download"));
  EXPECT_EQ(suite_test::DemoUpdateIni("1.0.0", content.update_list_url),
            ReadFileOrEmpty(install / "qv3/update.ini"));
}

}  // namespace
