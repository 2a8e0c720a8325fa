// Picture windows on the X server: top-level windows of a fixed size that
// show a client-side surface. The surface belongs to the caller; the
// server only ever gets rectangles of it. Every call does nothing (or
// answers 0 / false) when tsl is headless.
#pragma once

#include "platform/events.h"

#include <string>

// The two layouts of a surface: 32-bit words 0x00RRGGBB, or one byte per
// pixel holding a palette index.
enum platform_surface_format { surface_rgb32, surface_index8 };

struct platform_surface {
  const void *pixels;  // row 0 first
  int width, height;
  int pitch;           // bytes from one row to the next
  platform_surface_format format;
};

// The X screen's size in pixels; false when headless.
bool platform_screen_size(int *width, int *height);

// True when the default visual is PseudoColor with 256 colormap entries:
// windows then take palette indices through a colormap of tsl's own.
bool platform_palette_visual();

// Sets the 256 colours (r, g, b bytes) of that colormap; windows opened
// afterwards use it. Nothing unless the visual is a palette one.
void platform_set_palette(const unsigned char rgb[256][3]);

// Opens and maps a window of exactly width x height pixels, titled title,
// whose top left corner is asked at (left, top); the window manager may
// not resize it. Its events go to proc. 0 when headless or when the
// window table is full.
unsigned long platform_open_picture_window(const std::string &title, int left, int top,
                                           int width, int height, platform_window_proc proc);

// Destroys the window; later presents to it do nothing.
void platform_destroy_picture_window(unsigned long window);

// The window is gone (destroyed by tsl or by another client): nothing is
// presented to it again. Called by the owner when it sees event_destroy.
void platform_forget_picture_window(unsigned long window);

// Copies the rectangle x0..x1, y0..y1 (inclusive, clamped to the surface)
// of the surface into the window. Nothing for a window that is gone.
void platform_present(unsigned long window, const platform_surface &surface, int x0, int y0,
                      int x1, int y1);
