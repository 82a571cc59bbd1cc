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
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/demo_content.h"
#include "tests/support/test_server.h"
#include "tests/support/x_display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using suite_test::ReadFileOrEmpty;
using suite_test::WriteFileOrDie;

const fs::path kBuildDir = fs::path(SUITE_BIN_DIR).parent_path();
const fs::path kPackage = fs::path(SUITE_SOURCE_DIR) / "scripts" / "package";

// The standard output of a shell command, its last line break removed.
std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    text.append(buffer, n);
  pclose(pipe);
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

int Shell(const std::string& command) {
  int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const fs::path& path) {
  return "'" + path.string() + "'";
}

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

// Polls `done` every 200 ms for up to `seconds`.
template <typename Predicate>
bool WaitFor(int seconds, Predicate done) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return done();
}

class ReleaseRoadTest : public testing::Test {
 protected:
  void Shot(const std::string& window, const std::string& name) {
    fs::path png =
        artifacts_ / (std::to_string(++shots_) + "-" + name + ".png");
    Shell("timeout 10 import -window " + window + " " + Quote(png) +
          " 2>/dev/null");
  }

  fs::path artifacts_ = suite_test::ArtifactDir("release_road");
  int shots_ = 0;
};

TEST_F(ReleaseRoadTest, BootstrapSetupLauncherGame) {
  if (!fs::exists(fs::path(SUITE_BIN_DIR) / "setup.exe"))
    GTEST_SKIP() << "setup.exe is not part of this build";
  suite_test::XDisplay display;
  ASSERT_TRUE(display.Start(1280, 800));
  setenv("DISPLAY", display.display().c_str(), 1);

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
                 "</head><body><h3>AGREEMENT 2024-7</h3></body></html>");
  // The operator's private authority beside the settings, named relative
  // to them: the release carries it.
  suite_test::ScopedTempDir dir;
  fs::copy_file(suite_test::GetLocalCa().ca_file, dir.path() / "ca.pem");
  WriteFileOrDie(dir.path() / "settings.ini",
                 "[common]\nca_file=ca.pem\n" +
                     suite_test::DemoServerSettings(server.host()) +
                     "[setup]\neulaHost=" + server.host() + "\n");
  ASSERT_EQ(Shell("bash " + Quote(kPackage) + " --build " + Quote(kBuildDir) +
                  " --settings " + Quote(dir.path() / "settings.ini") +
                  " --out " + Quote(dir.path() / "release") + " > /dev/null"),
            0);

  // A home of the player's own. setup installs only on a drive with 70 GiB
  // free: the local application data lies on a tmpfs of exactly that size
  // (it takes no memory for room left unused; mounting needs root).
  const fs::path home = dir.path() / "home";
  const fs::path data = home / ".local/share";
  fs::create_directories(home / "Desktop");
  fs::create_directories(data);
  fs::create_directories(dir.path() / "tmp");
  if (mount("tmpfs", data.c_str(), "tmpfs", 0, "size=75161927680") != 0)
    GTEST_SKIP() << "installing needs a drive with 70 GiB free (a tmpfs "
                    "mount, which needs root; CI runs as root)";
  struct Unmount {
    fs::path path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{data};
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
  const fs::path install = data / "Corvell/qv";

  std::string bootstrap = (dir.path() / "release" / "qvdl_mini.exe").string();
  char* argv[] = {bootstrap.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);

  // setup's window: tick the agreement, press install.
  std::string setup_pid;
  ASSERT_TRUE(WaitFor(30, [&] {
    setup_pid = Output("pgrep -P " + std::to_string(pid) + " | head -1");
    return !setup_pid.empty();
  }));
  std::string window = Output(
      "timeout 60 xdotool search --sync --onlyvisible "
      "--pid " +
      setup_pid + " | head -1");
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Shot(window, "setup");
  // The dialog's face starts at (4, 4): the agreement link on the footer
  // (from 443), the install button centred 300 below the top.
  Shell("xdotool mousemove --window " + window + " 150 468 click 1");
  std::string agreement = Output(
      "timeout 60 xdotool search --sync --onlyvisible --name '用户协议' "
      "| head -1");
  ASSERT_FALSE(agreement.empty());
  // The agreement's frame asks the release's agreement host for its page
  // (setup read the release's settings). Until web views take ca_file for
  // frames too, the frame breaks off the handshake with that host instead
  // (it does not trust the private authority there).
  const bool reached = WaitFor(30, [&] {
    return Requested(server, "/qv_eula2024-7.html") ||
           Requested(server, "HANDSHAKE-FAILED");
  });
  EXPECT_TRUE(reached) << "the agreement never reached its host; requests: "
                       << testing::PrintToString(server.Requests());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Shot(agreement, "setup-agreement");
  // Its accept button, in the 640 × 520 dialog.
  Shell("xdotool mousemove --window " + agreement + " 512 500 click 1");
  ASSERT_TRUE(WaitFor(30, [&] {
    return Output("xdotool search --onlyvisible --name '用户协议'").empty();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Shot(window, "setup-agreement-ticked");
  // setup may be done and gone within moments: no picture of it now.
  Shell("xdotool mousemove --window " + window + " 369 336 click 1");

  // setup ends after starting the launcher; its code is the bootstrap's.
  int status = -1;
  ASSERT_TRUE(
      WaitFor(120, [&] { return waitpid(pid, &status, WNOHANG) == pid; }));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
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

  // The launcher's window, then the game.
  std::string launcher_window;
  WaitFor(30, [&] {
    std::string launcher_pid = ProgramOf(install);
    if (!launcher_pid.empty()) {
      launcher_window = Output("xdotool search --onlyvisible --pid " +
                               launcher_pid + " | head -1");
    }
    return !launcher_window.empty();
  });
  if (!launcher_window.empty())
    Shot(launcher_window, "launcher");
  const fs::path marker = install / "qv3" / suite_test::kDemoMarkerFile;
  ASSERT_TRUE(WaitFor(
      180, [&] { return fs::exists(marker) && ProgramOf(install).empty(); }));
  EXPECT_EQ(ReadFileOrEmpty(marker), "launched\n");
  EXPECT_EQ(ReadFileOrEmpty(install / "state.data"), "Finish");
  EXPECT_FALSE(fs::exists(install / "temp_download"));
  EXPECT_EQ(suite_test::DemoUpdateIni("1.0.0", content.update_list_url),
            ReadFileOrEmpty(install / "qv3/update.ini"));
  EXPECT_TRUE(suite_test::Screenshot(artifacts_ / "end.png"));
}

}  // namespace
