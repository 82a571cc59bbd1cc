#ifndef TESTS_SUPPORT_XVFB_DISPLAY_H_
#define TESTS_SUPPORT_XVFB_DISPLAY_H_

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/program_runner.h"

namespace suite_test {

// A private X server (Xvfb) for window tests. It picks a free display
// number itself (-displayfd), so tests never collide on a fixed number.
class XvfbDisplay {
 public:
  XvfbDisplay() = default;
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // Starts the server with one screen of `width` × `height` × 24; false
  // when it did not come up within 20 s.
  bool Start(int width = 1600, int height = 1000);
  void Stop();

  // ":N", the value for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<ChildProgram> server_;
  std::string display_;
};

}  // namespace suite_test

#endif  // TESTS_SUPPORT_XVFB_DISPLAY_H_
