#ifndef PLATFORM_KEY_CODES_H_
#define PLATFORM_KEY_CODES_H_

#include <gdk/gdk.h>

namespace platform {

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
