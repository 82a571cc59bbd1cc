/*
 * Turns the host's mouse, wheel, key and focus calls into GDK events delivered straight to the web
 * view widget, dividing coordinates by the view's scale factor. Modifier keys are tracked from
 * key-down and key-up, and the last mouse flags are kept, so every key event carries a GDK state
 * built by KeyboardState. Plain character keys are typed by FireKeyPress while FireKeyDown sends
 * only shortcuts and non-character keys, so a host sends key-down and then the character. Focus is
 * emulated by emitting focus signals on the toplevel window, whose own handling is stopped by the
 * handlers connected in the constructor.
 */
#include "components/webview/view_input.h"

#include "components/webview/caret_im_context.h"
#include "components/webview/cursor_types.h"
#include "components/webview/input_events.h"
#include "components/webview/view_surface.h"
#include "platform/key_codes.h"
#include "platform/mouse_flags.h"

namespace webview {

ViewInput::ViewInput(GtkWidget* window,
                     WebKitWebView* web_view,
                     WebKitInputMethodContext* im_context)
    : window_(window), web_view_(web_view), im_context_(im_context) {
  // After the engine's own handlers, which it connected when it was added.
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&StopWindowFocusEvent),
                   this);
  // Returning TRUE from StopWindowFocusEvent ends the emission, so the window's class handler
  // never runs.
  g_signal_connect(window_, "focus-out-event",
                   G_CALLBACK(&StopWindowFocusEvent), this);
}

ViewInput::~ViewInput() {
  // Removes both focus handlers so the window cannot call into a destroyed ViewInput.
  g_signal_handlers_disconnect_by_data(window_, this);
}

GdkWindow* ViewInput::EventWindow() const {
  // Null until the web view is realized; each Fire method then returns false without building
  // events.
  return gtk_widget_get_window(GTK_WIDGET(web_view_));
}

bool ViewInput::Dispatch(GdkEvent* event) {
  // Takes ownership of event and frees it after delivery; callers must not touch it afterwards.
  gboolean handled = gtk_widget_event(GTK_WIDGET(web_view_), event);
  gdk_event_free(event);
  return handled;
}

bool ViewInput::FireMouse(unsigned message, int x, int y, unsigned flags) {
  GdkWindow* window = EventWindow();
  if (!window)
    return false;
  const double scale = ViewScaleFactor(window_);
  bool handled = false;
  for (GdkEvent* event :
       MakeMouseEvents(window, message, x / scale, y / scale, flags)) {
    // Dispatch comes first in the expression so every event is delivered even after one was
    // handled; the result is true if any was.
    handled = Dispatch(event) || handled;
  }
  // Stored after dispatch, so button masks in later key events reflect this mouse message.
  mouse_flags_ = flags;
  return handled;
}

bool ViewInput::FireWheel(int x, int y, int delta, unsigned flags) {
  GdkWindow* window = EventWindow();
  // A zero delta sends nothing and reports unhandled.
  if (!window || delta == 0)
    return false;
  const double scale = ViewScaleFactor(window_);
  bool handled = false;
  for (GdkEvent* event :
       MakeWheelEvents(window, x / scale, y / scale, delta, flags)) {
    handled = Dispatch(event) || handled;
  }
  return handled;
}

// Returns whether the code is one of the modifier keys; three codes each map onto one shared flag,
// set on down and cleared on up.
bool ViewInput::TrackModifier(unsigned virtual_key, bool down) {
  switch (virtual_key) {
    case 0x10:
    case 0xA0:
    case 0xA1:
      shift_down_ = down;
      return true;
    case 0x11:
    case 0xA2:
    case 0xA3:
      control_down_ = down;
      return true;
    case 0x12:
    case 0xA4:
    case 0xA5:
      alt_down_ = down;
      return true;
    default:
      return false;
  }
}

guint ViewInput::KeyboardState() const {
  guint state = 0;
  if (shift_down_)
    state |= GDK_SHIFT_MASK;
  if (control_down_)
    state |= GDK_CONTROL_MASK;
  if (alt_down_)
    state |= GDK_MOD1_MASK;
  // Only buttons 1 to 3 from the last mouse flags are merged with the tracked modifiers.
  return state | (platform::StateFromMouseFlags(mouse_flags_) &
                  (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK));
}

