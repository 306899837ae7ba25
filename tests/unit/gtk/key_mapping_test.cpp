// The desktop key table: GDK keyvals to the Windows virtual-key codes scripts test.
#if KQ_HAVE_GTK
#include "gtk/key_mapping.h"
#endif

#if KQ_HAVE_GTK
#include <gdk/gdkkeysyms.h>
#endif
#include <gtest/gtest.h>

namespace kq {
namespace {

#if KQ_HAVE_GTK
struct KeyCase {
  uint32_t keyval;
  int code;
};

TEST(KeyMappingTest, MapsEachKindOfKeyToItsWindowsCode) {
  const KeyCase cases[] = {
      // Letters in both cases, digits.
      {GDK_KEY_a, 'A'},
      {GDK_KEY_A, 'A'},
      {GDK_KEY_z, 'Z'},
      {GDK_KEY_Z, 'Z'},
      {GDK_KEY_m, 'M'},
      {GDK_KEY_0, '0'},
      {GDK_KEY_9, '9'},
      // Editing and control keys; both keys of a pair give one code.
      {GDK_KEY_space, 32},
      {GDK_KEY_Return, 13},
      {GDK_KEY_KP_Enter, 13},
      {GDK_KEY_Escape, 27},
      {GDK_KEY_Tab, 9},
      {GDK_KEY_ISO_Left_Tab, 9},
      {GDK_KEY_BackSpace, 8},
      {GDK_KEY_Shift_L, 0x10},
      {GDK_KEY_Shift_R, 0x10},
      {GDK_KEY_Control_L, 0x11},
      {GDK_KEY_Control_R, 0x11},
      {GDK_KEY_Alt_L, 0x12},
      {GDK_KEY_Alt_R, 0x12},
      // Navigation.
      {GDK_KEY_Left, 0x25},
      {GDK_KEY_Up, 0x26},
      {GDK_KEY_Right, 0x27},
      {GDK_KEY_Down, 0x28},
      {GDK_KEY_Page_Up, 0x21},
      {GDK_KEY_Page_Down, 0x22},
      {GDK_KEY_End, 0x23},
      {GDK_KEY_Home, 0x24},
      {GDK_KEY_Insert, 0x2D},
      {GDK_KEY_Delete, 0x2E},
      // Function keys.
      {GDK_KEY_F1, 0x70},
      {GDK_KEY_F10, 0x79},
      {GDK_KEY_F12, 0x7B},
      // Numeric keypad with Num Lock on, then off (its keys then act as the navigation keys).
      {GDK_KEY_KP_0, 0x60},
      {GDK_KEY_KP_5, 0x65},
      {GDK_KEY_KP_9, 0x69},
      {GDK_KEY_KP_Multiply, 0x6A},
      {GDK_KEY_KP_Add, 0x6B},
      {GDK_KEY_KP_Subtract, 0x6D},
      {GDK_KEY_KP_Decimal, 0x6E},
      {GDK_KEY_KP_Divide, 0x6F},
      {GDK_KEY_KP_Home, 0x24},
      {GDK_KEY_KP_Up, 0x26},
      {GDK_KEY_KP_Page_Down, 0x22},
      {GDK_KEY_KP_Insert, 0x2D},
      {GDK_KEY_KP_Delete, 0x2E},
      {GDK_KEY_KP_Begin, 0x0C},
      // Punctuation (US layout), and the Japanese layout's own unshifted symbols.
      {GDK_KEY_semicolon, 0xBA},
      {GDK_KEY_equal, 0xBB},
      {GDK_KEY_comma, 0xBC},
      {GDK_KEY_minus, 0xBD},
      {GDK_KEY_period, 0xBE},
      {GDK_KEY_slash, 0xBF},
      {GDK_KEY_grave, 0xC0},
      {GDK_KEY_bracketleft, 0xDB},
      {GDK_KEY_backslash, 0xDC},
      {GDK_KEY_bracketright, 0xDD},
      {GDK_KEY_apostrophe, 0xDE},
      {GDK_KEY_at, 0xC0},
      {GDK_KEY_colon, 0xBA},
      {GDK_KEY_asciicircum, 0xDE},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(WindowsKeyFromKeyval(c.keyval), c.code) << "keyval 0x" << std::hex << c.keyval;
  }
}

TEST(KeyMappingTest, KeysWithoutAWindowsCodeGiveZero) {
  const uint32_t keyvals[] = {
      0, GDK_KEY_VoidSymbol, GDK_KEY_exclam, GDK_KEY_AudioRaiseVolume, GDK_KEY_dead_acute, GDK_KEY_F24 + 1};
  for (uint32_t keyval : keyvals)
    EXPECT_EQ(WindowsKeyFromKeyval(keyval), 0) << "keyval 0x" << std::hex << keyval;
}

// Every code lands inside the 256-entry key-down table, and the Escape code (which closes the
// player) comes from the Escape key alone.
TEST(KeyMappingTest, CodesFitTheKeyTableAndOnlyEscapeCloses) {
  for (uint32_t keyval = 0; keyval <= 0xFFFF; ++keyval) {
    int code = WindowsKeyFromKeyval(keyval);
    ASSERT_GE(code, 0);
    ASSERT_LT(code, 256);
    if (code == 27) {
      EXPECT_EQ(keyval, static_cast<uint32_t>(GDK_KEY_Escape));
    }
  }
}

#else
TEST(KeyMappingTest, NotBuiltIn) { GTEST_SKIP() << "built without GTK"; }
#endif

}  // namespace
}  // namespace kq
