/*
 * Translates between X key symbols, Win32 virtual-key codes and US-layout characters, and
 * remembers which keys are down. Letters, digits and keypad digits are converted by offset within
 * their ranges, punctuation through one table that serves both directions, and the remaining keys
 * by switch. The key-down table is separate state: it is indexed by virtual-key code, so a caller
 * converts a key symbol before recording it.
 */
#include "platform/keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace {
// Indexed by virtual-key code; entry 0 stays false, since 0 means that a key symbol has no code.
bool key_down_table[256];

// Punctuation keys of the US layout: unshifted, shifted, virtual key.
struct oem_key {
  char plain;
  char shifted;
  int vk;
};
constexpr oem_key oem_keys[] = {
    {';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD},
    {'.', '>', 0xBE}, {'/', '?', 0xBF}, {'`', '~', 0xC0}, {'[', '{', 0xDB},
    {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE},
};
constexpr char shifted_digits[] = ")!@#$%^&*(";  // shift + 0..9
}  // namespace

int x_keysym_to_vk(unsigned long s) {
  // Both letter cases give the upper-case code, so Shift does not change which key is reported:
  // XK_a and XK_A both give 65.
  if (s >= XK_a && s <= XK_z) return int('A' + (s - XK_a));
  if (s >= XK_A && s <= XK_Z) return int('A' + (s - XK_A));
  if (s >= XK_0 && s <= XK_9) return int('0' + (s - XK_0));
  if (s >= XK_F1 && s <= XK_F24) return int(0x70 + (s - XK_F1));
  if (s >= XK_KP_0 && s <= XK_KP_9) return int(0x60 + (s - XK_KP_0));
  // Key symbols in the ASCII range equal their character codes, so they compare directly with the
  // table. Either character of a key finds it: ';' and ':' both give 0xBA.
  if (s < 0x80) {
    for (const oem_key &k : oem_keys)
      if (KeySym(k.plain) == s || KeySym(k.shifted) == s) return k.vk;
  }
  switch (s) {
    case XK_BackSpace: return 0x08;
    case XK_Tab: case XK_ISO_Left_Tab: return 0x09;
    case XK_Return: case XK_KP_Enter: return 0x0D;
    case XK_Shift_L: case XK_Shift_R: return 0x10;
    case XK_Control_L: case XK_Control_R: return 0x11;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return 0x12;
    case XK_Pause: return 0x13;
    case XK_Caps_Lock: return 0x14;
    case XK_Escape: return 0x1B;
    case XK_space: return 0x20;
    case XK_Prior: case XK_KP_Prior: return 0x21;
    case XK_Next: case XK_KP_Next: return 0x22;
    case XK_End: case XK_KP_End: return 0x23;
    case XK_Home: case XK_KP_Home: return 0x24;
    case XK_Left: case XK_KP_Left: return 0x25;
    case XK_Up: case XK_KP_Up: return 0x26;
    case XK_Right: case XK_KP_Right: return 0x27;
    case XK_Down: case XK_KP_Down: return 0x28;
    case XK_Print: return 0x2C;
    case XK_Insert: case XK_KP_Insert: return 0x2D;
    case XK_Delete: case XK_KP_Delete: return 0x2E;
    case XK_KP_Multiply: return 0x6A;
    case XK_KP_Add: return 0x6B;
    case XK_KP_Subtract: return 0x6D;
    case XK_KP_Decimal: return 0x6E;
    case XK_KP_Divide: return 0x6F;
    case XK_Num_Lock: return 0x90;
    case XK_Scroll_Lock: return 0x91;
    default: return 0;
  }
}

void note_key_state(int vk, bool down) {
  // The bounds drop 0 and keep an out-of-range code from writing outside the table.
  if (vk > 0 && vk < 256) key_down_table[vk] = down;
}

bool platform_vk_down(int vk) { return vk > 0 && vk < 256 && key_down_table[vk]; }

void reset_key_state() {
  for (bool &k : key_down_table) k = false;
}

int vk_to_char(int vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
  // Keypad digits lose their origin here: 0x65 gives '5', the same as the main-row key.
  if (vk >= 0x60 && vk <= 0x69) return '0' + (vk - 0x60);
  for (const oem_key &k : oem_keys)
    if (k.vk == vk) return k.plain;
  switch (vk) {
    case 0x08: return 0x08;
    case 0x09: return 0x09;
    case 0x0D: return 0x0D;
    case 0x1B: return 0x1B;
    case 0x20: return ' ';
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    default: return 0;
  }
}

int char_to_vk(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return 0x100 | c;
  if (c >= '0' && c <= '9') return c;
  // The index in the string is the digit: '%' stands at 5, so it gives 0x100 | '5', which is
  // 0x135.
  for (int d = 0; d < 10; d++)
    if (shifted_digits[d] == char(c)) return 0x100 | ('0' + d);
  for (const oem_key &k : oem_keys) {
    if (k.plain == char(c)) return k.vk;
    if (k.shifted == char(c)) return 0x100 | k.vk;
  }
  switch (c) {
    case ' ': return 0x20;
    case 0x08: return 0x08;
    case 0x09: return 0x09;
    case 0x0D: return 0x0D;
    case 0x0A: return 0x20D;  // ctrl + Enter, as Win32 maps line feed
    case 0x1B: return 0x1B;
    // Not 0, as the other lookups return, but -1, whose low byte and shift bits are all set; test
    // for it before splitting the result.
    default: return -1;
  }
}
