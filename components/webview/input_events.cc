/*
 * Turns the embedder's window-message mouse input, wheel deltas and key strokes into synthetic GDK
 * events aimed at one GdkWindow. Every maker starts from NewEvent, which takes a reference on the
 * window and attaches the default seat's pointer or keyboard device. The makers then fill in the
 * type's own fields with the current time and the view coordinates. Mouse messages become a
 * motion, a press, a release, or a press followed by a double press; wheel deltas become one
 * scroll event per notch. The caller owns and frees each returned event.
 */
#include "components/webview/input_events.h"

#include "components/webview/mb.h"
#include "platform/mouse_flags.h"

namespace webview {

namespace {

// The library's mouse flags are the mouse messages' key flags.
static_assert(MB_LBUTTON == 0x01 && MB_RBUTTON == 0x02 && MB_SHIFT == 0x04 &&
              MB_CONTROL == 0x08 && MB_MBUTTON == 0x10);

// Null when the display has no default seat; NewEvent then leaves the event without a device.
GdkDevice* PointerDevice(GdkWindow* window) {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

GdkDevice* KeyboardDevice(GdkWindow* window) {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  return seat ? gdk_seat_get_keyboard(seat) : nullptr;
}

GdkEvent* NewEvent(GdkEventType type, GdkWindow* window, GdkDevice* device) {
  GdkEvent* event = gdk_event_new(type);
  // gdk_event_free releases the event's window, so the event takes its own reference here.
  event->any.window = GDK_WINDOW(g_object_ref(window));
  event->any.send_event = FALSE;
  if (device)
    gdk_event_set_device(event, device);
  return event;
}

GdkEvent* NewButtonEvent(GdkEventType type,
                         GdkWindow* window,
                         guint button,
                         double x,
                         double y,
                         guint state) {
  GdkEvent* event = NewEvent(type, window, PointerDevice(window));
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  // Root coordinates take the view coordinates unchanged.
  event->button.x_root = x;
  event->button.y_root = y;
  event->button.button = button;
  event->button.state = state;
  return event;
}

}  // namespace

std::vector<GdkEvent*> MakeMouseEvents(GdkWindow* window,
                                       unsigned message,
                                       double x,
                                       double y,
                                       unsigned flags) {
  std::vector<GdkEvent*> events;
  // Converted once and shared by every event built below; the static_assert above ties the MB_*
  // values to the mouse messages' key flags this conversion expects.
  const guint state = platform::StateFromMouseFlags(flags);
  guint button = 0;
  enum { kPress, kRelease, kDouble } kind = kPress;
  // Any message outside the table returns the empty vector, so the caller has nothing to free.
  switch (message) {
    case kWmMouseMove: {
      GdkEvent* event =
          NewEvent(GDK_MOTION_NOTIFY, window, PointerDevice(window));
      event->motion.time = GDK_CURRENT_TIME;
      event->motion.x = x;
      event->motion.y = y;
      event->motion.x_root = x;
      event->motion.y_root = y;
      event->motion.state = state;
      events.push_back(event);
      return events;
    }
    case kWmLButtonDown:
    case kWmLButtonUp:
    case kWmLButtonDblClk:
      // GDK numbers the buttons 1 for left, 2 for middle and 3 for right, hence 1, 3 and 2 in
      // these three cases.
      button = 1;
      kind = message == kWmLButtonDown ? kPress
             : message == kWmLButtonUp ? kRelease
                                       : kDouble;
      break;
    case kWmRButtonDown:
    case kWmRButtonUp:
    case kWmRButtonDblClk:
      button = 3;
      kind = message == kWmRButtonDown ? kPress
             : message == kWmRButtonUp ? kRelease
                                       : kDouble;
      break;
    case kWmMButtonDown:
    case kWmMButtonUp:
    case kWmMButtonDblClk:
      button = 2;
      kind = message == kWmMButtonDown ? kPress
             : message == kWmMButtonUp ? kRelease
                                       : kDouble;
      break;
    default:
      return events;
  }
  if (kind == kRelease) {
    events.push_back(
        NewButtonEvent(GDK_BUTTON_RELEASE, window, button, x, y, state));
  } else {
    events.push_back(
        NewButtonEvent(GDK_BUTTON_PRESS, window, button, x, y, state));
    // A double click is sent as a plain press followed by GDK_2BUTTON_PRESS, as the window system
    // itself reports one.
    if (kind == kDouble) {
      events.push_back(
          NewButtonEvent(GDK_2BUTTON_PRESS, window, button, x, y, state));
    }
  }
  return events;
}

std::vector<GdkEvent*> MakeWheelEvents(GdkWindow* window,
                                       double x,
                                       double y,
                                       int delta,
                                       unsigned flags) {
  std::vector<GdkEvent*> events;
  // Whole notches of 120 with the remainder dropped: delta 240 gives two GDK_SCROLL_UP events,
  // while -60 gives 0 and is raised to one GDK_SCROLL_DOWN.
  int notches = (delta < 0 ? -delta : delta) / 120;
  if (notches < 1)
    notches = 1;
  for (int i = 0; i < notches; ++i) {
    GdkEvent* event = NewEvent(GDK_SCROLL, window, PointerDevice(window));
    event->scroll.time = GDK_CURRENT_TIME;
    event->scroll.x = x;
    event->scroll.y = y;
    event->scroll.x_root = x;
    event->scroll.y_root = y;
    event->scroll.state = platform::StateFromMouseFlags(flags);
    // Only a positive delta scrolls up; a delta of 0 still yields one event, scrolling down.
    event->scroll.direction = delta > 0 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
    events.push_back(event);
  }
  return events;
}

GdkEvent* MakeKeyEvent(GdkWindow* window,
                       bool press,
                       guint keyval,
                       guint state,
                       bool is_modifier) {
  GdkEvent* event = NewEvent(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE, window,
                             KeyboardDevice(window));
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = state;
  event->key.keyval = keyval;
  event->key.is_modifier = is_modifier;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(
          gdk_keymap_get_for_display(gdk_window_get_display(window)), keyval,
          &keys, &count) &&
      count > 0) {
    // Takes the first keymap entry; when the lookup finds none, the keycode and group keep the
    // zero that gdk_event_new gave them.
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  // Freed on both paths; keys stays null when the lookup fails.
  g_free(keys);
  gunichar character = gdk_keyval_to_unicode(keyval);
  // Control characters (below space, and DEL) get no text, so the key carries only its keyval.
  if (character >= 0x20 && character != 0x7F) {
    char utf8[8] = {};
    // A character encodes to at most 6 UTF-8 bytes, so the zero-filled 8-byte buffer is large
    // enough.
    int length = g_unichar_to_utf8(character, utf8);
    event->key.string = g_strndup(utf8, length);
    event->key.length = length;
  } else {
    // An empty heap string rather than null, since gdk_event_free frees key.string.
    event->key.string = g_strdup("");
    event->key.length = 0;
  }
  return event;
}

}  // namespace webview
