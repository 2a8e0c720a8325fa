/*
 * Answers the run's questions about the clock, mouse and keyboard, the last two from state the
 * platform layer keeps; a file open gives 0.
 */
#include "lang/run/platform_ops.h"

#include "platform/frame_pump.h"
#include "platform/keys.h"

#include <ctime>

file_slot file_table[max_files + 1];

void get_time_of_day(float *hours, float *minutes, float *seconds) {
  std::time_t now = std::time(nullptr);
  std::tm local;
  // A failed clock read (-1) or a time that localtime_r can not convert gives midnight, so the
  // results are set on either path.
  if (now < 0 || !localtime_r(&now, &local)) {
    *hours = *minutes = *seconds = 0;
    return;
  }
  *hours = float(local.tm_hour);
  *minutes = float(local.tm_min);
  *seconds = float(local.tm_sec);
}

void platform_mouse_position(float *x, float *y) {
  // Without the first test, two ids of 0 would match and give a position.
  if (mouse_window != 0 && mouse_window == current_picture_window_id) {
    *x = mouse_x;
    *y = mouse_y;
  } else {
    *x = -1;
    *y = -1;
  }
}

bool platform_mouse_button(int button) {
  return button >= 1 && button <= 3 && mouse_buttons[button] == 1;
}

int platform_last_key() { return last_key; }
bool platform_key_down(int vk) { return platform_vk_down(vk); }
char platform_key_to_char(int vk) { return char(vk_to_char(vk) & 0xff); }
// Where char is signed, byte 0xE9 would reach char_to_vk as -23 without this cast.
int platform_char_to_key(char c) { return char_to_vk(static_cast<unsigned char>(c)); }

void platform_show_cursor() {}
void platform_hide_cursor() {}
void platform_beep() {}
void platform_show_text() {}
void platform_hide_text() {}
void platform_system(const std::string &) {}
int platform_open_file(const std::string &, char, char) { return 0; }
void platform_close_file(FILE *) {}
bool platform_end_of_file(FILE *) { return true; }

void reset_platform_ops() {
  for (file_slot &slot : file_table) slot = file_slot{};
  reset_mouse_state();
}
