#include "platform/frame_pump.h"

#include "platform/clocks.h"
#include "platform/events.h"
#include "platform/process_exit.h"
#include "platform/x_display.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <stdio_ext.h>

int quit_flag = 0;
int last_key = 0;
int input_seen = 1;
unsigned long mouse_window = 0;
float mouse_x = 0;
float mouse_y = 0;
int mouse_buttons[4];
unsigned long current_picture_window_id = 0;

namespace {
// Callers poll as often as per pixel, and reading the X connection is a
// system call: while nothing waits in the queue, the pump looks at the
// connection (and runs its hooks) only when this long has passed since
// its last look. A close or Escape takes effect within it, and what is
// drawn is shown at this pace.
constexpr int64_t look_interval_ms = 4;
int64_t last_look_ms = INT64_MIN / 2;

// What waits in standard output's buffer (the start of a line on a
// terminal, any text on a pipe or a file) is written out by a poll when
// this long has passed since the last time (so a watcher of a pipe sees
// it soon, without a write per poll), at every look, and before a wait or
// a read.
constexpr int64_t flush_interval_ms = 4;
int64_t last_flush_ms = INT64_MIN / 2;

// Whether standard output holds text not yet written: __fpending's
// test, read in place on a byte stream.
inline bool output_waiting() {
  const FILE *out = stdout;
  if (out->_mode > 0) return __fpending(stdout) > 0;
  return out->_IO_write_ptr > out->_IO_write_base;
}

void flush_output() {
  if (output_waiting()) std::fflush(stdout);
}

// Called with text waiting.
void flush_output_when_due() {
  int64_t now = coarse_clock_ms();
  if (now - last_flush_ms < flush_interval_ms) return;
  last_flush_ms = now;
  std::fflush(stdout);
}

void pump() {
  platform_dispatch_pending_events();
  last_look_ms = coarse_clock_ms();
  flush_output();
}

// A look is due when an event or an interrupt waits, or when the
// interval has passed with a display to look at.
bool look_due() {
  if (platform_events_waiting()) return true;
  return platform_windowed() && coarse_clock_ms() - last_look_ms >= look_interval_ms;
}

void end_when_asked() {
  if (quit_flag == 1 || last_key == 27) tsl_exit(quit_status);
}

// The poll clock: the ask it runs, and 1 from an ask until the work has
// answered it.
std::atomic<void (*)()> clock_ask{nullptr};
std::atomic<int> clock_waiting{0};
bool clock_started = false;

void *run_poll_clock(void *) {
  const timespec interval = {0, long(look_interval_ms) * 1000000};
  for (;;) {
    nanosleep(&interval, nullptr);
    // Waiting is set before the ask, so that an answer that comes at once
    // is not lost.
    clock_waiting.store(1);
    if (void (*ask)() = clock_ask.load()) ask();
    clock_waiting.wait(1);
  }
  return nullptr;
}
}  // namespace

void poll_events() {
  // Headless and with no interrupt waiting, no look is due.
  if ((platform_events_interrupted() || platform_windowed()) && look_due()) {
    pump();
  } else if (output_waiting()) {
    flush_output_when_due();
  }
  end_when_asked();
}

void poll_events_before_input() {
  poll_events();
  flush_output();
}

bool wait_and_poll_events() {
  flush_output();
  if (!platform_wait_for_event()) return false;
  pump();
  end_when_asked();
  return true;
}

void reset_mouse_state() {
  mouse_window = 0;
  mouse_x = mouse_y = 0;
  for (int &b : mouse_buttons) b = 0;
}

void start_poll_clock(void (*ask)()) {
  clock_ask.store(ask);
  if (clock_started) return;
  // The clock takes no interrupts: they go to the threads that poll.
  sigset_t interrupts, before;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &interrupts, &before);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t clock;
  clock_started = pthread_create(&clock, &attributes, run_poll_clock, nullptr) == 0;
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void poll_clock_answered() {
  if (clock_waiting.exchange(0) == 1) clock_waiting.notify_one();
}
