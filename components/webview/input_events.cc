#include "components/webview/input_events.h"

#include "components/webview/mb.h"

namespace webview {

namespace {

struct VirtualKey {
  unsigned vk;
  guint keyval;
  guint shifted;
  bool types_character;
};

// Keys other than letters, digits and the numeric pad.
constexpr VirtualKey kVirtualKeys[] = {
    {0x08, GDK_KEY_BackSpace, GDK_KEY_BackSpace, false},
    {0x09, GDK_KEY_Tab, GDK_KEY_ISO_Left_Tab, false},
    {0x0C, GDK_KEY_Clear, GDK_KEY_Clear, false},
    {0x0D, GDK_KEY_Return, GDK_KEY_Return, false},
    {0x10, GDK_KEY_Shift_L, GDK_KEY_Shift_L, false},
    {0x11, GDK_KEY_Control_L, GDK_KEY_Control_L, false},
    {0x12, GDK_KEY_Alt_L, GDK_KEY_Alt_L, false},
    {0x13, GDK_KEY_Pause, GDK_KEY_Pause, false},
    {0x14, GDK_KEY_Caps_Lock, GDK_KEY_Caps_Lock, false},
    {0x1B, GDK_KEY_Escape, GDK_KEY_Escape, false},
    {0x20, GDK_KEY_space, GDK_KEY_space, true},
    {0x21, GDK_KEY_Page_Up, GDK_KEY_Page_Up, false},
    {0x22, GDK_KEY_Page_Down, GDK_KEY_Page_Down, false},
    {0x23, GDK_KEY_End, GDK_KEY_End, false},
    {0x24, GDK_KEY_Home, GDK_KEY_Home, false},
    {0x25, GDK_KEY_Left, GDK_KEY_Left, false},
    {0x26, GDK_KEY_Up, GDK_KEY_Up, false},
    {0x27, GDK_KEY_Right, GDK_KEY_Right, false},
    {0x28, GDK_KEY_Down, GDK_KEY_Down, false},
    {0x2C, GDK_KEY_Print, GDK_KEY_Print, false},
    {0x2D, GDK_KEY_Insert, GDK_KEY_Insert, false},
    {0x2E, GDK_KEY_Delete, GDK_KEY_Delete, false},
    {0x5B, GDK_KEY_Super_L, GDK_KEY_Super_L, false},
    {0x5C, GDK_KEY_Super_R, GDK_KEY_Super_R, false},
    {0x5D, GDK_KEY_Menu, GDK_KEY_Menu, false},
    {0x6A, GDK_KEY_KP_Multiply, GDK_KEY_KP_Multiply, true},
    {0x6B, GDK_KEY_KP_Add, GDK_KEY_KP_Add, true},
    {0x6D, GDK_KEY_KP_Subtract, GDK_KEY_KP_Subtract, true},
    {0x6E, GDK_KEY_KP_Decimal, GDK_KEY_KP_Decimal, true},
    {0x6F, GDK_KEY_KP_Divide, GDK_KEY_KP_Divide, true},
    {0x90, GDK_KEY_Num_Lock, GDK_KEY_Num_Lock, false},
    {0x91, GDK_KEY_Scroll_Lock, GDK_KEY_Scroll_Lock, false},
    {0xA0, GDK_KEY_Shift_L, GDK_KEY_Shift_L, false},
    {0xA1, GDK_KEY_Shift_R, GDK_KEY_Shift_R, false},
    {0xA2, GDK_KEY_Control_L, GDK_KEY_Control_L, false},
    {0xA3, GDK_KEY_Control_R, GDK_KEY_Control_R, false},
    {0xA4, GDK_KEY_Alt_L, GDK_KEY_Alt_L, false},
    {0xA5, GDK_KEY_Alt_R, GDK_KEY_Alt_R, false},
    {0xBA, GDK_KEY_semicolon, GDK_KEY_colon, true},
    {0xBB, GDK_KEY_equal, GDK_KEY_plus, true},
    {0xBC, GDK_KEY_comma, GDK_KEY_less, true},
    {0xBD, GDK_KEY_minus, GDK_KEY_underscore, true},
    {0xBE, GDK_KEY_period, GDK_KEY_greater, true},
    {0xBF, GDK_KEY_slash, GDK_KEY_question, true},
    {0xC0, GDK_KEY_grave, GDK_KEY_asciitilde, true},
    {0xDB, GDK_KEY_bracketleft, GDK_KEY_braceleft, true},
    {0xDC, GDK_KEY_backslash, GDK_KEY_bar, true},
    {0xDD, GDK_KEY_bracketright, GDK_KEY_braceright, true},
    {0xDE, GDK_KEY_apostrophe, GDK_KEY_quotedbl, true},
};

constexpr guint kShiftedDigits[] = {
    GDK_KEY_parenright,  GDK_KEY_exclam,    GDK_KEY_at,
    GDK_KEY_numbersign,  GDK_KEY_dollar,    GDK_KEY_percent,
    GDK_KEY_asciicircum, GDK_KEY_ampersand, GDK_KEY_asterisk,
    GDK_KEY_parenleft,
};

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
  event->button.x_root = x;
  event->button.y_root = y;
  event->button.button = button;
  event->button.state = state;
  return event;
}

}  // namespace

