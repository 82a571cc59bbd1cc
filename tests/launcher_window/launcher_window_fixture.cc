#include "tests/launcher_window/launcher_window_fixture.h"

// Last: its macros would clash with the names above.
#include <X11/Xlib.h>

namespace launcher_window_test {

// Asks the window `id` to close the way a window manager does for Alt+F4:
// a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind.
bool RequestClose(const std::string& id) {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(id);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  const bool sent =
      XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

}  // namespace launcher_window_test
