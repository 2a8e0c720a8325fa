// Keys as KEPL programs see them: Win32 virtual-key numbers (Escape 27,
// 'A' 65, F1 112, ...), the key-down table, and the US-layout mapping
// between keys and characters.
#pragma once

// The virtual-key code of an (unshifted) X key symbol (a KeySym); 0 when
// it has none.
int x_keysym_to_vk(unsigned long symbol);

// Records a press or release; the table answers platform_vk_down.
void note_key_state(int vk, bool down);
bool platform_vk_down(int vk);
void reset_key_state();  // kept without a caller: a test entry

// The key's unshifted character on a US keyboard (letters in upper case,
// as Win32's MapVirtualKey gives them); 0 when the key has none.
int vk_to_char(int vk);

// The virtual-key code of a character in the low byte and its shift state
// in the next (1 shift); -1 when no key types it.
int char_to_vk(unsigned char c);
