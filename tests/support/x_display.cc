/*
 * Wraps XvfbDisplay so DISPLAY points at the private server while it runs, and drives that server
 * with command-line tools: xdotool for windows, pointer and keys, and ImageMagick's import and
 * convert for pictures. Every tool goes through Run, which collects standard output through a pipe
 * and standard error through a temporary file. Window searches count as complete only with empty
 * standard error. Pointer helpers turn window-relative points into screen points with
 * WindowGeometry, and screenshot helpers retake the screen under WaitUntil until the window shows
 * what is asked.
 */
#include "tests/support/x_display.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/program_runner.h"
#include "tests/support/wait_until.h"

namespace suite_test {

namespace {

namespace fs = std::filesystem;

// Runs `argv`; its standard output (trimmed). `ok` tells whether it ended
// with 0, `errors` (when given) receives its standard error.
std::string Run(const std::vector<std::string>& argv,
                bool* ok,
                std::string* errors = nullptr) {
  // The pid plus a process-wide counter gives each call its own error file, across threads and
  // parallel test processes alike.
  static std::atomic<int> error_files{0};
  if (ok)
    *ok = false;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0)
    return "";
  const fs::path error_file =
      errors ? fs::temp_directory_path() /
                   ("x_display_errors." + std::to_string(getpid()) + "." +
                    std::to_string(++error_files))
             : fs::path("/dev/null");
  ChildProgram program(argv, {.stderr_file = error_file, .stdout_fd = out[1]});
  // The parent's copy of the write end must go, or read would never see end of file and the loop
  // would block after the child exits.
  close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  // Reading to end of file before waiting keeps a child with much output from stalling on a full
  // pipe; a child that did not start is not read.
  while (program.started() && (n = read(out[0], buf, sizeof(buf))) > 0)
    text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  const std::optional<int> code = program.WaitForExit(std::chrono::minutes(1));
  // A wait that yields no exit code compares unequal to 0, so ok stays false.
  if (ok)
    *ok = code == 0;
  if (errors) {
    std::ifstream in(error_file);
    errors->assign(std::istreambuf_iterator<char>(in),
                   std::istreambuf_iterator<char>());
    fs::remove(error_file);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

// The visible windows titled `title`; `complete` tells whether the search
// saw every window: it stops at an X error when a window goes while it is
// looked at (programs map and destroy windows of their own).
std::vector<std::string> SearchWindows(const std::string& title,
                                       bool* complete) {
  std::string errors;
  // The title sits between ^ and $ in xdotool's pattern so only whole-title matches count; the
  // exit code is ignored, and any text on standard error marks the search as cut short.
  std::istringstream lines(
      Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"},
          nullptr, &errors));
  *complete = errors.empty();
  std::vector<std::string> ids;
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty())
      ids.push_back(line);
  }
  return ids;
}

}  // namespace

XDisplay::~XDisplay() {
  Stop();
}

bool XDisplay::Start(int width, int height) {
  if (!server_.Start(width, height))
    return false;
  // Remembered only when set, so Stop can put back the old value or remove the variable.
  if (const char* old = getenv("DISPLAY")) {
    had_display_ = true;
    previous_display_ = old;
  }
  setenv("DISPLAY", server_.display().c_str(), 1);
  return true;
}

