// Display windows: the window table, the colour buffers with their lazy
// clears, the drawing operations and the stereo overlay.
#include "display/display.h"

#include "platform/page_blocks.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "base/id_table.h"
#include "base/line_walk.h"
#include "base/record_blocks.h"
#include "display/color_lanes.h"
#include "display/picture_geometry.h"
#include "display/video.h"
#include "display/window_opening.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
// Sends each drawing call on the current window to its on-screen picture window, its main buffer,
// or both, so the two stay in step. A pixel written to a buffer also marks its 8 x 8 sector as
// written and grows the changed rectangle, and the next clear visits only what those two records
// name. init_display must run first, since it fills the byte-to-float table, and display_open or
// display_select then sets the window that the drawing calls use. A stereo picture takes
// display_clear_overlay, one display_blend_overlay for each eye, then display_show_overlay, which
// swaps the two buffers.
constexpr int max_display_windows = 64;
constexpr uint32_t background_bit = 0x01000000;

// The records belong to this list, and the table below finds them by id; release_window takes a
// window out of both.
record_list<display_window> window_records;
id_table<display_window, max_display_windows> windows;
// Null before the first open and after the current window is closed; the drawing calls then return
// without doing anything.
display_window *current = nullptr;

// The flags display_open copies into a new window. display_select overwrites them with the
// selected window's own, so a flag meant for a new window must be set after the last select.
int current_hold = 0, current_no_screen = 0, current_no_buffer = 1;

// Byte i as a channel 0..1.
float byte_channel[256];

// A channel clamped to 0..1; NaN becomes 0.
float clamp_channel(float c) {
  // A NaN fails both comparisons and so reaches the last return; -0 passes the second and is
  // returned as it is.
  if (c > 1) return 1;
  if (c >= 0) return c;
  return 0;
}

// pack_display_color of channels already clamped to 0..1, where each
// byte is the channel times 255, truncated.
uint32_t pack_clamped(float r, float g, float b) {
  // (1, 0.5, 0) gives 255, 127 and 0, so the word 0x007fff. The top byte stays 0, which is what
  // tells a drawn pixel from a background one.
  return uint32_t(b * 255) << 16 | uint32_t(g * 255) << 8 | uint32_t(r * 255);
}


bool is_background(uint32_t word) { return (word & 0xff000000) != 0; }

// --- colour buffers

void set_empty(color_buffer &b) {
  // 32767 is above the largest coordinate, max_picture_size, and -1 below the smallest, so the
  // first point grown sets all four bounds.
  b.changed_min_x = b.changed_min_y = 32767;
  b.changed_max_x = b.changed_max_y = -1;
}

bool changed_empty(const color_buffer &b) {
  return b.changed_min_x > b.changed_max_x || b.changed_min_y > b.changed_max_y;
}

// Grows the changed rectangle by a point inside the buffer.
void grow_changed(color_buffer &b, int x, int y) {
  // Four separate tests, not else branches: the first point after set_empty has to set both the
  // minimum and the maximum of each axis.
  if (x < b.changed_min_x) b.changed_min_x = x;
  if (y < b.changed_min_y) b.changed_min_y = y;
  if (x > b.changed_max_x) b.changed_max_x = x;
  if (y > b.changed_max_y) b.changed_max_y = y;
}

// Allocates the pixels and the sector map at their first use: every pixel
// black and written, every sector marked written.
void allocate_buffer(const display_window &w, color_buffer &b) {
  if (b.pixels) return;
  // The extra row and column make x = width and y = height valid positions. At width 640 there are
  // 80 sectors across, and x = 640 falls in sector 80, the 81st, hence the extra sector too.
  std::size_t words = (std::size_t(w.height) + 1) * (std::size_t(w.width) + 1);
  std::size_t sectors = (std::size_t(w.sectors_across) + 1) * (std::size_t(w.sectors_down) + 1);
  // A block of huge pages where the system has them: a clear writes it
  // whole, which in pages of 4 KiB is some three hundred faults a
  // picture of 640 x 480.
  b.pixel_bytes = words * sizeof(uint32_t);
  b.pixels = static_cast<uint32_t *>(take_page_block(b.pixel_bytes));
  b.sector_buffer = static_cast<uint8_t *>(std::calloc(sectors, 1));
  if (!b.pixels || !b.sector_buffer) FAILED_MALLOC();
  // A new buffer counts as written all over, so the first clear must visit every sector to turn
  // its pixels into background.
  b.changed_min_x = b.changed_min_y = 0;
  b.changed_max_x = w.width;
  b.changed_max_y = w.height;
}

