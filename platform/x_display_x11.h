// The open X connection, for the platform layer's own .cpp files only.
#pragma once

#include <X11/Xlib.h>

// The open display, or null when headless.
Display *platform_display();

// The WM_DELETE_WINDOW atom of the open display.
Atom platform_delete_atom();

// The pointer entered or left a window (pointer true), or the window got
// or lost the input focus: a picture window on a palette visual installs
// its colormap while it has either when no window manager does it.
void note_picture_window_focus(Window window, bool pointer, bool gained);

// Enters a window whose X events go to handler as they come, untranslated
// (the console window: selections, modifiers, the wheel); false when the
// window table is full.
bool platform_register_x_window(Window window, void (*handler)(XEvent &event));
