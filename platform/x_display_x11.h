// The open X connection, for the platform layer's own .cpp files only.
#pragma once

#include <X11/Xlib.h>

// The open display, or null when headless.
Display *platform_display();

// The WM_DELETE_WINDOW and WM_PROTOCOLS atoms of the open display.
Atom platform_delete_atom();
Atom platform_protocols_atom();