void XDisplay::Stop() {
  // An empty display means not started or already stopped, so DISPLAY is not restored twice.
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

std::vector<std::string> FindWindows(const std::string& title) {
  bool complete = false;
  return SearchWindows(title, &complete);
}

std::string WaitForWindow(const std::string& title,
                          std::chrono::milliseconds limit) {
  std::string id;
  WaitUntil(
      [&] {
        const std::vector<std::string> ids = FindWindows(title);
        if (!ids.empty())
          id = ids.front();
        return !id.empty();
      },
      limit);
  return id;
}

bool WindowExists(const std::string& title) {
  // A search cut short by an X error may have missed the window: only a
  // complete one tells it is not there.
  bool complete = false;
  return !SearchWindows(title, &complete).empty() || !complete;
}

bool WindowShown(const std::string& title) {
  bool complete = false;
  std::vector<std::string> ids;
  // Searches again until one ends without an error, for up to 30 s; if none does, the last
  // search's ids decide.
  WaitUntil(
      [&] {
        ids = SearchWindows(title, &complete);
        return complete;
      },
      std::chrono::seconds(30));
  return !ids.empty();
}

bool WaitForWindowGone(const std::string& title,
                       std::chrono::milliseconds limit) {
  // Only a complete search with no match ends the wait early.
  return WaitUntil([&] { return !WindowExists(title); }, limit);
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
    // Each line holds one KEY=value pair and matches at most one pattern; all four must be found,
    // though values already read stay in the outputs on false.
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
  XDoTool({"click", "1"});
}

void MoveAndClickAt(int x, int y) {
  XDoTool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

void MoveAndClickInWindow(const std::string& id, int x, int y) {
  int wx = 0, wy = 0, w = 0, h = 0;
  // When the geometry can't be read the offsets stay 0, so x, y are taken as screen points.
  WindowGeometry(id, &wx, &wy, &w, &h);
  MoveAndClickAt(wx + x, wy + y);
}

void PressInWindow(const std::string& id, int x, int y) {
  MoveInWindow(id, x, y);
  XDoTool({"mousedown", "1"});
}

void ReleaseButton() {
  XDoTool({"mouseup", "1"});
}

namespace {

// Moves the pointer to (x, y) on the screen and returns once it is there.
// xdotool's --sync waits for the pointer to move, so a move to where it
// already stands is left out (it would wait out xdotool's own time limit).
void MovePointer(int x, int y) {
  bool ok = false;
  std::istringstream in(XDoTool({"getmouselocation", "--shell"}, &ok));
  int at_x = -1, at_y = -1;
  std::string line;
  while (ok && std::getline(in, line)) {
    // Each line sets at most one of the two; if the query failed both stay -1 and the move always
    // runs.
    sscanf(line.c_str(), "X=%d", &at_x);
    sscanf(line.c_str(), "Y=%d", &at_y);
  }
  if (at_x == x && at_y == y)
    return;
  XDoTool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

}  // namespace

void MoveInWindow(const std::string& id, int x, int y) {
  int wx = 0, wy = 0, w = 0, h = 0;
  WindowGeometry(id, &wx, &wy, &w, &h);
  // A small step first, so the window sees the pointer arrive.
  MovePointer(wx + x + 1, wy + y + 1);
  // MovePointer skips a move to the current spot, so the step away first makes sure the window
  // gets motion at the target even when the pointer already stood there.
  MovePointer(wx + x, wy + y);
}

namespace {

// Without a window manager the keyboard follows the pointer: parks it on
// the window and gives it the focus.
void FocusWindow(const std::string& id) {
  int wx = 0, wy = 0, w = 0, h = 0;
  WindowGeometry(id, &wx, &wy, &w, &h);
  // Horizontal centre, 2 px below the top edge: a window at 100,50 that is 800 wide gets the
  // pointer at 500,52.
  MovePointer(wx + w / 2, wy + 2);
  XDoTool({"windowfocus", "--sync", id});
}

}  // namespace

void PressKey(const std::string& id, const std::string& key) {
  FocusWindow(id);
  XDoTool({"key", key});
}

void TypeText(const std::string& id, const std::string& text) {
  FocusWindow(id);
  XDoTool({"type", "--delay", "40", text});
}

bool Screenshot(const std::filesystem::path& png) {
  std::filesystem::create_directories(png.parent_path());
  bool ok = false;
  // import -window root grabs the whole screen, not one window.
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
  // The colour is the first '#' after the header line, e.g. "0,0: (255,0,0)  #FF0000  red" gives
  // 0xFF0000 from six hex digits; output without a newline finds no '#' and gives -1.
  if (!ok || hash == std::string::npos)
    return -1;
  return strtol(text.substr(hash + 1, 6).c_str(), nullptr, 16);
}

bool ScreenshotOfPaintedWindow(const std::string& id,
                               const std::filesystem::path& png,
                               std::chrono::milliseconds limit) {
  return WaitUntil(
      [&] {
        int x = 0, y = 0, w = 0, h = 0;
        // More than one colour inside the window's rectangle means something has been drawn; the
        // whole screen is retaken each round, so the last file stays when time runs out.
        return WindowGeometry(id, &x, &y, &w, &h) && Screenshot(png) &&
               ColourCount(png, x, y, w, h) > 1;
      },
      limit);
}

bool ScreenshotWithPixel(const std::string& id,
                         int x,
                         int y,
                         long colour,
                         const std::filesystem::path& png,
                         std::chrono::milliseconds limit) {
  return WaitUntil(
      [&] {
        int left = 0, top = 0, w = 0, h = 0;
        // The point is relative to the window, so the window's screen origin is added before the
        // pixel is read.
        return WindowGeometry(id, &left, &top, &w, &h) && Screenshot(png) &&
               PixelAt(png, left + x, top + y) == colour;
      },
      limit);
}

int ColourCount(const std::filesystem::path& png, int x, int y, int w, int h) {
  std::vector<std::string> argv = {"convert", png.string()};
  if (w > 0) {
    // +repage drops the canvas offset the crop leaves behind.
    argv.insert(argv.end(), {"-crop",
                             std::to_string(w) + "x" + std::to_string(h) + "+" +
                                 std::to_string(x) + "+" + std::to_string(y),
                             "+repage"});
  }
  // %k prints the number of distinct colours.
  argv.insert(argv.end(), {"-format", "%k", "info:"});
  bool ok = false;
  const std::string text = Run(argv, &ok);
  // A failed run gives 0, which ScreenshotOfPaintedWindow treats as not painted.
  return ok ? atoi(text.c_str()) : 0;
}

std::filesystem::path ArtifactDir(const std::string& area) {
  std::filesystem::path dir =
      std::filesystem::path(SUITE_TEST_DIR) / "artifacts" / area;
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace suite_test