// The pointers are set to null so that a second call frees nothing and allocate_buffer would start
// afresh.
void free_buffer(color_buffer &b) {
  if (b.pixels) give_page_block(b.pixels, b.pixel_bytes);
  std::free(b.sector_buffer);
  b.pixels = nullptr;
  b.sector_buffer = nullptr;
}

// Both upper bounds are inclusive because of the spare column and row.
bool in_buffer(const display_window &w, int x, int y) {
  return x >= 0 && y >= 0 && x <= w.width && y <= w.height;
}

// No bounds check here: callers clip first. At width 640 the row stride is 641, so (3, 2) is word
// 2 * 641 + 3 = 1285.
uint32_t &pixel_at(const display_window &w, const color_buffer &b, int x, int y) {
  return b.pixels[std::size_t(y) * (std::size_t(w.width) + 1) + std::size_t(x)];
}

// Takes sector coordinates, a pixel's shifted right by 3, not pixel coordinates.
uint8_t &sector_at(const display_window &w, const color_buffer &b, int sx, int sy) {
  return b.sector_buffer[std::size_t(sy) * (std::size_t(w.sectors_across) + 1) + std::size_t(sx)];
}

// The main buffer when the window draws into one (allocated on first use).
color_buffer *drawing_buffer(display_window &w) {
  // Callers take null to mean that only the screen is drawn.
  if (w.no_buffer) return nullptr;
  allocate_buffer(w, w.main);
  return &w.main;
}

// Leaves the changed rectangle to the caller. A pixel written outside that rectangle would be
// missed by the next clear.
void write_pixel(display_window &w, color_buffer &b, int x, int y) {
  pixel_at(w, b, x, y) = w.packed;
  sector_at(w, b, x >> 3, y >> 3) = 0;
}

int clamp_int(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

void buffer_line(display_window &w, color_buffer &b, int x0, int y0, int x1, int y1) {
  // The rectangle is grown once by the clamped ends instead of at each pixel, which relies on the
  // walk staying within the box of its ends. A line from x = -20 to 700 at width 640 grows it to
  // 0..640.
  grow_changed(b, clamp_int(x0, 0, w.width), clamp_int(y0, 0, w.height));
  grow_changed(b, clamp_int(x1, 0, w.width), clamp_int(y1, 0, w.height));
  walk_line(x0, y0, x1, y1, true, [&](int x, int y) {
    if (in_buffer(w, x, y)) write_pixel(w, b, x, y);
  });
}

// Fills x0..x1 by y0..y1 (ordered, clamped to the buffer, not empty).
void fill_buffer(display_window &w, color_buffer &b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; y++) {
    uint32_t *row = &pixel_at(w, b, 0, y);
    for (int x = x0; x <= x1; x++) row[x] = w.packed;
  }
  // Sectors covered only in part are marked too: x 5..17 touches sectors 0, 1 and 2.
  for (int sy = y0 >> 3; sy <= y1 >> 3; sy++)
    for (int sx = x0 >> 3; sx <= x1 >> 3; sx++) sector_at(w, b, sx, sy) = 0;
  grow_changed(b, x0, y0);
  grow_changed(b, x1, y1);
}

void buffer_rect(display_window &w, color_buffer &b, int x0, int y0, int x1, int y1) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  // Must come before the clamping, which would turn a rectangle wholly outside into a strip along
  // the edge: x -9..-1 would become 0..0.
  if (x1 < 0 || y1 < 0 || x0 > w.width || y0 > w.height) return;
  fill_buffer(w, b, clamp_int(x0, 0, w.width), clamp_int(y0, 0, w.height),
              clamp_int(x1, 0, w.width), clamp_int(y1, 0, w.height));
}

