/*
 * Drives X windows for setup tests by running xdotool through the shell and reading its text
 * output. Xdotool quotes each argument and returns xdotool's standard output, or an empty string
 * when anything fails. FindWindows and GetGeometry parse that output line by line. WaitForWindow
 * and WaitForWindowGone poll FindWindows through WaitUntil, and ClickAt, TypeText and PressKeys
 * chain several xdotool calls. ProgramProcess wraps ChildProgram and appends both output streams
 * to one log.
 */
#include "tests/setup/window_test_util.h"

#include <stdio.h>
#include <unistd.h>

#include <sstream>

namespace setup_test {

std::string Xdotool(const std::vector<std::string>& args) {
  std::string command = "xdotool";
  for (const std::string& arg : args) {
    // Each argument goes inside single quotes for the shell that popen starts. An embedded quote
    // becomes '\'' (close the quote, add an escaped quote, reopen), so it's reaches xdotool as one
    // argument.
    command += " '";
    for (char c : arg) {
      if (c == '\'')
        command += "'\\''";
      else
        command.push_back(c);
    }
    command += "'";
  }
  // Xdotool's error messages are discarded, so a failure shows only as an empty result.
  command += " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return std::string();
  std::string out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, got);
  // A nonzero status from pclose, such as when a search finds no window, discards any partial
  // output. Callers therefore see every failure as an empty string.
  if (pclose(pipe) != 0)
    return std::string();
  return out;
}

std::vector<std::string> FindWindows(const std::string& title) {
  std::vector<std::string> windows;
  // The pattern is anchored with ^ and $ so that only windows whose whole title equals `title`
  // match.
  std::istringstream lines(
      Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}));
  std::string line;
  while (std::getline(lines, line)) {
    // xdotool prints one window id per line; blank lines are skipped.
    if (!line.empty())
      windows.push_back(line);
  }
  return windows;
}

std::string WaitForWindow(const std::string& title,
                          std::chrono::seconds limit) {
  std::string window;
  // The predicate stores the first match so the caller gets its id. If `limit` passes first,
  // `window` stays empty.
  WaitUntil(
      [&] {
        std::vector<std::string> found = FindWindows(title);
        if (found.empty())
          return false;
        window = found.front();
        return true;
      },
      limit);
  return window;
}

bool WaitForWindowGone(const std::string& title, std::chrono::seconds limit) {
  return WaitUntil([&] { return FindWindows(title).empty(); }, limit);
}

WindowGeometry GetGeometry(const std::string& window) {
  WindowGeometry geometry;
  // The --shell output is lines such as "X=10" or "WIDTH=800". Keys other than the four below are
  // ignored, and any missing key leaves its field at zero.
  std::istringstream lines(Xdotool({"getwindowgeometry", "--shell", window}));
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    std::string key = line.substr(0, eq);
    int value = atoi(line.c_str() + eq + 1);
    if (key == "X")
      geometry.x = value;
    else if (key == "Y")
      geometry.y = value;
    else if (key == "WIDTH")
      geometry.width = value;
    else if (key == "HEIGHT")
      geometry.height = value;
  }
  return geometry;
}

void ClickAt(const std::string& window, int x, int y) {
  WindowGeometry geometry = GetGeometry(window);
  // Window-relative coordinates become screen coordinates from the window's current position: a
  // window at (100, 50) clicked at (20, 30) moves the pointer to (120, 80). The pauses let the
  // move and the click be handled before the next step.
  Xdotool({"mousemove", "--sync", std::to_string(geometry.x + x),
           std::to_string(geometry.y + y)});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  Xdotool({"click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

void TypeText(const std::string& window, const std::string& text) {
  // Focus is set with --sync first so that the keystrokes land in this window and not in whichever
  // window had focus.
  Xdotool({"windowfocus", "--sync", window});
  Xdotool({"type", "--delay", "40", text});
}

void PressKeys(const std::string& window, const std::string& keys) {
  Xdotool({"windowfocus", "--sync", window});
  Xdotool({"key", keys});
}

// Both streams name the same path, so ChildProgram opens the log once and shares it between them.
// Appending keeps what earlier runs wrote.
ProgramProcess::ProgramProcess(const std::vector<std::string>& argv,
                               const std::filesystem::path& log,
                               const std::filesystem::path& working_dir)
    : program_(argv,
               {.working_dir = working_dir,
                .stdout_file = log,
                .stderr_file = log,
                .append = true}) {}

// A program still running after `limit` gives -1, as does one that never started.
int ProgramProcess::WaitForExit(std::chrono::seconds limit) {
  return program_.WaitForExit(limit).value_or(-1);
}

}  // namespace setup_test
