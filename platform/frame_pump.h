// The frame pump: long-running work calls poll_events as it goes, and the
// window procedures run inside it. The input state that the window
// procedures write and the input built-ins read lives here too.
#pragma once

// Set by the first close of the console window and when a picture window
// is destroyed; the next poll_events then ends the process.
extern int quit_flag;

// The virtual-key code of the last key pressed in a picture window.
extern int last_key;

// 1 after any key or mouse event in a picture window (1 from the start).
extern int input_seen;

// Mouse state: the window of the last mouse move, its position there, and
// the buttons held (index 1 left, 2 right, 3 middle; 1 while held).
extern unsigned long mouse_window;
extern float mouse_x;
extern float mouse_y;
extern int mouse_buttons[4];

// The X id of the current picture window (0 while there is none): the
// mouse position counts only in it.
extern unsigned long current_picture_window_id;

// Dispatches every pending window event without blocking, and runs the
// pump hooks; then exits with quit_status (process_exit) when quit_flag is
// set or the last key was Escape (27). Cheap enough to call per pixel: it
// reads the X connection, and writes out a line that standard output holds
// unended, only every few milliseconds, or at once when events or an
// interrupt already wait.
void poll_events();

// poll_events, then writes out what waits in standard output: before a
// read of standard input, which may wait for what the text asks.
void poll_events_before_input();

// Blocks until a window event arrives (windowed) and then pumps.
// Returns false at once when there is no display to wait on.
bool wait_and_poll_events();

// Clears the mouse state.
void reset_mouse_state();

// The clock that asks long-running work which polls no other way (the
// interpreter's loops and calls) to poll at the pump's own pace: once
// started, about every look interval it calls ask, on a thread of its
// own, so ask may only store a flag that the work reads in place (the
// work's own thread then polls). After each ask the clock waits until
// poll_clock_answered says the work has seen it: while no work runs
// (after the run, in an idle loop) it sleeps. A second start changes the
// ask.
void start_poll_clock(void (*ask)());
// Called by the work, on seeing the flag that ask stored, before it polls.
void poll_clock_answered();