void buffer_span(display_window &w, color_buffer &b, int x0, int x1, int y) {
  // Unlike buffer_rect, ends in the wrong order are not swapped: such a span is empty and draws
  // nothing.
  if (x1 < x0 || y < 0 || y > w.height || x1 < 0 || x0 > w.width) return;
  fill_buffer(w, b, clamp_int(x0, 0, w.width), y, clamp_int(x1, 0, w.width), y);
}

// The lazy clear to the drawing colour: only the sectors written since the
// last clear are touched, and only their background bit is set.
void clear_color_buffer(display_window &w, color_buffer &b) {
  b.clear_r = w.clear_r = w.r;
  b.clear_g = w.clear_g = w.g;
  b.clear_b = w.clear_b = w.b;
  b.packed_clear = w.packed | background_bit;
  // Allocating before the rectangle is read matters at first use, when the new buffer's rectangle
  // covers everything and this clear then marks it all.
  allocate_buffer(w, b);
  // The maximum may stay at -1, so an empty rectangle is still empty after clamping: 32767 becomes
  // the width, and -1 remains below it.
  b.changed_min_x = clamp_int(b.changed_min_x, 0, w.width);
  b.changed_min_y = clamp_int(b.changed_min_y, 0, w.height);
  b.changed_max_x = clamp_int(b.changed_max_x, -1, w.width);
  b.changed_max_y = clamp_int(b.changed_max_y, -1, w.height);
  if (changed_empty(b)) {
    // Clamping has pulled the minimum down from 32767, so the empty values are put back for the
    // next grow_changed.
    set_empty(b);
    return;
  }
  for (int sy = b.changed_min_y >> 3; sy <= b.changed_max_y >> 3; sy++) {
    for (int sx = b.changed_min_x >> 3; sx <= b.changed_max_x >> 3; sx++) {
      uint8_t &sector = sector_at(w, b, sx, sy);
      // A sector marked 1 holds only background, which takes on the new clear colour without being
      // touched.
      if (sector == 1) continue;
      // Stopping at the changed maximum keeps the loops inside the buffer in the last sectors.
      // Pixels past it are background already, since every written pixel lies within the
      // rectangle, so the whole sector can be marked clean.
      int x_end = std::min(8 * sx + 7, b.changed_max_x), y_end = std::min(8 * sy + 7, b.changed_max_y);
      for (int y = 8 * sy; y <= y_end; y++)
        for (int x = 8 * sx; x <= x_end; x++) pixel_at(w, b, x, y) |= background_bit;
      sector = 1;
    }
  }
  set_empty(b);
}

// The colour of a buffer pixel: its clear colour when it is background.
void buffer_color(const display_window &w, const color_buffer &b, int x, int y, float *r,
                  float *g, float *bl) {
  uint32_t word = pixel_at(w, b, x, y);
  if (is_background(word)) {
    *r = b.clear_r;
    *g = b.clear_g;
    *bl = b.clear_b;
  } else {
    unpack_display_color(word, r, g, bl);
  }
}

void blend_sector(display_window &w, int sx, int sy, float er, float eg, float eb) {
  color_buffer &o = w.overlay, &m = w.main;
  uint8_t &overlay_sector = sector_at(w, o, sx, sy);
  // Where both buffers are clean nothing is stored: display_blend_overlay blends the clear colours
  // once for all such pixels.
  if (overlay_sector == 1 && sector_at(w, m, sx, sy) == 1) return;
  overlay_sector = 0;
  for (int y = 8 * sy; y <= 8 * sy + 7 && y <= w.height; y++) {
    for (int x = 8 * sx; x <= 8 * sx + 7 && x <= w.width; x++) {
      uint32_t &ow = pixel_at(w, o, x, y);
      // Stays background, so it shows the overlay's blended clear colour later.
      if (is_background(ow) && is_background(pixel_at(w, m, x, y))) continue;
      float or_, og, ob, mr, mg, mb;
      // For a background pixel this reads the overlay's clear colour from before this blend, which
      // is why display_blend_overlay changes that colour only after the sectors.
      buffer_color(w, o, x, y, &or_, &og, &ob);
      buffer_color(w, m, x, y, &mr, &mg, &mb);
      // The main picture counts only by its mean: pure red (1, 0, 0) has luminance 1/3, and an eye
      // colour of (0, 1, 1) adds 1/3 to green and to blue.
      float luminance = (mr + mg + mb) / 3;
      ow = pack_display_color(or_ + er * luminance, og + eg * luminance, ob + eb * luminance);
    }
  }
}

