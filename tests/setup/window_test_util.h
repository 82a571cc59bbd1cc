// Driving windows under Xvfb as a player does: xdotool finds windows,
// moves the pointer, clicks and types; programs run with the display set.

#ifndef TESTS_SETUP_WINDOW_TEST_UTIL_H_
#define TESTS_SETUP_WINDOW_TEST_UTIL_H_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runner.h"

namespace setup_test {

// Runs xdotool with `args` on the display in $DISPLAY; its standard output,
// or empty when it failed.
std::string Xdotool(const std::vector<std::string>& args);

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The first visible window whose title is `title`, waiting up to `limit`;
// empty when none appeared.
std::string WaitForWindow(const std::string& title, std::chrono::seconds limit);
// True when no visible window has the title `title` within `limit`.
bool WaitForWindowGone(const std::string& title, std::chrono::seconds limit);
// All visible windows titled `title`.
std::vector<std::string> FindWindows(const std::string& title);
WindowGeometry GetGeometry(const std::string& window);

// Clicks at (x, y) relative to the window's top-left corner.
void ClickAt(const std::string& window, int x, int y);
// Gives `window` the keyboard focus and types `text` into it.
void TypeText(const std::string& window, const std::string& text);
// Gives `window` the keyboard focus and presses keys such as "ctrl+a".
void PressKeys(const std::string& window, const std::string& keys);

// A program started with its standard output and error in `log`.
class ProgramProcess {
 public:
  ProgramProcess(const std::vector<std::string>& argv,
                 const std::filesystem::path& log,
                 const std::filesystem::path& working_dir = {});
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool started() const { return program_.started(); }
  pid_t pid() const { return program_.pid(); }
  // The exit code (a signal gives a code above 128, or 1 for SIGKILL and
  // SIGTERM), -1 when it did not end within `limit`.
  int WaitForExit(std::chrono::seconds limit);

 private:
  suite_test::ChildProgram program_;
};

template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace setup_test

#endif  // TESTS_SETUP_WINDOW_TEST_UTIL_H_
