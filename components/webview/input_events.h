#ifndef COMPONENTS_WEBVIEW_INPUT_EVENTS_H_
#define COMPONENTS_WEBVIEW_INPUT_EVENTS_H_

#include <gtk/gtk.h>

#include <vector>

namespace webview {

// Window message numbers of the mouse messages that views take.
inline constexpr unsigned kWmMouseMove = 0x200;
inline constexpr unsigned kWmLButtonDown = 0x201;
inline constexpr unsigned kWmLButtonUp = 0x202;
inline constexpr unsigned kWmLButtonDblClk = 0x203;
inline constexpr unsigned kWmRButtonDown = 0x204;
inline constexpr unsigned kWmRButtonUp = 0x205;
inline constexpr unsigned kWmRButtonDblClk = 0x206;
inline constexpr unsigned kWmMButtonDown = 0x207;
inline constexpr unsigned kWmMButtonUp = 0x208;
inline constexpr unsigned kWmMButtonDblClk = 0x209;

// Makes the GDK events of one mouse message for `window` (a double click
// is a press followed by a double press). Empty for other messages. The
// caller frees each with gdk_event_free.
std::vector<GdkEvent*> MakeMouseEvents(GdkWindow* window,
                                       unsigned message,
                                       double x,
                                       double y,
                                       unsigned flags);

// One wheel notch per 120 of `delta`, at least one; positive scrolls up.
std::vector<GdkEvent*> MakeWheelEvents(GdkWindow* window,
                                       double x,
                                       double y,
                                       int delta,
                                       unsigned flags);

// A key press or release of `keyval` with `state` for `window`.
GdkEvent* MakeKeyEvent(GdkWindow* window,
                       bool press,
                       guint keyval,
                       guint state,
                       bool is_modifier);

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_INPUT_EVENTS_H_