void bad_window_id() {
  table_stop("Error - invalid window id\n");
}

// The id is read from the record before the record is given back. The current pointer is the
// caller's to reset.
void release_window(display_window *w) {
  free_buffer(w->main);
  free_buffer(w->overlay);
  windows.remove(w->id);
  window_records.give(w);
}

bool has_screen(const display_window &w) { return !w.no_screen && w.picture_window_id != 0; }
}  // namespace

// Takes channels of any value, unlike pack_clamped; blend_sector depends on this, as its sums can
// pass 1.
uint32_t pack_display_color(float r, float g, float b) {
  return channel_byte(b) << 16 | channel_byte(g) << 8 | channel_byte(r);
}

// Ignores the top byte, so a background word must be caught first, as buffer_color does. The table
// is all 0 until init_display fills it.
void unpack_display_color(uint32_t word, float *r, float *g, float *b) {
  *r = byte_channel[word & 0xff];
  *g = byte_channel[(word >> 8) & 0xff];
  *b = byte_channel[(word >> 16) & 0xff];
}

void init_display() {
  reset_picture_geometry();
  init_video();
  // The buffers are freed while the table can still reach the windows; after the clear and reset
  // their pointers would be lost.
  windows.each([](display_window *w) {
    free_buffer(w->main);
    free_buffer(w->overlay);
  });
  windows.clear();
  window_records.reset();
  current = nullptr;
  current_hold = 0;
  current_no_screen = 0;
  current_no_buffer = 1;
  for (int i = 0; i < 256; i++) byte_channel[i] = float(i) / 255.0f;
}

int display_open(const char *title, int width, int height, int centre_x, int centre_y) {
  if (width < 1 || height < 1 || width > max_picture_size || height > max_picture_size) {
    console_printf("Error - a picture of %d x %d pixels can not be opened:\n", width, height);
    console_printf("        width and height must be 1 to %d\n", max_picture_size);
    fatal_exit();
  }
  // The picture window's place, its centre kept where it fits the screen.
  picture_rect placed = place_on_screen(width, height, centre_x, centre_y);
  display_window *w = open_window_record(window_records, windows, width, height, placed.x0,
                                        placed.y0, extent_of_halves);
  int id = w->id;
  // Rounded up, so a partial sector counts: width 640 gives 80 and 641 gives 81.
  w->sectors_across = (width + 7) / 8;
  w->sectors_down = (height + 7) / 8;
  set_empty(w->main);
  set_empty(w->overlay);
  // No clamped channel can be -1, so this marks a window whose colour was never set;
  // plot_first_colour tests for it.
  w->r = w->g = w->b = -1;
  w->hold = current_hold;
  w->no_screen = current_no_screen;
  w->no_buffer = current_no_buffer;
  // Opened before display_select, which needs the picture window's id to select it.
  if (!w->no_screen) w->picture_window_id = open_picture_window(title, width, height, centre_x, centre_y);
  display_select(id);
  return id;
}

display_window *find_display_window(int id) {
  return windows.at(id);
}

void display_select(int id) {
  display_window *w = find_display_window(id);
  if (!w) bad_window_id();
  current = w;
  current_hold = w->hold;
  current_no_screen = w->no_screen;
  current_no_buffer = w->no_buffer;
  picture_width = w->width;
  picture_height = w->height;
  picture_center_x = w->half_width;
  picture_center_y = w->half_height;
  // Selecting a window without a screen leaves the earlier picture window selected; has_screen
  // keeps the drawing calls from reaching it.
  if (w->picture_window_id) select_picture_window(w->picture_window_id);
}

