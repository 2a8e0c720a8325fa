#include "platform/frame_pump.h"

#include "platform/events.h"
#include "platform/process_exit.h"

#include <cstdio>
#include <stdio_ext.h>

int quit_flag = 0;
int last_key = 0;
int input_seen = 1;
unsigned long mouse_window = 0;
float mouse_x = 0;
float mouse_y = 0;
int mouse_buttons[4];
unsigned long current_picture_window_id = 0;

void poll_events() {
  platform_dispatch_pending_events();
  // Callers poll per pixel: flush only when text is waiting in the buffer.
  if (__fpending(stdout) > 0) std::fflush(stdout);
  if (quit_flag == 1 || last_key == 27) tsl_exit(quit_status);
}

bool wait_and_poll_events() {
  if (!platform_wait_for_event()) return false;
  poll_events();
  return true;
}

void reset_mouse_state() {
  mouse_window = 0;
  mouse_x = mouse_y = 0;
  for (int &b : mouse_buttons) b = 0;
}
