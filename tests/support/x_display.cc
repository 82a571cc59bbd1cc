#include "tests/support/x_display.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/program_runner.h"

namespace suite_test {

namespace {

std::string Run(const std::vector<std::string>& argv, bool* ok) {
  if (ok)
    *ok = false;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0)
    return "";
  ChildProgram program(argv, {.stderr_file = "/dev/null", .stdout_fd = out[1]});
  close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while (program.started() && (n = read(out[0], buf, sizeof(buf))) > 0)
    text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  const std::optional<int> code = program.WaitForExit(std::chrono::minutes(1));
  if (ok)
    *ok = code == 0;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

XDisplay::~XDisplay() {
  Stop();
}

bool XDisplay::Start(int width, int height) {
  if (!server_.Start(width, height))
    return false;
  if (const char* old = getenv("DISPLAY")) {
    had_display_ = true;
    previous_display_ = old;
  }
  setenv("DISPLAY", server_.display().c_str(), 1);
  return true;
}

void XDisplay::Stop() {
  if (server_.display().empty())
    return;
  server_.Stop();
  if (had_display_)
    setenv("DISPLAY", previous_display_.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

std::string XDoTool(const std::vector<std::string>& args, bool* ok) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, ok);
}

std::string WaitForWindow(const std::string& title, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string ids =
        XDoTool({"search", "--onlyvisible", "--name", "^" + title + "$"});
    if (!ids.empty())
      return ids.substr(0, ids.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "";
}

bool WindowExists(const std::string& title) {
  return !XDoTool({"search", "--onlyvisible", "--name", "^" + title + "$"})
              .empty();
}

bool WaitForWindowGone(const std::string& title, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!WindowExists(title))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool WindowGeometry(const std::string& id, int* x, int* y, int* w, int* h) {
  bool ok = false;
  std::string text = XDoTool({"getwindowgeometry", "--shell", id}, &ok);
  if (!ok)
    return false;
  std::istringstream in(text);
  std::string line;
  int found = 0;
  while (std::getline(in, line)) {
    if (sscanf(line.c_str(), "X=%d", x) == 1 ||
        sscanf(line.c_str(), "Y=%d", y) == 1 ||
        sscanf(line.c_str(), "WIDTH=%d", w) == 1 ||
        sscanf(line.c_str(), "HEIGHT=%d", h) == 1) {
      ++found;
    }
  }
  return found == 4;
}

void ClickInWindow(const std::string& id, int x, int y) {
  MoveInWindow(id, x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  XDoTool({"click", "1"});
}

void MoveInWindow(const std::string& id, int x, int y) {
  int wx = 0, wy = 0, w = 0, h = 0;
  WindowGeometry(id, &wx, &wy, &w, &h);
  // A small step first, so the window sees the pointer arrive.
  XDoTool(
      {"mousemove", std::to_string(wx + x + 1), std::to_string(wy + y + 1)});
  XDoTool({"mousemove", std::to_string(wx + x), std::to_string(wy + y)});
}

void PressKey(const std::string& id, const std::string& key) {
  // Without a window manager the keyboard follows the pointer: park it on
  // the window, give it the focus, then press.
  int wx = 0, wy = 0, w = 0, h = 0;
  WindowGeometry(id, &wx, &wy, &w, &h);
  XDoTool({"mousemove", std::to_string(wx + w / 2), std::to_string(wy + 2)});
  XDoTool({"windowfocus", "--sync", id});
  XDoTool({"key", key});
}

bool Screenshot(const std::filesystem::path& png) {
  std::filesystem::create_directories(png.parent_path());
  bool ok = false;
  Run({"import", "-window", "root", png.string()}, &ok);
  return ok;
}

long PixelAt(const std::filesystem::path& png, int x, int y) {
  bool ok = false;
  std::string text = Run({"convert", png.string(), "-crop",
                          "1x1+" + std::to_string(x) + "+" + std::to_string(y),
                          "-depth", "8", "txt:-"},
                         &ok);
  // After the header line ("# ImageMagick pixel enumeration: ...").
  const size_t hash = text.find('#', text.find('\n'));
  if (!ok || hash == std::string::npos)
    return -1;
  return strtol(text.substr(hash + 1, 6).c_str(), nullptr, 16);
}

std::filesystem::path ArtifactDir(const std::string& area) {
  std::filesystem::path dir =
      std::filesystem::path(SUITE_TEST_DIR) / "artifacts" / area;
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace suite_test
