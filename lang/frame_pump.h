// The frame pump: long-running work calls poll_events as it goes, and the
// window procedures run inside it.
#pragma once

// Set by the first close of the console window and when a picture window
// is destroyed; the next poll_events then ends the process.
extern int quit_flag;

// The virtual-key code of the last key pressed in a picture window.
extern int last_key;

// Dispatches every pending window event without blocking; then exits with
// status 0 when quit_flag is set or the last key was Escape (27).
void poll_events();

// Blocks until a window event arrives (windowed) and then pumps.
// Returns false at once when there is no display to wait on.
bool wait_and_poll_events();

void reset_frame_pump();