void display_close(int id) {
  display_window *w = find_display_window(id);
  if (!w) bad_window_id();
  if (w->picture_window_id) close_picture_window(w->picture_window_id);
  // The current flags and the picture geometry keep the closed window's values until another
  // window is selected.
  if (w == current) current = nullptr;
  release_window(w);
}

int display_current_id() { return current ? current->id : 0; }

void display_set_hold(int flag) {
  if (flag != 0 && flag != 1) CASE_NOT_HANDLED();
  current_hold = flag;
  // Before any window is open only the flags change.
  set_picture_hold(flag);
}

int display_get_hold() { return current_hold; }
void display_set_no_screen(int flag) { current_no_screen = flag; }
void display_set_no_buffer(int flag) { current_no_buffer = flag; }
int display_get_no_screen() { return current_no_screen; }

void display_add_buffer() {
  if (!current) return;
  // The buffer is allocated by the next drawing call or clear, so what was drawn before is not in
  // it.
  current->no_buffer = 0;
  current_no_buffer = 0;
}

void display_set_color(float r, float g, float b) {
  if (!current) return;
  display_window &w = *current;
  // Compares the channels as given with the stored clamped ones: (2, 0, 0) never matches its
  // stored (1, 0, 0) and is simply worked out again.
  if (r == w.r && g == w.g && b == w.b) return;
  w.r = clamp_channel(r);
  w.g = clamp_channel(g);
  w.b = clamp_channel(b);
  w.packed = pack_clamped(w.r, w.g, w.b);
  if (has_screen(w)) picture_set_color_bytes(w.packed);
}

void display_get_color(float *r, float *g, float *b) {
  *r = current ? current->r : 0;
  *g = current ? current->g : 0;
  *b = current ? current->b : 0;
}

void display_move_to(int x, int y) {
  if (!current) return;
  current->pen_x = x;
  current->pen_y = y;
  if (has_screen(*current)) picture_move_to(x, y);
}

void display_line_to(int x, int y) {
  if (!current) return;
  display_window &w = *current;
  if (has_screen(w)) picture_line_to(x, y);
  // Starts from the old pen position, so the pen may move only after this.
  if (color_buffer *b = drawing_buffer(w)) buffer_line(w, *b, w.pen_x, w.pen_y, x, y);
  w.pen_x = x;
  w.pen_y = y;
}

void display_line(int x0, int y0, int x1, int y1) {
  if (!current) return;
  display_window &w = *current;
  if (has_screen(w)) picture_line(x0, y0, x1, y1);
  if (color_buffer *b = drawing_buffer(w)) buffer_line(w, *b, x0, y0, x1, y1);
  w.pen_x = x1;
  w.pen_y = y1;
}

void display_plot(int x, int y) {
  if (!current) return;
  display_window &w = *current;
  if (has_screen(w)) picture_plot(x, y);
  // Tested before drawing_buffer so that a plot outside the picture does not allocate a buffer.
  if (!in_buffer(w, x, y)) return;
  if (color_buffer *b = drawing_buffer(w)) {
    write_pixel(w, *b, x, y);
    grow_changed(*b, x, y);
  }
}

