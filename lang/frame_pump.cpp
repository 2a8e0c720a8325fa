/*
 * Handles the pending window events, flushes stdout so that output shows during long work, and
 * ends the process on quit_flag or Escape.
 */
#include "lang/frame_pump.h"

#include <cstdio>

#include "lang/error_stops.h"
#include "platform/events.h"

int quit_flag = 0;
int last_key = 0;

void poll_events() {
  platform_dispatch_pending_events();
  std::fflush(stdout);
  if (quit_flag == 1 || last_key == 27) tsl_exit(0);
}

bool wait_and_poll_events() {
  if (!platform_wait_for_event()) return false;
  poll_events();
  return true;
}

void reset_frame_pump() {
  quit_flag = 0;
  last_key = 0;
}
