#ifndef PLATFORM_KEY_CODES_H_
#define PLATFORM_KEY_CODES_H_

#include <gdk/gdk.h>

namespace platform {

// The virtual-key codes that code names (the table in key_codes.cc holds
// every code).
inline constexpr unsigned kKeyCodeBack = 0x08;
inline constexpr unsigned kKeyCodeShift = 0x10;
inline constexpr unsigned kKeyCodeControl = 0x11;
inline constexpr unsigned kKeyCodeAlt = 0x12;
inline constexpr unsigned kKeyCodeEscape = 0x1B;
inline constexpr unsigned kKeyCodeEnd = 0x23;
inline constexpr unsigned kKeyCodeHome = 0x24;
inline constexpr unsigned kKeyCodeLeft = 0x25;
inline constexpr unsigned kKeyCodeRight = 0x27;
inline constexpr unsigned kKeyCodeInsert = 0x2D;
inline constexpr unsigned kKeyCodeDelete = 0x2E;
inline constexpr unsigned kKeyCodeNumPad0 = 0x60;
inline constexpr unsigned kKeyCodeF1 = 0x70;
inline constexpr unsigned kKeyCodeF12 = 0x7B;
inline constexpr unsigned kKeyCodeF24 = 0x87;
// The left and right Shift, Ctrl and Alt (0xA0...0xA5).
inline constexpr unsigned kKeyCodeLeftShift = 0xA0;
inline constexpr unsigned kKeyCodeRightAlt = 0xA5;

// The virtual-key code (VK_*) of a GDK key value; 0 when none. A key typed
// with Shift has its unshifted key's code ('!' is '1'), and either Shift,
// Ctrl or Alt has the code of both (VK_SHIFT...), as key messages carry.
unsigned KeyCodeFromGdk(guint keyval);

// The GDK key of a virtual-key code.
struct GdkKey {
  guint keyval = 0;  // 0 when the code has no key
  // The key types a character (letters, digits, space, punctuation): its
  // press reaches a page with the character message, not the key-down.
  bool types_character = false;
};
GdkKey GdkKeyFromKeyCode(unsigned key_code, bool shift);

}  // namespace platform

#endif  // PLATFORM_KEY_CODES_H_
