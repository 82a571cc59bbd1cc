/*
 * Table-driven tests of the translations between GDK key values and virtual-key codes, and between
 * GDK modifier and button states and mouse flags. Each row is checked in turn. The key name, code
 * or state is streamed into any failure message, so a failing row can be told apart. The key tests
 * cover both directions: shifted characters, numeric-pad and function keys, sided modifiers, and
 * values with no counterpart.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "platform/mouse_flags.h"

namespace platform {
namespace {

// Shifted characters map back to the key that types them, and values with no code, such as Greek
// letters, expect 0.
TEST(KeyCodesTest, GdkKeysHaveTheirKeyCodes) {
  const struct {
    guint keyval;
    unsigned code;
  } kCases[] = {
      {GDK_KEY_a, 'A'},
      {GDK_KEY_Z, 'Z'},
      {GDK_KEY_7, '7'},
      {GDK_KEY_exclam, '1'},  // Shift+1
      {GDK_KEY_parenright, '0'},
      {GDK_KEY_KP_0, 0x60},
      {GDK_KEY_KP_9, 0x69},
      {GDK_KEY_F1, 0x70},
      {GDK_KEY_F12, 0x7B},
      {GDK_KEY_F24, 0x87},
      {GDK_KEY_BackSpace, 0x08},
      {GDK_KEY_Tab, 0x09},
      {GDK_KEY_ISO_Left_Tab, 0x09},  // Shift+Tab
      {GDK_KEY_Return, 0x0D},
      {GDK_KEY_KP_Enter, 0x0D},
      {GDK_KEY_Shift_L, 0x10},
      {GDK_KEY_Shift_R, 0x10},
      {GDK_KEY_Control_R, 0x11},
      {GDK_KEY_Alt_L, 0x12},
      {GDK_KEY_Alt_R, 0x12},
      {GDK_KEY_Escape, 0x1B},
      {GDK_KEY_space, 0x20},
      {GDK_KEY_Page_Up, 0x21},
      {GDK_KEY_Left, 0x25},
      {GDK_KEY_Down, 0x28},
      {GDK_KEY_Insert, 0x2D},
      {GDK_KEY_Delete, 0x2E},
      {GDK_KEY_semicolon, 0xBA},
      {GDK_KEY_colon, 0xBA},
      {GDK_KEY_quotedbl, 0xDE},
      {GDK_KEY_Greek_alpha, 0},
      {GDK_KEY_VoidSymbol, 0},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(KeyCodeFromGdk(c.keyval), c.code) << gdk_keyval_name(c.keyval);
}

// Sided modifier codes (0xA1, 0xA5) give the sided key, while the shared code 0x10 gives the left
// one. F keys, Return and codes with no row (0x07, 0xFF) expect types_character false.
TEST(KeyCodesTest, KeyCodesHaveTheirGdkKeys) {
  const struct {
    unsigned code;
    guint keyval;
    bool shift;
    bool types_character;
  } kCases[] = {
      {'A', GDK_KEY_a, false, true},
      {'A', GDK_KEY_A, true, true},
      {'2', GDK_KEY_2, false, true},
      {'2', GDK_KEY_at, true, true},
      {0x65, GDK_KEY_KP_5, false, true},
      {0x7B, GDK_KEY_F12, false, false},
      {0x87, GDK_KEY_F24, false, false},
      {0x09, GDK_KEY_ISO_Left_Tab, true, false},
      {0x0D, GDK_KEY_Return, false, false},
      {0x10, GDK_KEY_Shift_L, false, false},
      {0xA1, GDK_KEY_Shift_R, false, false},
      {0xA5, GDK_KEY_Alt_R, false, false},
      {0x20, GDK_KEY_space, false, true},
      {0x2E, GDK_KEY_Delete, false, false},
      {0xBF, GDK_KEY_question, true, true},
      {0x6B, GDK_KEY_KP_Add, false, true},
      {0x07, 0, false, false},
      {0xFF, 0, false, false},
  };
  for (const auto& c : kCases) {
    const GdkKey key = GdkKeyFromKeyCode(c.code, c.shift);
    EXPECT_EQ(key.keyval, c.keyval) << c.code << " shift " << c.shift;
    EXPECT_EQ(key.types_character, c.types_character) << c.code;
  }
}

TEST(MouseFlagsTest, StatesAndFlagsGoBothWays) {
  const struct {
    guint state;
    unsigned flags;
  } kCases[] = {
      {0, 0},
      {GDK_BUTTON1_MASK, 0x01},
      {GDK_BUTTON3_MASK, 0x02},
      {GDK_SHIFT_MASK, 0x04},
      {GDK_CONTROL_MASK, 0x08},
      {GDK_BUTTON2_MASK, 0x10},
      {GDK_BUTTON1_MASK | GDK_SHIFT_MASK | GDK_CONTROL_MASK, 0x0D},
  };
  // Each row is checked both ways, so the mapping must be one-to-one on these bits. The last row
  // shows that flags combine by OR: 0x01 | 0x04 | 0x08 = 0x0D.
  for (const auto& c : kCases) {
    EXPECT_EQ(MouseFlagsFromState(c.state), c.flags) << c.state;
    EXPECT_EQ(StateFromMouseFlags(c.flags), c.state) << c.flags;
  }
}

TEST(MouseFlagsTest, OtherBitsAreDropped) {
  // Alt, Caps Lock and the fourth and fifth buttons have no mouse flag.
  EXPECT_EQ(
      MouseFlagsFromState(GDK_MOD1_MASK | GDK_LOCK_MASK | GDK_BUTTON4_MASK |
                          GDK_BUTTON5_MASK | GDK_BUTTON2_MASK),
      0x10u);
  // Flag bits 0x20 and 0x40 have no state bit, so only button 1 survives.
  EXPECT_EQ(StateFromMouseFlags(0x20 | 0x40 | 0x01), guint{GDK_BUTTON1_MASK});
  // A wheel message's wParam: the delta above, the flags below.
  EXPECT_EQ(MouseFlagsOf(0x00780020 | 0x0040 | 0x0008 | 0x0001), 0x09u);
}

}  // namespace
}  // namespace platform
