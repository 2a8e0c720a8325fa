// Display windows: the one drawing surface of every renderer.
//
// A display window is a picture-sized drawing target with an id 1..64.
// Each drawing operation goes to its picture window (video.h) unless the
// window was opened without a screen, and into its main colour buffer
// unless it was opened without a buffer. The colour buffer is what image
// files, textures grabbed from the picture, antialiasing, supersampling
// and stereo read back; a second buffer of the same layout, the overlay,
// composes the two eyes of a stereo picture.
//
// Coordinates are integer pixels, x right and y down, 0..width and
// 0..height (a buffer has one spare column and row). Writes outside that
// range are ignored and reads there give black. Colours are floats 0..1.
#pragma once

#include "base/vectors.h"

#include <cstddef>
#include <cstdint>

// One buffer of 32-bit words, 0x00BBGGRR, row stride width + 1. A word
// whose top byte is not 0 is background: it holds the buffer's clear
// colour whatever its low bytes say. Clears are lazy: a sector map of one
// byte per 8 x 8 pixels (1 = clean, every pixel background) keeps a clear
// down to the sectors written since the last one.
struct color_buffer {
  // The changed rectangle, inclusive bounds; empty (min 32767, max -1)
  // after a clear.
  int changed_min_x, changed_min_y, changed_max_x, changed_max_y;
  uint32_t *pixels;        // (height + 1) x (width + 1); null until first used
  std::size_t pixel_bytes;  // the pixels' block, as page_blocks gave it
  uint8_t *sector_buffer;  // (sectors down + 1) x (sectors across + 1)
  float clear_r, clear_g, clear_b;
  uint32_t packed_clear;  // top byte 1
};

struct display_window {
  int width, height;
  int half_width, half_height;
  int screen_right, screen_bottom, screen_left, screen_top;
  int id;
  int picture_window_id;  // 0 without an on-screen window
  int hold, no_screen, no_buffer;
  int pen_x, pen_y;
  float r, g, b;  // the drawing colour
  uint32_t packed;
  float clear_r, clear_g, clear_b;  // the colour of the last clear
  color_buffer main;
  color_buffer overlay;
  int sectors_across, sectors_down;
  display_window *next;
};

// The largest picture side, in pixels.
constexpr int max_picture_size = 16384;

// Run start: the picture windows' own start (init_video), the window table
// emptied, flags hold 0, no_screen 0, no_buffer 1, picture geometry 0.
void init_display();

// Opens a window of width x height centred at (centre x, centre y) on the
// screen, with the current flags, and selects it; returns its id. A side
// below 1 or above max_picture_size stops with an "Error - " message
// (status 255); a 65th window with "Error - opened too many windows\n"
// (status 1).
int display_open(const char *title, int width, int height, int centre_x, int centre_y);

// Makes a window current: its flags become the current flags, its size
// the picture geometry. An id that is not open stops with "Error -
// invalid window id\n", status 1.
void display_select(int id);
void display_close(int id);  // kept without a caller: nothing calls it yet
int display_current_id();
display_window *find_display_window(int id);

// Hold (0 or 1; another value is a case not handled): the current flag,
// the current picture window's hold and the hold new ones start with.
void display_set_hold(int flag);
int display_get_hold();
// These take effect in windows opened afterwards.
void display_set_no_screen(int flag);
void display_set_no_buffer(int flag);
int display_get_no_screen();  // kept without a caller: nothing calls it yet
// The current window draws into a colour buffer from now on, however it
// was opened.
void display_add_buffer();

// The drawing colour: each channel clamped to 0..1 (NaN as 0).
void display_set_color(float r, float g, float b);
void display_get_color(float *r, float *g, float *b);

void display_move_to(int x, int y);
void display_line_to(int x, int y);  // both ends drawn in the buffer
void display_line(int x0, int y0, int x1, int y1);
void display_plot(int x, int y);
// Pixels x0, x0 + 1, ... of row y, each in its colour (n colours):
// display_set_color then display_plot for each in turn.
void display_plot_colors(int x0, int y, const vec3 *colors, int n);
// The word display_plot_colors draws for a colour.
uint32_t drawn_color_word(vec3 c);
// drawn_color_word of each of n colours, into words.
void drawn_color_words(const vec3 *colors, int n, uint32_t *words);
// The same as display_plot_colors for colours whose drawn words are
// given, the first of them and the last being first and last.
void display_plot_words(int x0, int y, const uint32_t *words, int n, vec3 first, vec3 last);
void display_span(int x0, int x1, int y);
void display_rect(int x0, int y0, int x1, int y1);
void display_clear();  // to the drawing colour
// The same for the clear that follows display_open, nothing drawn
// between: a picture window's surface is not written again where the
// colour is the black it was opened with (picture_clear_opened).
void display_clear_opened();
void display_frame();  // a white border round the picture

// Read-back of the main buffer: black without a buffer or outside it,
// the clear colour for a background pixel.
void display_pixel_color(int x, int y, float *r, float *g, float *b);
void display_pixel_rgb(int x, int y, int *r, int *g, int *b);

// Shows what changed: display_update unless the window is held (the
// renderers call it as they go), display_flush always (once at the end of
// a picture); display_refresh_all shows the whole window.
void display_update();
void display_flush();
void display_refresh_all();  // kept without a caller: nothing calls it yet

// Stereo: clear the overlay (and set the drawing colour to black), add
// each eye's picture seen through its eye colour, then make the overlay
// the main buffer and show it.
void display_clear_overlay();
void display_blend_overlay(float r, float g, float b);
void display_show_overlay();

// 0x00BBGGRR, each channel (int)(c x 255) of c clamped to 0..1; NaN and
// -inf give 0, +inf 255.
uint32_t pack_display_color(float r, float g, float b);
// The channels of a drawn word as byte / 255.
void unpack_display_color(uint32_t word, float *r, float *g, float *b);
