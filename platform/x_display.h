// The connection to the X server. tsl is windowed when the DISPLAY
// environment variable names a server that opens, and headless otherwise.
// The X types themselves stay inside platform/ (x_display_x11.h).
#pragma once

// Opens the display named by DISPLAY; false (headless) when it is unset,
// empty or does not open. Safe to call more than once.
bool platform_open_display();

bool platform_windowed();

void platform_close_display();
