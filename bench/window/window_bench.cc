// Start-up and CPU share of launcher.exe's main window, on a private X
// server, against a minimal GTK program showing a 1280 × 768 PNG:
//   - first frame, measured from outside as a player sees it: from the
//     spawn of the process to the first non-black pixel in the title area
//     of its main window (the toplevel of at least 1280 × 768), read back
//     from the X server every 2 ms; the launcher in state 1 (nothing
//     installed) with the notice pages absent from the server. Both programs
//     run in every round, the first of them alternating; per round the ratio
//     launcher / minimal;
//   - CPU share of the launcher while idle in state 1 (no frame timer; from
//     3 s after the first frame, once the web views have started) and
//     while the demo download runs (frame timer at 10 ms), from
//     /proc/<pid>/stat.
// A window that goes away while it is looked at (the programs map and
// destroy windows of their own) is skipped, not an error.
//
//   window_bench [rounds]   (5 by default; WINDOW_BENCH_LAUNCHER_PREFIX,
//                            below, runs the launcher under a tool)
//
// Prints "RESULT|..." lines for bench/run_all.sh.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/peer_order.h"
#include "tests/support/demo_content.h"
#include "tests/support/test_server.h"
#include "tests/support/x_display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& argv, const fs::path& cwd) {
  std::vector<char*> raw;
  for (const auto& a : argv)
    raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  const std::string log = (cwd / "bench.log").string();
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // A process group of its own, so that Stop() reaches a program run under
  // a tool, and the programs it starts, too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  posix_spawnp(&pid, raw[0], &actions, &attributes, raw.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  kill(-pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// How often the title area is read back.
constexpr auto kPollInterval = std::chrono::milliseconds(2);
// The title area's pixel, from the top edge of the picture the programs
// show (the launcher's window has a transparent margin of 8 pixels around
// it), at the middle of the window.
constexpr int kTitleAreaY = 24;
constexpr int kLauncherMargin = 8;

// Errors of requests about windows that have just gone (BadWindow,
// BadMatch, BadDrawable) are expected; they are counted, not fatal.
int g_x_errors = 0;
int CountXError(Display*, XErrorEvent*) {
  ++g_x_errors;
  return 0;
}

// The title-area pixel of `window` when it is a main window (at least
// 1280 × 768); -1 when it is smaller or has gone.
long TitleAreaPixel(Display* dpy, Window window) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(dpy, window, &attrs) ||
      attrs.map_state != IsViewable || attrs.width < 1280 ||
      attrs.height < 768) {
    return -1;
  }
  const int margin = attrs.width > 1280 ? kLauncherMargin : 0;
  XImage* pixel = XGetImage(dpy, window, attrs.width / 2, margin + kTitleAreaY,
                            1, 1, AllPlanes, ZPixmap);
  if (!pixel)
    return -1;
  const long value = static_cast<long>(XGetPixel(pixel, 0, 0) & 0xFFFFFF);
  XDestroyImage(pixel);
  return value;
}

// Milliseconds from spawn to a non-black pixel in the title area of the
// program's main window; -1 on time-out.
double FirstFrameMs(Display* dpy,
                    const std::vector<std::string>& argv,
                    const fs::path& cwd,
                    pid_t* pid_out) {
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, True);
  const auto start = Clock::now();
  const pid_t pid = Spawn(argv, cwd);
  *pid_out = pid;
  std::vector<Window> mapped;
  const auto deadline = start + std::chrono::seconds(20);
  double result = -1;
  while (result < 0 && Clock::now() < deadline) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == MapNotify && e.xmap.event == root)
        mapped.push_back(e.xmap.window);
      if (e.type == DestroyNotify) {
        std::erase(mapped, e.xdestroywindow.window);
      }
    }
    for (Window window : mapped) {
      if (TitleAreaPixel(dpy, window) > 0) {
        result = std::chrono::duration<double, std::milli>(Clock::now() - start)
                     .count();
        break;
      }
    }
    if (result < 0)
      std::this_thread::sleep_for(kPollInterval);
  }
  XSelectInput(dpy, root, NoEventMask);
  XSync(dpy, True);
  return result;
}

// CPU ticks (user + system) of a process.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos)
    return -1;
  // A process that ended (a zombie) counts as gone.
  if (text.compare(close + 2, 1, "Z") == 0)
    return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14)
      utime = atol(f.c_str());
    if (i == 15)
      stime = atol(f.c_str());
  }
  return utime + stime;
}

