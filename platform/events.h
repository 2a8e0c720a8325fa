// Window events: a small table of the process's windows, each with its
// window procedure, and the pump that dispatches X events to them.
//
// The messages follow the Win32 meaning that the window procedures expect;
// coordinates in lparam are packed as x in the low 16 bits, y in the next.
#pragma once

enum platform_message {
  msg_init_dialog = 1,
  msg_command,      // wparam: control id (1 OK, 2 Cancel or close box)
  msg_close,        // the window manager's close box of a plain window
  msg_destroy,
  msg_paint,
  msg_size,         // lparam: new width and height
  msg_key_down,     // wparam: virtual-key code
  msg_key_up,
  msg_mouse_move,   // lparam: x, y
  msg_button_down,  // wparam: 1 left, 2 right, 3 middle; lparam: x, y
  msg_button_up,
};

// A window procedure: the window's X id, the message and its words.
typedef bool (*platform_window_proc)(unsigned long window, int message,
                                     long wparam, long lparam);

// At most this many windows at once (the console and 64 pictures).
constexpr int max_platform_windows = 72;

// Enters a window into the table; false when the table is full.
bool platform_register_window(unsigned long window, platform_window_proc proc);
void platform_unregister_window(unsigned long window);

// Called on each pump, before the events are read (the console window
// redraws its text there). One hook.
void platform_set_pump_hook(void (*hook)());

// SIGINT and SIGTERM count as a close of the given window: its procedure
// gets msg_command with control id 2 at the next pump. A second signal
// that arrives before the first was pumped ends the process with status 0.
void platform_catch_interrupts(unsigned long window, platform_window_proc proc);

// Removes and dispatches every pending event; never blocks.
void platform_dispatch_pending_events();

// Blocks until an event is pending. False at once when there is no display.
bool platform_wait_for_event();

// Packs a position into an lparam and back.
long platform_pack_xy(int x, int y);
int platform_lparam_x(long lparam);
int platform_lparam_y(long lparam);
