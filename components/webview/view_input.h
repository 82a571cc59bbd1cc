#ifndef COMPONENTS_WEBVIEW_VIEW_INPUT_H_
#define COMPONENTS_WEBVIEW_VIEW_INPUT_H_

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "components/webview/mb.h"

namespace webview {

// The input of one view: the embedding control's mouse, wheel, key and
// focus messages become GDK events for the engine's widget, carrying the
// modifier and button state the messages built up; the caret for the input
// method's windows and the cursor the page asks for come back. Positions
// are device pixels of the view. UI thread only.
class ViewInput {
 public:
  // `window` is the view's off-screen top-level, `web_view` the engine's
  // widget inside it (already added) and `im_context` its input method;
  // all three outlive this.
  ViewInput(GtkWidget* window,
            WebKitWebView* web_view,
            WebKitInputMethodContext* im_context);
  ~ViewInput();
  ViewInput(const ViewInput&) = delete;
  ViewInput& operator=(const ViewInput&) = delete;

  bool FireMouse(unsigned message, int x, int y, unsigned flags);
  bool FireWheel(int x, int y, int delta, unsigned flags);
  bool FireKeyDown(unsigned virtual_key, unsigned flags, bool system_key);
  bool FireKeyUp(unsigned virtual_key, unsigned flags, bool system_key);
  bool FireKeyPress(unsigned char_code, unsigned flags, bool system_key);
  void SetFocus();
  void KillFocus();
  mbRect CaretRect() const;
  int CursorType() const;

 private:
  static gboolean StopWindowFocusEvent(GtkWidget* widget,
                                       GdkEventFocus* event,
                                       ViewInput* self);

  // Sends `event` to the engine's widget and frees it.
  bool Dispatch(GdkEvent* event);
  GdkWindow* EventWindow() const;
  void SendWindowFocus(bool in);
  guint KeyboardState() const;
  // Follows a modifier key going down or up; whether `virtual_key` is one.
  bool TrackModifier(unsigned virtual_key, bool down);

  GtkWidget* const window_;
  WebKitWebView* const web_view_;
  WebKitInputMethodContext* const im_context_;

  bool shift_down_ = false;
  bool control_down_ = false;
  bool alt_down_ = false;
  unsigned mouse_flags_ = 0;
};

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_VIEW_INPUT_H_
