// Picture windows: the windows in which pictures appear.
//
// Each picture window draws into a surface of its own in memory and shows
// the changed part of it on request. On an X server the surface backs a
// top-level window of exactly the picture's size; headless the surface is
// all there is. On a display with a 256-colour palette (PseudoColor) the
// surface holds palette indices: the twenty static colours at 0-9 and
// 246-255 and a 6 x 6 x 6 colour cube from 10, drawn plain or with
// ordered dithering. Elsewhere it holds 32-bit colours.
//
// Drawing follows the raster rules that the renderers were made for: a
// line leaves out its end point, a filled rectangle covers its inclusive
// bounds, and a dithered fill reads the dither pattern at (y & 7, x & 7)
// just as the pixel writers do.
#pragma once

#include <cstdint>

// A rectangle of pixels with inclusive bounds, empty while x1 < x0 or
// y1 < y0.
struct picture_rect {
  int x0, y0, x1, y1;
};

struct picture_window {
  int id;  // 1..64
  int width, height;
  int half_width, half_height;
  // The place on the screen (place_on_screen): right = left + width - 1,
  // bottom = top + height - 1.
  int screen_right, screen_bottom, screen_left, screen_top;
  int hold;            // refresh only at display_flush
  int dither;          // pixel writes dither
  int dithered_fills;  // fills dither too
  unsigned long window;  // the X window; 0 headless or once it is closed
  // The surface: palette indices (pitch = width rounded up to 4 bytes) or
  // 0x00RRGGBB words (pitch = 4 width), row 0 first.
  uint8_t *surface;
  int pitch;
  bool indexed;
  uint32_t pen_color;     // the colour the pen pixel was made for
  uint32_t pen_pixel;     // what a line writes
  uint32_t brush_color;   // the colour the brush pixel was made for
  uint32_t brush_pixel;   // what a solid fill writes
  picture_rect dirty;           // drawn since the last refresh
  picture_rect drawn;           // drawn since the last clear
  picture_rect refresh;         // to show after a clear
  picture_rect previous_clear;  // drawn before the last clear
  picture_rect fill;            // filled by the last clear
  picture_rect pending;         // refreshed but not yet shown on the server
  uint8_t changed;
  uint8_t cleared;  // a clear not yet shown
  int pen_x, pen_y;
  uint32_t color;             // 0x02BBGGRR
  uint32_t last_clear_color;  // 0x02BBGGRR
  picture_window *next;
};

// Run start: empties the window table, defaults hold, dither and dithered
// fills to 0, reads the screen size (1024 x 768 headless), builds the
// Bayer matrix and selects the dithered pixel writers.
void init_video();

// A channel 0..1 as a byte, truncated; NaN and values below 0 give 0: the
// packing of every colour the display and the windows store.
uint32_t channel_byte(float c);

// The hooks that the platform layer calls, registered by tsl's start:
// platform messages (a lost X connection) go to the console; the frame
// pump's hook shows what the windows hold back once a refresh is due or
// before the pump waits; before tsl idles after a stop every window shows
// its whole surface, what a held window has not shown yet included.
void print_platform_message(const char *text);
void video_pump_hook(bool before_wait);
void present_all_windows();

// The rectangle of a window of width x height pixels centred at (centre x,
// centre y) on the screen (desktop_width x desktop_height): a window that
// would cross an edge of the screen is moved inside it, and one larger
// than the screen keeps its top left corner on it. Any centre is taken.
picture_rect place_on_screen(int width, int height, int centre_x, int centre_y);

// Opens a picture window of width x height pixels centred at (centre x,
// centre y), placed by place_on_screen, and returns its id; it is titled with the source file's name
// (the title given is not shown). A 65th window stops with "Error -
// opened too many windows\n", status 1.
int open_picture_window(const char *title, int width, int height, int centre_x, int centre_y);

// Makes a window current. An id that is not open stops with "Error -
// invalid window id: %d\n", exit code 3.
void select_picture_window(int id);

// Closes a window (its X window too) and frees its surface. An id that is
// not open stops with "Error - invalid window id\n", status 1.
void close_picture_window(int id);

// The current window's id, 0 while there is none.
int picture_current_id();  // kept without a caller: a test entry

// The window of an id, null when it is not open.
picture_window *find_picture_window(int id);

// Hold: sets the hold that new windows start with and, when there is a
// current window, its hold. picture_held answers the current window's
// hold (0 without one).
void set_picture_hold(int flag);
int picture_held();

// Dithering: the flag for new windows and the current one; the pixel
// writers become the dithered set while the current window dithers or
// dithers fills, else the plain set.
void set_window_dither(int flag);
void dither_fills_on();
void dither_fills_off();

// Drawing on the current window (nothing without one); pixel coordinates
// x right, y down; what falls outside the window is dropped.
void picture_set_color(float r, float g, float b);
// The same from the channels' bytes, 0x00BBGGRR.
void picture_set_color_bytes(uint32_t bytes);
void picture_move_to(int x, int y);
void picture_line_to(int x, int y);  // leaves out (x, y); the pen moves there
void picture_line(int x0, int y0, int x1, int y1);
void picture_plot(int x, int y);
// Pixels x0, x0 + 1, ... of row y in the colours given (0x00BBGGRR, one
// for each), as picture_set_color_bytes then picture_plot for each in
// turn leaves the window, with the dithering and the bookkeeping done
// once for the row.
void picture_write_row(int x0, int y, const uint32_t *bytes, int n);
void picture_span(int x0, int x1, int y);
void picture_fill_rect(int x0, int y0, int x1, int y1);
// Clears to the colour, filling only what may differ from it.
void picture_clear();
// The same for the clear that follows a window's opening, with nothing
// drawn between: a surface whose colour is solid black (not a dither
// pattern) is left as the opening made it, all zero, which is that
// black; its pages are then first written by what is drawn.
void picture_clear_opened();

// Shows what changed since the last refresh. On an X server the shown
// rectangles are sent at most about sixty times a second while drawing;
// picture_present_now sends what is pending at once.
void refresh_window();
void picture_present_now();
// Marks the whole current window changed.
void picture_invalidate();

// The palette byte (the colour cube from 10) of a colour, and the 8 x 8
// dither pattern of palette indices of a colour (rows y, columns x).
int cube_index(int r, int g, int b);
void make_dither_pattern(int r, int g, int b, uint8_t pattern[8][8]);

// The ordered-dither thresholds 0..63, [row][column].
extern int bayer_matrix[8][8];

// The palette: 256 entries of r, g, b bytes (made with the first window
// of a palette display).
extern unsigned char picture_palette[256][3];

// Test hook: a headless run draws as on a 256-colour palette display.
void video_emulate_palette_display(bool on);  // kept without a caller: a test entry

// The colour of a surface pixel (through the palette for an indexed
// surface), bytes 0..255; false outside the window.
// Kept without a caller: a test entry.
bool picture_surface_rgb(int id, int x, int y, int *r, int *g, int *b);