bool ViewInput::FireKeyDown(unsigned virtual_key,
                            unsigned flags,
                            bool system_key) {
  GdkWindow* window = EventWindow();
  if (!window)
    return false;
  // State is taken before TrackModifier, so pressing Shift sends an event whose state does not yet
  // include Shift; the keyval mapping likewise sees the earlier shift state.
  const guint state = KeyboardState() | (system_key ? GDK_MOD1_MASK : 0);
  platform::GdkKey key = platform::GdkKeyFromKeyCode(virtual_key, shift_down_);
  // Runs before the keyval check, so a modifier updates tracked state even when no keyval maps.
  const bool is_modifier = TrackModifier(virtual_key, true);
  if (!key.keyval)
    return false;
  // A character key types with the character message that follows; only a
  // shortcut (with Ctrl or Alt) goes as a key press now.
  if (key.types_character && !(state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
    return true;
  // Example: plain 'A' returns true and sends nothing, while Ctrl+A is dispatched here.
  return Dispatch(MakeKeyEvent(window, true, key.keyval, state, is_modifier));
}

bool ViewInput::FireKeyUp(unsigned virtual_key,
                          unsigned flags,
                          bool system_key) {
  GdkWindow* window = EventWindow();
  if (!window)
    return false;
  platform::GdkKey key = platform::GdkKeyFromKeyCode(virtual_key, shift_down_);
  const bool is_modifier = TrackModifier(virtual_key, false);
  if (!key.keyval)
    return false;
  // Taken after TrackModifier, so releasing Shift reports a state already without Shift; key-ups
  // are sent for character keys too.
  const guint state = KeyboardState() | (system_key ? GDK_MOD1_MASK : 0);
  return Dispatch(MakeKeyEvent(window, false, key.keyval, state, is_modifier));
}

bool ViewInput::FireKeyPress(unsigned char_code,
                             unsigned flags,
                             bool system_key) {
  GdkWindow* window = EventWindow();
  // Control characters (Enter, Tab, Backspace, Escape, Ctrl+letter) came
  // with their key-down.
  if (!window || char_code < 0x20 || char_code == 0x7F)
    return false;
  // With Ctrl or Alt held the key was a shortcut, sent with its key-down.
  if (control_down_ || alt_down_)
    return false;
  // Surrogates of characters beyond the basic plane are not typed.
  if (char_code >= 0xD800 && char_code <= 0xDFFF)
    return false;
  guint keyval = gdk_unicode_to_keyval(char_code);
  // Ctrl and Alt are already known to be up here; masking also keeps system_key from adding Alt,
  // which this method ignores.
  const guint state = KeyboardState() & ~(GDK_CONTROL_MASK | GDK_MOD1_MASK);
  bool handled = Dispatch(MakeKeyEvent(window, true, keyval, state, false));
  return handled;
}

void ViewInput::SendWindowFocus(bool in) {
  GdkWindow* window = gtk_widget_get_window(window_);
  if (!window)
    return;
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  // The event holds its own reference on the window, which gdk_event_free releases.
  event->focus_change.window = GDK_WINDOW(g_object_ref(window));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = in;
  // The engine follows its window's focus through these signals; the
  // window's own handler, which talks to the window system about a window
  // that is not on screen, is held back by StopWindowFocusEvent.
  gboolean handled = FALSE;
  g_signal_emit_by_name(window_, in ? "focus-in-event" : "focus-out-event",
                        event, &handled);
  // Sent to the web view after the window's signal, so the engine sees its window focused before
  // the widget's own focus change.
  gtk_widget_send_focus_change(GTK_WIDGET(web_view_), event);
  gdk_event_free(event);
}

// static
gboolean ViewInput::StopWindowFocusEvent(GtkWidget* widget,
                                         GdkEventFocus* event,
                                         ViewInput* self) {
  // Always TRUE: the handled return value stops the emission before the window's default handler.
  return TRUE;
}

void ViewInput::SetFocus() {
  // Makes the web view the window's focus widget before the focus-in, so focus lands on it.
  gtk_window_set_focus(GTK_WINDOW(window_), GTK_WIDGET(web_view_));
  SendWindowFocus(true);
}

void ViewInput::KillFocus() {
  // Only sends focus-out; the window's focus widget stays the web view.
  SendWindowFocus(false);
}

mbRect ViewInput::CaretRect() const {
  mbRect rect = GetCaretRect(im_context_);
  const int scale = ViewScaleFactor(window_);
  // Multiplies back into host pixels, the reverse of the division in FireMouse: with scale 2 a
  // caret at x 10 reports x 20.
  return mbRect{rect.x * scale, rect.y * scale, rect.w * scale, rect.h * scale};
}

int ViewInput::CursorType() const {
  return CursorTypeOfWindow(EventWindow());
}

}  // namespace webview
