// The entry of tsl: opens the console, registers the built-ins and the
// run-start resets, and hands the command line to the driver as the shell
// split it, on a thread whose native stack holds calls nested to the
// interpreter's limit (the main thread's is the system's, often smaller).
#include "platform/console_window.h"
#include "platform/events.h"
#include "platform/frame_pump.h"
#include "platform/process_exit.h"
#include "platform/thread_stacks.h"
#include "platform/x_display.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "lang/run/params.h"
#include "app/driver.h"
#include "app/run_start.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <unistd.h>

namespace {
// The console dialog's procedure: OK or Cancel (the close box) hides the
// console and asks the run to end at its next poll; a second close ends
// tsl at once (with the status of a stop that holds the windows open).
bool console_proc(const platform_event &event) {
  if (event.kind == event_init_dialog) return true;
  if (event.kind != event_command || (event.control != 1 && event.control != 2)) return false;
  console_window_hide();
  if (quit_flag == 1) tsl_exit(quit_status);
  quit_flag = 1;
  return true;
}

struct command_line {
  int argc;
  char **argv;
};

void *run_driver(void *data) {
  const command_line *line = static_cast<const command_line *>(data);
  driver_main(line->argc, line->argv);
}
}  // namespace

int main(int argc, char **argv) {
  stop_uncaught_failed_allocations();
  // A terminal shows each line as it is written. To a pipe or a file the
  // text goes in large writes: the frame pump writes out what waits every
  // few milliseconds, before a wait or a read, and at the end.
  if (isatty(fileno(stdout)))
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
  else
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  if (platform_open_display()) {
    set_console_changed_hook(console_window_text_changed);
    console_window_open(console_text, console_proc);
    at_tsl_exit(platform_close_display);
  }
  platform_catch_interrupts(console_window_id(), console_proc);
  register_run_start();
  command_line line{argc, argv};
  pthread_t driver;
  if (!start_thread_with_stack(&driver, run_driver, &line, unit_call_stack_size()))
    driver_main(argc, argv);
  // The driver's thread takes the interrupts; this one waits for the
  // exit that ends the process.
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
  join_thread_with_stack(driver);
  return 0;
}
