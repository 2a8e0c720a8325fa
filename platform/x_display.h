// The connection to the X server. tsl is windowed when the DISPLAY
// environment variable names a server that opens, and headless otherwise.
// The X types themselves stay inside platform/ (x_display_x11.h).
#pragma once

// Opens the display named by DISPLAY; false (headless) when it is unset,
// empty or does not open. Safe to call more than once.
bool platform_open_display();

// Whether a display is open: kept with the connection, and read in place
// so that a poll per pixel costs a load.
extern bool platform_display_open;

inline bool platform_windowed() { return platform_display_open; }

void platform_close_display();

// Where the platform layer's messages go (a lost connection, an X error):
// the console once it is set, standard error before.
void platform_set_message_printer(void (*print)(const char *text));
