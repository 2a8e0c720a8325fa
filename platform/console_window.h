// The console window: a top-level X window titled "Tessellon" that shows
// the console text scrolled to its end.
#pragma once

#include "platform/events.h"

#include <string>

// Opens and shows the window when a display is open; text gives the text
// to show, proc gets its events (a close arrives as event_command with
// control 2, as the close box of a dialog). False when headless.
bool console_window_open(const std::string &(*text)(), platform_window_proc proc);

// The text changed: the window redraws at the next pump.
void console_window_text_changed();

// Hides the window (it stays in the table; a later close cannot come).
void console_window_hide();

// True while the window is open and not hidden.
bool console_window_shown();

// The X id of the window, 0 when there is none.
unsigned long console_window_id();
