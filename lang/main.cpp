// The entry of tsl: opens the console and hands the command line to the
// driver as the shell split it.
#include <cstdio>

#include "lang/console.h"
#include "lang/driver.h"
#include "lang/error_stops.h"
#include "platform/console_window.h"
#include "platform/events.h"
#include "platform/x_display.h"

namespace {
bool console_proc(unsigned long, int message, long wparam, long lparam) {
  return console_dialog_proc(message, wparam, lparam);
}
}  // namespace

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (platform_open_display()) {
    set_console_changed_hook(console_window_text_changed);
    console_window_open(console_text, console_dialog_proc);
    at_tsl_exit(platform_close_display);
  }
  platform_catch_interrupts(console_window_id(), console_proc);
  driver_main(argc, argv);
}