KeyMapping MapVirtualKey(unsigned virtual_key, bool shift) {
  KeyMapping mapping;
  if (virtual_key >= 'A' && virtual_key <= 'Z') {
    mapping.keyval = shift ? virtual_key : virtual_key - 'A' + 'a';
    mapping.types_character = true;
  } else if (virtual_key >= '0' && virtual_key <= '9') {
    mapping.keyval = shift ? kShiftedDigits[virtual_key - '0'] : virtual_key;
    mapping.types_character = true;
  } else if (virtual_key >= 0x60 && virtual_key <= 0x69) {
    mapping.keyval = GDK_KEY_KP_0 + (virtual_key - 0x60);
    mapping.types_character = true;
  } else if (virtual_key >= 0x70 && virtual_key <= 0x87) {
    mapping.keyval = GDK_KEY_F1 + (virtual_key - 0x70);
  } else {
    for (const VirtualKey& key : kVirtualKeys) {
      if (key.vk == virtual_key) {
        mapping.keyval = shift ? key.shifted : key.keyval;
        mapping.types_character = key.types_character;
        break;
      }
    }
  }
  return mapping;
}

namespace {

// The mouse flags and the GDK modifier state that each stands for.
constexpr struct {
  unsigned flag;
  guint mask;
} kMouseFlagStates[] = {
    {MB_LBUTTON, GDK_BUTTON1_MASK}, {MB_MBUTTON, GDK_BUTTON2_MASK},
    {MB_RBUTTON, GDK_BUTTON3_MASK}, {MB_SHIFT, GDK_SHIFT_MASK},
    {MB_CONTROL, GDK_CONTROL_MASK},
};

}  // namespace

guint MouseFlagsToState(unsigned flags) {
  guint state = 0;
  for (const auto& entry : kMouseFlagStates) {
    if (flags & entry.flag)
      state |= entry.mask;
  }
  return state;
}

unsigned StateToMouseFlags(guint state) {
  unsigned flags = 0;
  for (const auto& entry : kMouseFlagStates) {
    if (state & entry.mask)
      flags |= entry.flag;
  }
  return flags;
}

std::vector<GdkEvent*> MakeMouseEvents(GdkWindow* window,
                                       unsigned message,
                                       double x,
                                       double y,
                                       unsigned flags) {
  std::vector<GdkEvent*> events;
  const guint state = MouseFlagsToState(flags);
  guint button = 0;
  enum { kPress, kRelease, kDouble } kind = kPress;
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
    event->scroll.state = MouseFlagsToState(flags);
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
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  gunichar character = gdk_keyval_to_unicode(keyval);
  if (character >= 0x20 && character != 0x7F) {
    char utf8[8] = {};
    int length = g_unichar_to_utf8(character, utf8);
    event->key.string = g_strndup(utf8, length);
    event->key.length = length;
  } else {
    event->key.string = g_strdup("");
    event->key.length = 0;
  }
  return event;
}

}  // namespace webview
