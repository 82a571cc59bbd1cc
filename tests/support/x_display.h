// Windows under test: a private X server (Xvfb, display number chosen by
// the server through -displayfd) and the player's hands (xdotool) and eyes
// (screenshots with ImageMagick's import).

#ifndef TESTS_SUPPORT_X_DISPLAY_H_
#define TESTS_SUPPORT_X_DISPLAY_H_

#include <chrono>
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
// The ids of the visible windows whose title is `title` (exact).
std::vector<std::string> FindWindows(const std::string& title);
// The id of the first visible window titled `title`, once one exists; ""
// when none did within `limit`.
std::string WaitForWindow(
    const std::string& title,
    std::chrono::milliseconds limit = std::chrono::seconds(30));
// Whether a visible window titled `title` exists now (or may: a search that
// an X error cut short counts as finding it, so "gone" is never a guess).
bool WindowExists(const std::string& title);
// Whether a visible window titled `title` exists now, by a complete
// search: one that an X error cut short (a window going away while it ran)
// is made again, so neither answer is a guess.
bool WindowShown(const std::string& title);
// Whether no visible window was titled `title` within `limit`.
bool WaitForWindowGone(
    const std::string& title,
    std::chrono::milliseconds limit = std::chrono::seconds(30));
// The window's geometry on the screen: x, y, width, height.
bool WindowGeometry(const std::string& id, int* x, int* y, int* w, int* h);
// Clicks the left button at x, y relative to the window.
void ClickInWindow(const std::string& id, int x, int y);
// Moves the pointer to x, y on the screen and clicks there in one xdotool
// command (motion, press and release in one batch).
void MoveAndClickAt(int x, int y);
// Moves the pointer to x, y relative to the window and clicks there in one
// xdotool command: the motion, the press and the release reach the window
// together, as from a fast hand or a tap.
void MoveAndClickInWindow(const std::string& id, int x, int y);
// Moves the pointer to x, y relative to the window and presses the left
// button there, leaving it down.
void PressInWindow(const std::string& id, int x, int y);
// Releases the left button wherever the pointer is.
void ReleaseButton();
// Moves the pointer to x, y relative to the window.
void MoveInWindow(const std::string& id, int x, int y);
// Presses `key` (xdotool key names, e.g. "ctrl+a") with the window focused.
void PressKey(const std::string& id, const std::string& key);
// Types `text` with the window focused.
void TypeText(const std::string& id, const std::string& text);
// The folder of a test area's artifacts (screenshots) under the build
// directory, created when missing: build/tests/artifacts/<area>.
std::filesystem::path ArtifactDir(const std::string& area);

// A screenshot of the whole screen into `png`.
bool Screenshot(const std::filesystem::path& png);
// A screenshot of the whole screen into `png`, taken once window `id` is
// painted (shows more than one colour); false when it was not within
// `limit` (the last screenshot is kept).
bool ScreenshotOfPaintedWindow(
    const std::string& id,
    const std::filesystem::path& png,
    std::chrono::milliseconds limit = std::chrono::seconds(30));
// A screenshot of the whole screen into `png`, taken once the pixel at x, y
// of window `id` (relative to the window) is `colour` (0xRRGGBB), e.g. once
// a page has painted its background there; false when it was not within
// `limit` (the last screenshot is kept).
bool ScreenshotWithPixel(
    const std::string& id,
    int x,
    int y,
    long colour,
    const std::filesystem::path& png,
    std::chrono::milliseconds limit = std::chrono::seconds(30));
// The number of colours of a picture, or of its part w × h at x, y when `w`
// is above 0; 0 when it cannot be read.
int ColourCount(const std::filesystem::path& png,
                int x = 0,
                int y = 0,
                int w = 0,
                int h = 0);
// The colour of one pixel of a screenshot, as 0xRRGGBB (-1 on failure).
long PixelAt(const std::filesystem::path& png, int x, int y);

}  // namespace suite_test

#endif  // TESTS_SUPPORT_X_DISPLAY_H_