namespace {
// Pixels x0 .. x0 + n - 1 of row y drawn as the packed words given, into
// the buffer's row and on the screen; the sectors of the row's pixels
// and the changed rectangle grown by their box.
void put_row_words(display_window &w, int x0, int y, const uint32_t *words, int n) {
  // The pixels first..last land in the buffer's row y.
  const int first = std::max(x0, 0), last = std::min(x0 + n - 1, w.width);
  // Null also when no pixel of the run lands in the buffer, which avoids an allocation for
  // nothing.
  color_buffer *b = y >= 0 && y <= w.height && first <= last ? drawing_buffer(w) : nullptr;
  if (b) {
    uint32_t *row = &pixel_at(w, *b, 0, y);
    // Indexed from x0, not first: with x0 = -3 and n = 10, pixels 0..6 take words 3..9.
    for (int x = first; x <= last; x++) row[x] = words[x - x0];
  }
  if (has_screen(w)) picture_write_row(x0, y, words, n);
  if (b) {
    for (int sx = first >> 3; sx <= last >> 3; sx++) sector_at(w, *b, sx, y >> 3) = 0;
    grow_changed(*b, first, y);
    grow_changed(*b, last, y);
  }
}

// Until its colour is first set a window's screen colour is not its
// packed colour; the first pixel sets it as one plot does. Whether it
// did.
bool plot_first_colour(display_window &w, int x0, int y, vec3 c) {
  if (!(w.r == -1 && w.g == -1 && w.b == -1)) return false;
  display_set_color(c.x, c.y, c.z);
  display_plot(x0, y);
  return true;
}
}  // namespace

void display_plot_colors(int x0, int y, const vec3 *colors, int n) {
  if (!current || n <= 0) return;
  display_window &w = *current;
  if (plot_first_colour(w, x0, y, *colors)) {
    x0++;
    colors++;
    n--;
  }
  if (n <= 0) return;
  // The drawing colour is followed in locals and stored once at the end.
  // A pixel whose colour equals it takes the packed colour as it is, just
  // as display_set_color leaves it; the screen's colour is always the
  // packed one, so every pixel can hand the screen its packed colour.
  uint32_t packed = w.packed;
  // Bounds the stack array whatever the row's length: 150 colours go out as 64, 64 and 22.
  constexpr int chunk = 64;
  uint32_t words[chunk];
#if defined(__SSE2__)
  // The drawing colour is followed in lanes, and the last colour that
  // changed it is clamped as display_set_color clamps it at the end.
  __m128 followed = _mm_setr_ps(w.r, w.g, w.b, 0);
  const vec3 *changed = nullptr;
  for (int start = 0; start < n; start += chunk) {
    const int m = std::min(chunk, n - start);
    for (int i = 0; i < m; i++) {
      const vec3 &c = colors[start + i];
      const __m128 lanes = colour_lanes(c);
      // The fourth lane is 0 on both sides and always matches, so 0xf means that all three
      // channels are equal. A NaN never matches and is packed again.
      if (_mm_movemask_ps(_mm_cmpeq_ps(lanes, followed)) != 0xf) {
        followed = clamp_lanes(lanes);
        packed = pack_lanes(followed);
        changed = &c;
      }
      words[i] = packed;
    }
    put_row_words(w, x0 + start, y, words, m);
  }
  // Clamped again from the source colour because clamp_lanes turns -0 into +0 while clamp_channel
  // keeps it. With no change the window's colour stands.
  if (changed) {
    w.r = clamp_channel(changed->x);
    w.g = clamp_channel(changed->y);
    w.b = clamp_channel(changed->z);
  }
#else
  float r = w.r, g = w.g, bl = w.b;
  for (int start = 0; start < n; start += chunk) {
    const int m = std::min(chunk, n - start);
    for (int i = 0; i < m; i++) {
      const vec3 c = colors[start + i];
      // Written as a negated equality so that a NaN channel counts as a change.
      if (!(c.x == r && c.y == g && c.z == bl)) {
        r = clamp_channel(c.x);
        g = clamp_channel(c.y);
        bl = clamp_channel(c.z);
        packed = pack_clamped(r, g, bl);
      }
      words[i] = packed;
    }
    put_row_words(w, x0 + start, y, words, m);
  }
  w.r = r;
  w.g = g;
  w.b = bl;
#endif
  w.packed = packed;
}

uint32_t drawn_color_word(vec3 c) {
  return pack_clamped(clamp_channel(c.x), clamp_channel(c.y), clamp_channel(c.z));
}

