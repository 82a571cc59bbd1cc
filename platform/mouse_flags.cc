#include "platform/mouse_flags.h"

namespace platform {

namespace {

// The mouse flags and the GDK modifier state that each stands for.
struct MouseFlagState {
  unsigned flag;
  guint mask;
};
constexpr MouseFlagState kMouseFlagStates[] = {
    {0x0001, GDK_BUTTON1_MASK},  // MK_LBUTTON
    {0x0002, GDK_BUTTON3_MASK},  // MK_RBUTTON
    {0x0004, GDK_SHIFT_MASK},    // MK_SHIFT
    {0x0008, GDK_CONTROL_MASK},  // MK_CONTROL
    {0x0010, GDK_BUTTON2_MASK},  // MK_MBUTTON
};

// The `to` bits of the entries whose `from` bits are in `bits`.
unsigned Translate(uintptr_t bits,
                   unsigned MouseFlagState::*from,
                   unsigned MouseFlagState::*to) {
  unsigned out = 0;
  for (const MouseFlagState& entry : kMouseFlagStates) {
    if (bits & entry.*from)
      out |= entry.*to;
  }
  return out;
}

}  // namespace

unsigned MouseFlagsFromState(guint state) {
  return Translate(state, &MouseFlagState::mask, &MouseFlagState::flag);
}

guint StateFromMouseFlags(unsigned flags) {
  return Translate(flags, &MouseFlagState::flag, &MouseFlagState::mask);
}

unsigned MouseFlagsOf(uintptr_t bits) {
  return Translate(bits, &MouseFlagState::flag, &MouseFlagState::flag);
}

}  // namespace platform
