/*
 * Translates between GDK key values and virtual-key codes in both directions. Letters, digits,
 * numeric-pad digits and function keys are handled by arithmetic on their contiguous ranges.
 * Shifted digit characters come from kShiftedDigits, and every other key comes from kKeys,
 * searched in order. KeyCodeFromGdk folds sided Shift, Ctrl and Alt into the shared code, while
 * GdkKeyFromKeyCode keeps a code's own row, so the two functions are not exact inverses.
 */
#include "platform/key_codes.h"

#include <gdk/gdkkeysyms.h>

namespace platform {

namespace {

// One table row: the key value typed without Shift, the one typed with Shift (the same value when
// Shift does not change the key), and whether the key types a character.
struct Key {
  unsigned code;
  guint keyval;
  guint shifted;
  bool types_character;
};

// Keys other than letters, digits, the numeric pad's digits and the
// function keys. Where two rows have a key, the first is the key's code.
constexpr Key kKeys[] = {
    {0x08, GDK_KEY_BackSpace, GDK_KEY_BackSpace, false},
    {0x09, GDK_KEY_Tab, GDK_KEY_ISO_Left_Tab, false},
    {0x0C, GDK_KEY_Clear, GDK_KEY_Clear, false},
    {0x0D, GDK_KEY_Return, GDK_KEY_Return, false},
    {0x0D, GDK_KEY_KP_Enter, GDK_KEY_KP_Enter, false},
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

// The characters of the digit keys with Shift, from '0'.
constexpr guint kShiftedDigits[] = {
    GDK_KEY_parenright,  GDK_KEY_exclam,    GDK_KEY_at,
    GDK_KEY_numbersign,  GDK_KEY_dollar,    GDK_KEY_percent,
    GDK_KEY_asciicircum, GDK_KEY_ampersand, GDK_KEY_asterisk,
    GDK_KEY_parenleft,
};

// Number of function keys from F1 to F24: 0x87 - 0x70 + 1 = 24. The GDK values F1 onward are
// treated as contiguous too.
constexpr unsigned kFunctionKeys = kKeyCodeF24 - kKeyCodeF1 + 1;

}  // namespace

unsigned KeyCodeFromGdk(guint keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z)
    return keyval - GDK_KEY_a + 'A';
  // Upper-case letters and digits have GDK values equal to their ASCII characters, which are also
  // their key codes, so the value is returned as is.
  if ((keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) ||
      (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)) {
    return keyval;
  }
  // Shifted digit characters map to their digit by index: GDK_KEY_exclam sits at index 1 and
  // returns '0' + 1 = '1'.
  for (unsigned digit = 0; digit < 10; ++digit) {
    if (kShiftedDigits[digit] == keyval)
      return '0' + digit;
  }
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
    return kKeyCodeNumPad0 + (keyval - GDK_KEY_KP_0);
  if (keyval >= GDK_KEY_F1 && keyval < GDK_KEY_F1 + kFunctionKeys)
    return kKeyCodeF1 + (keyval - GDK_KEY_F1);
  // The first row whose unshifted or shifted value matches wins. So Return and KP_Enter both give
  // 0x0D, and Shift_L hits the 0x10 row before the 0xA0 one.
  for (const Key& key : kKeys) {
    if (key.keyval != keyval && key.shifted != keyval)
      continue;
    // Sided modifier rows (0xA0...0xA5) alternate left and right, so halving the offset gives the
    // shared code. Control_R is 0xA3, and 0x10 + 3 / 2 = 0x11; Alt_R is 0xA5, and 0x10 + 5 / 2 =
    // 0x12.
    if (key.code >= kKeyCodeLeftShift && key.code <= kKeyCodeRightAlt)
      return kKeyCodeShift + (key.code - kKeyCodeLeftShift) / 2;
    return key.code;
  }
  return 0;
}

GdkKey GdkKeyFromKeyCode(unsigned key_code, bool shift) {
  GdkKey key;
  if (key_code >= 'A' && key_code <= 'Z') {
    // With Shift, a letter's value is its upper-case character, which equals the code; without
    // Shift it is the lower-case one, so 'A' gives GDK_KEY_a.
    key.keyval = shift ? key_code : key_code - 'A' + 'a';
    key.types_character = true;
  } else if (key_code >= '0' && key_code <= '9') {
    key.keyval = shift ? kShiftedDigits[key_code - '0'] : key_code;
    key.types_character = true;
  } else if (key_code >= kKeyCodeNumPad0 && key_code < kKeyCodeNumPad0 + 10) {
    key.keyval = GDK_KEY_KP_0 + (key_code - kKeyCodeNumPad0);
    key.types_character = true;
  } else if (key_code >= kKeyCodeF1 && key_code < kKeyCodeF1 + kFunctionKeys) {
    key.keyval = GDK_KEY_F1 + (key_code - kKeyCodeF1);
  } else {
    // Remaining codes take the first row with that code, so 0x0D gives Return, not KP_Enter.
    // Function keys, and codes with no row, keep types_character false; codes with no row also
    // keep keyval 0.
    for (const Key& row : kKeys) {
      if (row.code == key_code) {
        key.keyval = shift ? row.shifted : row.keyval;
        key.types_character = row.types_character;
        break;
      }
    }
  }
  return key;
}

}  // namespace platform