void drawn_color_words(const vec3 *colors, int n, uint32_t *words) {
  if (n <= 0) return;
#if defined(__SSE2__)
  // A colour equal to the one packed last (as display_plot_colors follows
  // the drawing colour) takes its word as it is.
  __m128 followed = clamp_lanes(colour_lanes(colors[0]));
  uint32_t packed = pack_lanes(followed);
  words[0] = packed;
  for (int i = 1; i < n; i++) {
    const __m128 lanes = colour_lanes(colors[i]);
    if (_mm_movemask_ps(_mm_cmpeq_ps(lanes, followed)) != 0xf) {
      followed = clamp_lanes(lanes);
      packed = pack_lanes(followed);
    }
    words[i] = packed;
  }
#else
  for (int i = 0; i < n; i++) words[i] = drawn_color_word(colors[i]);
#endif
}

// The words must have a top byte of 0, as drawn_color_words makes them, or the buffer would read
// them back as background.
void display_plot_words(int x0, int y, const uint32_t *words, int n, vec3 first, vec3 last) {
  if (!current || n <= 0) return;
  display_window &w = *current;
  if (plot_first_colour(w, x0, y, first)) {
    x0++;
    words++;
    n--;
  }
  if (n <= 0) return;
  put_row_words(w, x0, y, words, n);
  w.r = clamp_channel(last.x);
  w.g = clamp_channel(last.y);
  w.b = clamp_channel(last.z);
  // The pointer and the count moved together above, so this is still the last word given: of 5
  // words with the first one used, words[3] is the original words[4].
  w.packed = words[n - 1];
}

void display_span(int x0, int x1, int y) {
  if (!current) return;
  display_window &w = *current;
  if (has_screen(w)) picture_span(x0, x1, y);
  if (color_buffer *b = drawing_buffer(w)) buffer_span(w, *b, x0, x1, y);
}

void display_rect(int x0, int y0, int x1, int y1) {
  if (!current) return;
  display_window &w = *current;
  if (has_screen(w)) picture_fill_rect(x0, y0, x1, y1);
  if (color_buffer *b = drawing_buffer(w)) buffer_rect(w, *b, x0, y0, x1, y1);
}

namespace {
void clear_window(void (*clear_surface)()) {
  if (!current) return;
  display_window &w = *current;
  if (has_screen(w)) clear_surface();
  // clear_color_buffer allocates for itself, so drawing_buffer is not needed here.
  if (!w.no_buffer) clear_color_buffer(w, w.main);
}
}  // namespace

void display_clear() { clear_window(picture_clear); }
void display_clear_opened() { clear_window(picture_clear_opened); }

void display_frame() {
  if (!current) return;
  display_window &w = *current;
  float r = w.r, g = w.g, b = w.b;
  display_set_color(1, 1, 1);
  display_move_to(0, 0);
  // Uses width - 1 and height - 1 to stay on the visible picture and off the spare column and row:
  // 639 and 479 at 640 x 480.
  display_line_to(w.width - 1, 0);
  display_line_to(w.width - 1, w.height - 1);
  display_line_to(0, w.height - 1);
  display_line_to(0, 0);
  // A colour never set is -1 in each channel and comes back from here as black, since
  // display_set_color clamps it.
  display_set_color(r, g, b);
}

void display_pixel_color(int x, int y, float *r, float *g, float *b) {
  *r = *g = *b = 0;
  // A buffer not yet allocated reads as black and is not allocated for the sake of reading.
  if (!current || current->no_buffer || !current->main.pixels || !in_buffer(*current, x, y))
    return;
  buffer_color(*current, current->main, x, y, r, g, b);
}

void display_pixel_rgb(int x, int y, int *r, int *g, int *b) {
  *r = *g = *b = 0;
  if (!current || current->no_buffer || !current->main.pixels || !in_buffer(*current, x, y))
    return;
  uint32_t word = pixel_at(*current, current->main, x, y);
  // The clear word's top byte is 1, which the masks below drop.
  if (is_background(word)) word = current->main.packed_clear;
  *r = int(word & 0xff);
  *g = int((word >> 8) & 0xff);
  *b = int((word >> 16) & 0xff);
}

