// Windows under test: a private X server (Xvfb, display number chosen by
// the server through -displayfd) and the player's hands (xdotool) and eyes
// (screenshots with ImageMagick's import).

#ifndef TESTS_SUPPORT_X_DISPLAY_H_
#define TESTS_SUPPORT_X_DISPLAY_H_

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/xvfb_display.h"

namespace suite_test {

class XDisplay {
 public:
  XDisplay() = default;
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;
  ~XDisplay();

  // Starts Xvfb with one screen of `width` × `height` and points DISPLAY
  // (of this process and its children) at it. False when it did not start.
  bool Start(int width = 1920, int height = 1080);
  void Stop();
  const std::string& display() const { return server_.display(); }

 private:
  XvfbDisplay server_;
  std::string previous_display_;
  bool had_display_ = false;
};

// Runs xdotool with `args`; its standard output (trimmed). `ok` tells
// whether it ended with 0.
std::string XDoTool(const std::vector<std::string>& args, bool* ok = nullptr);
// The id of the first visible window whose title is `title` (exact), once
// one exists; "" after `timeout_ms`.
std::string WaitForWindow(const std::string& title, int timeout_ms = 15000);
// Whether a visible window titled `title` exists now.
bool WindowExists(const std::string& title);
// Waits until no visible window is titled `title`.
bool WaitForWindowGone(const std::string& title, int timeout_ms = 15000);
// The window's geometry on the screen: x, y, width, height.
bool WindowGeometry(const std::string& id, int* x, int* y, int* w, int* h);
// Clicks the left button at x, y relative to the window.
void ClickInWindow(const std::string& id, int x, int y);
// Moves the pointer to x, y relative to the window.
void MoveInWindow(const std::string& id, int x, int y);
// Presses `key` (xdotool key name) with the window focused.
void PressKey(const std::string& id, const std::string& key);
// The folder of a test area's artifacts (screenshots) under the build
// directory, created when missing: build/tests/artifacts/<area>.
std::filesystem::path ArtifactDir(const std::string& area);

// A screenshot of the whole screen into `png`.
bool Screenshot(const std::filesystem::path& png);
// The colour of one pixel of a screenshot, as 0xRRGGBB (-1 on failure).
long PixelAt(const std::filesystem::path& png, int x, int y);

}  // namespace suite_test

#endif  // TESTS_SUPPORT_X_DISPLAY_H_
