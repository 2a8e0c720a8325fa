// The connection to the X server. tsl is windowed when the DISPLAY
// environment variable names a server that opens, and headless otherwise.
#pragma once

#include <X11/Xlib.h>

// Opens the display named by DISPLAY; false (headless) when it is unset,
// empty or does not open. Safe to call more than once.
bool platform_open_display();

// The open display, or null when headless.
Display *platform_display();

bool platform_windowed();

// The WM_DELETE_WINDOW and WM_PROTOCOLS atoms of the open display.
Atom platform_delete_atom();
Atom platform_protocols_atom();

void platform_close_display();
