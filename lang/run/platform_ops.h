// The platform operations behind the built-ins and the file statements:
// the clock, mouse and keyboard state, and the operations that do nothing
// in this system (cursor, beep, text display, system command, files).
#pragma once

#include <cstdio>
#include <string>

// The files of the KEPL file statements, numbered 1 to 16. No operation
// fills a slot in this system, so every file number is invalid.
struct file_slot {
  FILE *stream;
  bool readable;
  bool writable;
  bool open;
};
constexpr int max_files = 16;
extern file_slot file_table[max_files + 1];

void get_time_of_day(float *hours, float *minutes, float *seconds);
void platform_mouse_position(float *x, float *y);
bool platform_mouse_button(int button);
int platform_last_key();
bool platform_key_down(int vk);
char platform_key_to_char(int vk);
int platform_char_to_key(char c);
void platform_show_cursor();
void platform_hide_cursor();
void platform_beep();
void platform_show_text();
void platform_hide_text();
void platform_system(const std::string &command);
int platform_open_file(const std::string &name, char mode1, char mode2);
void platform_close_file(FILE *stream);
bool platform_end_of_file(FILE *stream);

void reset_platform_ops();  // kept without a caller: a test entry