void display_update() {
  if (!current || !has_screen(*current) || picture_held()) return;
  refresh_window();
}

void display_flush() {
  // Does not ask picture_held, unlike display_update, so a held window is shown as well.
  if (!current || !has_screen(*current)) return;
  refresh_window();
  picture_present_now();
}

void display_refresh_all() {
  if (!current || !has_screen(*current)) return;
  picture_invalidate();
  refresh_window();
}

void display_clear_overlay() {
  if (!current) return;
  // clear_color_buffer takes its clear colour from the drawing colour, which therefore has to be
  // black first and stays black afterwards.
  display_set_color(0, 0, 0);
  clear_color_buffer(*current, current->overlay);
}

void display_blend_overlay(float r, float g, float b) {
  if (!current || current->no_buffer) return;
  display_window &w = *current;
  allocate_buffer(w, w.main);
  allocate_buffer(w, w.overlay);
  color_buffer &o = w.overlay, &m = w.main;
  // The overlay's rectangle must take in the main buffer's, because blend_sector writes overlay
  // pixels wherever the main buffer has drawn ones.
  if (!changed_empty(m)) {
    o.changed_min_x = std::min(o.changed_min_x, m.changed_min_x);
    o.changed_min_y = std::min(o.changed_min_y, m.changed_min_y);
    o.changed_max_x = std::max(o.changed_max_x, m.changed_max_x);
    o.changed_max_y = std::max(o.changed_max_y, m.changed_max_y);
  }
  if (!changed_empty(o)) {
    for (int sy = o.changed_min_y >> 3; sy <= o.changed_max_y >> 3; sy++)
      for (int sx = o.changed_min_x >> 3; sx <= o.changed_max_x >> 3; sx++)
        blend_sector(w, sx, sy, r, g, b);
  }
  float luminance = (m.clear_r + m.clear_g + m.clear_b) / 3;
  // Gives pixels that are background in both buffers their blend: over a black overlay, a white
  // main clear colour seen through (1, 0, 0) makes the clear colour red.
  o.clear_r = clamp_channel(o.clear_r + r * luminance);
  o.clear_g = clamp_channel(o.clear_g + g * luminance);
  o.clear_b = clamp_channel(o.clear_b + b * luminance);
  o.packed_clear = pack_display_color(o.clear_r, o.clear_g, o.clear_b) | background_bit;
}

void display_show_overlay() {
  if (!current) return;
  display_window &w = *current;
  color_buffer &o = w.overlay;
  // Without a screen only the buffers change: the saved picture is the
  // composed one all the same.
  if (has_screen(w) && o.pixels) {
    picture_set_color(o.clear_r, o.clear_g, o.clear_b);
    picture_clear();
    if (!changed_empty(o)) {
      for (int sy = o.changed_min_y >> 3; sy <= o.changed_max_y >> 3; sy++) {
        for (int sx = o.changed_min_x >> 3; sx <= o.changed_max_x >> 3; sx++) {
          // A clean sector holds only background, which the clear above has already shown.
          if (sector_at(w, o, sx, sy) != 0) continue;
          for (int y = 8 * sy; y <= 8 * sy + 7 && y <= w.height; y++) {
            for (int x = 8 * sx; x <= 8 * sx + 7 && x <= w.width; x++) {
              uint32_t word = pixel_at(w, o, x, y);
              if (is_background(word)) continue;
              float r, g, b;
              unpack_display_color(word, &r, &g, &b);
              picture_set_color(r, g, b);
              picture_plot(x, y);
            }
          }
        }
      }
    }
  }
  // Swaps the whole records, so pixels, sector map, changed rectangle and clear colour move
  // together and read-back gives the composed picture. The old main buffer stays as the overlay
  // until display_clear_overlay clears it.
  if (!w.no_buffer && o.pixels) std::swap(w.main, w.overlay);
  // The calls above changed the screen's colour without changing the window's. Left so,
  // display_set_color would return early on an unchanged colour and the screen would draw in the
  // wrong one.
  if (has_screen(w)) picture_set_color(w.r, w.g, w.b);
}
