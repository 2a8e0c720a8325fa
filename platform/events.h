// Window events: a small table of the process's windows, each with its
// window procedure, and the pump that dispatches X events to them as
// typed records.
#pragma once

#include <csignal>

enum platform_event_kind {
  event_init_dialog = 1,
  event_command,      // control: 1 OK, 2 Cancel or the close box of a dialog
  event_close,        // the window manager's close box of a plain window
  event_destroy,
  event_paint,
  event_size,         // x, y: the new width and height
  event_key_down,     // key: virtual-key code
  event_key_up,
  event_mouse_move,   // x, y
  event_button_down,  // button: 1 left, 2 right, 3 middle; x, y
  event_button_up,
};

// One event for one window; the fields that its kind does not use are 0.
struct platform_event {
  unsigned long window;  // the window's X id
  platform_event_kind kind;
  int control;
  int key;
  int button;
  int x;
  int y;
};

// A window procedure; true when it handled the event.
typedef bool (*platform_window_proc)(const platform_event &event);

// At most this many windows at once (the console and 64 pictures).
constexpr int max_platform_windows = 72;

// Enters a window into the table; false when the table is full.
bool platform_register_window(unsigned long window, platform_window_proc proc);
void platform_unregister_window(unsigned long window);

// Hooks run after each pump has dispatched the events, and before a
// blocking wait (then with before_wait true): the console window redraws
// its text there, picture windows present what is pending. At most four.
void platform_add_pump_hook(void (*hook)(bool before_wait));

// SIGINT and SIGTERM count as a close of the given window: its procedure
// gets event_command with control 2 at the next pump, and quit_status
// becomes 128 + the signal (130, 143), unless a stop that holds the
// windows open has set it already. A second signal that arrives before
// the first was pumped ends the process at once with that status.
void platform_catch_interrupts(unsigned long window, platform_window_proc proc);

// Removes and dispatches every pending event; never blocks.
void platform_dispatch_pending_events();

// Set by the interrupt handler when an interrupt waits to be dispatched,
// cleared by the dispatch; read in place so that a poll per pixel costs a
// load.
extern volatile sig_atomic_t platform_interrupt_waiting;

// True when an interrupt waits to be dispatched.
inline bool platform_events_interrupted() { return platform_interrupt_waiting != 0; }

// True when an interrupt, or an event that has already been read from
// the X connection, waits to be dispatched. Reads nothing: cheap enough
// to ask per pixel.
bool platform_events_waiting();

// Blocks until an event is pending. False at once when there is no display.
bool platform_wait_for_event();
