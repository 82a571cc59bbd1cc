#ifndef PLATFORM_MOUSE_FLAGS_H_
#define PLATFORM_MOUSE_FLAGS_H_

#include <gdk/gdk.h>

#include <cstdint>

namespace platform {

// The key flags of a mouse message (MK_LBUTTON, MK_RBUTTON, MK_SHIFT,
// MK_CONTROL, MK_MBUTTON; the web-view library's MB_* flags have the same
// bits) from a GDK modifier state, and back.
unsigned MouseFlagsFromState(guint state);
guint StateFromMouseFlags(unsigned flags);

// The mouse flags among `bits`; every other bit dropped.
unsigned MouseFlagsOf(uintptr_t bits);

}  // namespace platform

#endif  // PLATFORM_MOUSE_FLAGS_H_
