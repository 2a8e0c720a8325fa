/*
 * Checks key translation in both directions, the record of held keys, and the platform calls'
 * answers after a reset. X keysyms become virtual key codes, which convert to characters and back.
 * Held keys are state that outlives a call, so the test using it resets it first.
 */
#include <gtest/gtest.h>
// Xlib after gtest: its None and Bool macros clash with gtest's names.
#include "platform/keys.h"
#include "lang/run/platform_ops.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace {
TEST(Keys, KeySymbolsMapToVirtualKeys) {
  struct key_case {
    KeySym symbol;
    int vk;
  };
  // Both cases of a letter share the uppercase code, so XK_a gives 65, while keypad 3 gives 0x63,
  // not the digit row's 0x33.
  const key_case cases[] = {
      {XK_Escape, 27}, {XK_a, 'A'}, {XK_Z, 'Z'}, {XK_5, '5'}, {XK_space, 32},
      {XK_Return, 13}, {XK_F1, 112}, {XK_F12, 123}, {XK_Left, 37}, {XK_Down, 40},
      {XK_KP_3, 0x63}, {XK_semicolon, 0xBA}, {XK_slash, 0xBF}, {XK_Shift_L, 16},
      {XK_Delete, 46}, {XK_VoidSymbol, 0},
  };
  for (const key_case &c : cases) EXPECT_EQ(x_keysym_to_vk(c.symbol), c.vk) << c.symbol;
}

TEST(Keys, CharactersAndKeysOnAUsKeyboard) {
  EXPECT_EQ(platform_key_to_char('A'), 'A');
  EXPECT_EQ(platform_key_to_char('7'), '7');
  EXPECT_EQ(platform_key_to_char(0xBD), '-');
  EXPECT_EQ(platform_key_to_char(0x20), ' ');
  EXPECT_EQ(platform_key_to_char(0x70), 0);  // F1 types nothing
  EXPECT_EQ(platform_char_to_key('a'), 'A');
  // Bit 0x100 marks shift: 'a' gives 0x41, 'A' 0x141.
  EXPECT_EQ(platform_char_to_key('A'), 0x100 | 'A');
  EXPECT_EQ(platform_char_to_key('!'), 0x100 | '1');
  EXPECT_EQ(platform_char_to_key('/'), 0xBF);
  EXPECT_EQ(platform_char_to_key('?'), 0x100 | 0xBF);
  // Where char is signed this is -56, so it must not index a table directly.
  EXPECT_EQ(platform_char_to_key(char(200)), -1);
}

TEST(Keys, KeyDownFollowsPressAndRelease) {
  reset_key_state();
  EXPECT_FALSE(platform_key_down('Q'));
  note_key_state('Q', true);
  EXPECT_TRUE(platform_key_down('Q'));
  note_key_state('Q', false);
  EXPECT_FALSE(platform_key_down('Q'));
  // Codes outside the key range read as up.
  EXPECT_FALSE(platform_key_down(-5));
  EXPECT_FALSE(platform_key_down(1000));
}

TEST(PlatformOps, NoFileEverOpensAndTheMouseIsOutside) {
  reset_platform_ops();
  EXPECT_EQ(platform_open_file("x", 't', 'f'), 0);
  EXPECT_TRUE(platform_end_of_file(nullptr));
  float x = 0, y = 0;
  platform_mouse_position(&x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  EXPECT_FALSE(platform_mouse_button(0));
  EXPECT_FALSE(platform_mouse_button(4));
  float h, m, s;
  get_time_of_day(&h, &m, &s);
  EXPECT_GE(h, 0);
  EXPECT_LT(h, 24);
  // Leaves room for second 60, a leap second.
  EXPECT_LT(s, 61);
}
}  // namespace
