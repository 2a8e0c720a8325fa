// The display layer's upward hooks, registered as tsl's start registers
// them, for the unit tests that open picture windows.
#pragma once

#include "platform/events.h"
#include "platform/x_display.h"
#include "base/error_stops.h"
#include "display/video.h"

inline void register_display_hooks() {
  platform_set_message_printer(print_platform_message);
  platform_add_pump_hook(video_pump_hook);
  at_stop_idle(present_all_windows);
}