// The process's CPU share (%) over `seconds`, or over its life when it
// ends earlier.
double CpuShare(pid_t pid, double seconds) {
  const long hz = sysconf(_SC_CLK_TCK);
  const long before = CpuTicks(pid);
  const auto start = Clock::now();
  long last = before;
  while (std::chrono::duration<double>(Clock::now() - start).count() <
         seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long now = CpuTicks(pid);
    if (now < 0)
      break;
    last = now;
  }
  const double wall =
      std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * (last - before) / hz / wall;
}

std::string Load() {
  std::string text = suite_test::ReadFileOrEmpty("/proc/loadavg");
  return text.substr(0, text.find(' ', text.find(' ') + 1));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 5;
  setvbuf(stdout, nullptr, _IOLBF, 0);
  suite_test::XDisplay display;
  if (!display.Start()) {
    fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy)
    return 1;
  XSetErrorHandler(&CountXError);

  suite_test::TestServer server;
  server.Start();
  suite_test::ScopedTempDir dir;
  suite_test::DemoContent content;
  std::string error;
  if (!suite_test::SetUpDemoWorld(server, dir.path(), {}, "", &content,
                                  &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const fs::path home = dir.path() / "home";
  fs::create_directories(home / "Desktop");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string launcher = (dir.path() / "launcher.exe").string();
  const std::string minimal =
      (fs::path(SUITE_BENCH_DIR) / "minimal_window").string();
  const std::string png =
      (fs::path(SUITE_BUILD_DIR) / "launcher/ui_res/IMG_MAIN_QV_BG.png")
          .string();

  std::vector<double> ratios, launcher_ms, minimal_ms;
  // WINDOW_BENCH_LAUNCHER_PREFIX: a command (words split at spaces) that
  // runs the launcher in the first-frame rounds, to look into its start,
  // e.g. "strace -f -r -o /tmp/launcher.strace" or "env LD_DEBUG=statistics".
  std::vector<std::string> launcher_command;
  if (const char* prefix = getenv("WINDOW_BENCH_LAUNCHER_PREFIX")) {
    std::istringstream words(prefix);
    for (std::string word; words >> word;)
      launcher_command.push_back(word);
  }
  launcher_command.push_back(launcher);
  const std::vector<std::string> peers[] = {{minimal, png}, launcher_command};
  for (int round = 0; round < rounds; ++round) {
    double ms[2] = {-1, -1};
    for (int peer : bench::PeerOrder(round, 2)) {
      pid_t pid = -1;
      ms[peer] = FirstFrameMs(dpy, peers[peer], dir.path(), &pid);
      Stop(pid);
    }
    const double m = ms[0], l = ms[1];
    if (m <= 0 || l <= 0) {
      fprintf(stderr, "round %d: no frame (minimal %.1f, launcher %.1f)\n%s\n",
              round, m, l,
              suite_test::ReadFileOrEmpty(dir.path() / "bench.log").c_str());
      continue;
    }
    minimal_ms.push_back(m);
    launcher_ms.push_back(l);
    ratios.push_back(l / m);
    printf(
        "round %d (%s first, load %s): first frame launcher %.1f ms, "
        "minimal %.1f ms, ratio %.2f\n",
        round, round % 2 ? "launcher" : "minimal", Load().c_str(), l, m, l / m);
  }
  if (!ratios.empty()) {
    printf(
        "first frame ratio launcher/minimal: min %.2f median %.2f "
        "(launcher median %.1f ms, minimal median %.1f ms)\n",
        *std::min_element(ratios.begin(), ratios.end()), Median(ratios),
        Median(launcher_ms), Median(minimal_ms));
    printf(
        "RESULT|window|first frame, state 1, no notice pages|launcher / "
        "minimal GTK time|%.2f|%.2f\n",
        *std::min_element(ratios.begin(), ratios.end()), Median(ratios));
  }

  // CPU: idle in state 1, then the whole download and install.
  pid_t pid = -1;
  FirstFrameMs(dpy, {launcher}, dir.path(), &pid);
  // The web views start after the first frame; idle is measured after.
  CpuShare(pid, 3);
  printf("cpu idle (state 1, 5 s from 3 s after the first frame): %.2f%%\n",
         CpuShare(pid, 5));
  Stop(pid);
  FirstFrameMs(dpy, {launcher, "--auto_start_download"}, dir.path(), &pid);
  printf("cpu while the download and install run (frame timer on): %.2f%%\n",
         CpuShare(pid, 60));
  Stop(pid);
  if (g_x_errors)
    printf("(%d requests about windows that had gone were skipped)\n",
           g_x_errors);
  XCloseDisplay(dpy);
  return ratios.empty() ? 1 : 0;
}
