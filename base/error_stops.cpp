#include "base/error_stops.h"

#include "platform/console_window.h"
#include "platform/frame_pump.h"
#include "platform/process_exit.h"
#include "platform/x_display.h"
#include "base/base_thread_state.h"
#include "base/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

thread_local constinit base_thread_state base_thread = {};

namespace {
constexpr int max_idle_hooks = 4;
void (*idle_hooks[max_idle_hooks])();
int idle_hook_count = 0;

// The stop of a message and status: the thread's catcher's, or the
// process's.
[[noreturn]] void stop_with(const char *message, int status) {
  if (base_thread.stop_catcher) base_thread.stop_catcher(message, status);
  replay_stop(message, status);
}

// Pumps until the user closes a window or presses Escape (poll_events
// then ends the process); returns when the display is gone.
void idle_until_closed() {
  for (int i = 0; i < idle_hook_count; i++) idle_hooks[i]();
  std::fflush(stdout);  // a shell or a pipe sees the message while tsl waits
  while (wait_and_poll_events()) {
  }
}

// An exit on a thread with a catcher (fatal_exit after a message, or
// tsl_exit) is its stop with no message of its own.
void catch_exit(int status) { base_thread.stop_catcher("", status); }

std::terminate_handler terminate_before = nullptr;

// An exception that nothing caught: a failed allocation is its stop, made
// here on the thread it failed on (which can no longer hand it to a
// catcher, nor hold its text); anything else goes on to the handler that
// was set before.
[[noreturn]] void terminate_on_failed_allocation() {
  if (std::exception_ptr uncaught = std::current_exception()) {
    try {
      std::rethrow_exception(uncaught);
    } catch (const std::bad_alloc &) {
      catch_thread_stops(nullptr);
      base_thread.held_writes = nullptr;
      FAILED_MALLOC();
    } catch (...) {
    }
  }
  if (terminate_before) terminate_before();
  std::abort();
}
}  // namespace

void hold_for_reading(int status) {
  if (!console_window_shown()) return;
  quit_status = status;
  idle_until_closed();
}

void at_stop_idle(void (*hook)()) {
  for (int i = 0; i < idle_hook_count; i++)
    if (idle_hooks[i] == hook) return;
  if (idle_hook_count < max_idle_hooks) idle_hooks[idle_hook_count++] = hook;
}

const char *module_file_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void catch_thread_stops(thread_stop_catcher catcher) {
  base_thread.stop_catcher = catcher;
  catch_thread_exits(catcher ? catch_exit : nullptr);
}

void replay_stop(const char *message, int status) {
  console_printf("%s", message);
  tsl_exit(status);
}

void fatal_exit() { tsl_exit(-1); }

void error_stop(const char *message) { stop_with(message, -1); }

void idle_stop(int status) {
  // A failure holds the windows open as a stop does, and the close then
  // ends tsl with the failure's status.
  if (status != 0) tsl_exit(status);
  if (platform_windowed()) idle_until_closed();
  poll_events();
  tsl_exit(0);
}

void table_stop(const char *message) { stop_with(message, 1); }

void case_not_handled(int line, const char *file) {
  char message[160];
  std::snprintf(message, sizeof message, "Case value not handled on line %d of file %s\n", line,
                module_file_name(file));
  stop_with(message, 3);
}

void failed_malloc(int line, const char *file) {
  char message[160];
  std::snprintf(message, sizeof message, "Failed malloc on line %d of file %s\n", line,
                module_file_name(file));
  try {
    stop_with(message, 1);
  } catch (const std::bad_alloc &) {
    // The console's copy of the message could not grow: the message was
    // written out before it, and the stop ends the run all the same.
    tsl_exit(1);
  }
}

void stop_uncaught_failed_allocations() {
  if (std::get_terminate() == terminate_on_failed_allocation) return;
  terminate_before = std::set_terminate(terminate_on_failed_allocation);
}
