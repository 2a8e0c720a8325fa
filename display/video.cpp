// Picture windows: surfaces, palette, dithering, pixel writers and the
// window procedure.
#include "display/video.h"

#include "platform/clocks.h"
#include "platform/events.h"
#include "platform/frame_pump.h"
#include "platform/page_blocks.h"
#include "platform/process_exit.h"
#include "platform/x_display.h"
#include "platform/x_pictures.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "base/id_table.h"
#include "base/line_walk.h"
#include "base/record_blocks.h"
#include "base/run_options.h"
#include "display/picture_geometry.h"
#include "display/window_opening.h"

#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <utility>

int bayer_matrix[8][8];
unsigned char picture_palette[256][3];

namespace {
constexpr int max_picture_windows = 64;
// The palette: ten static colours first, then the colour cube, and the
// other ten static colours in the last entries (those between stay
// black). The cube has six levels per channel, 51 apart (0 to 255), red
// the slowest index.
constexpr int cube_first_entry = 10;
constexpr int cube_levels = 6;
constexpr int cube_level_step = 51;
constexpr int cube_red_stride = cube_levels * cube_levels;
constexpr int cube_green_stride = cube_levels;
constexpr int high_statics_first_entry = 256 - 10;
constexpr picture_rect empty_rect = {32767, 32767, -32768, -32768};
// Presents while drawing are at least this far apart, in milliseconds.
constexpr int64_t present_interval_ms = 16;

record_list<picture_window> window_records;
id_table<picture_window, max_picture_windows> windows;
picture_window *current = nullptr;

int default_hold = 0, default_dither = 0, default_dithered_fills = 0;
bool palette_mode = false;
bool palette_made = false;
bool emulate_palette = false;

// The dither pattern of one colour, remade when the colour changes.
uint8_t dither_pattern[8][8];
uint32_t pattern_color = 0;
bool pattern_made = false;

int64_t last_present_ms = 0;

// --- rectangles

bool rect_empty(const picture_rect &r) { return r.x1 < r.x0 || r.y1 < r.y0; }

void unite(picture_rect &r, const picture_rect &s) {
  if (rect_empty(s)) return;
  if (rect_empty(r)) {
    r = s;
    return;
  }
  if (s.x0 < r.x0) r.x0 = s.x0;
  if (s.y0 < r.y0) r.y0 = s.y0;
  if (s.x1 > r.x1) r.x1 = s.x1;
  if (s.y1 > r.y1) r.y1 = s.y1;
}

// unite with the rectangle of one point.
void grow(picture_rect &r, int x, int y) {
  if (rect_empty(r)) {
    r = picture_rect{x, y, x, y};
    return;
  }
  if (x < r.x0) r.x0 = x;
  if (y < r.y0) r.y0 = y;
  if (x > r.x1) r.x1 = x;
  if (y > r.y1) r.y1 = y;
}

picture_rect clamped(picture_rect r, const picture_window &w) {
  if (r.x0 < 0) r.x0 = 0;
  if (r.y0 < 0) r.y0 = 0;
  if (r.x1 > w.width - 1) r.x1 = w.width - 1;
  if (r.y1 > w.height - 1) r.y1 = w.height - 1;
  return r;
}

picture_rect whole(const picture_window &w) { return picture_rect{0, 0, w.width - 1, w.height - 1}; }

// --- colours

int red_of(uint32_t c) { return int(c & 0xff); }
int green_of(uint32_t c) { return int((c >> 8) & 0xff); }
int blue_of(uint32_t c) { return int((c >> 16) & 0xff); }


// The surface word of a colour: 0x00RRGGBB.
uint32_t rgb_word(uint32_t c) {
  // 0xTTBBGGRR reversed is 0xRRGGBBTT: the channels in their places, a
  // byte high.
  return __builtin_bswap32(c) >> 8;
}

// The surface words of n colours, as rgb_word makes each: four at a time
// in SSE lanes, each channel moved to its place by a mask and a shift.
void put_rgb_words(uint32_t *row, const uint32_t *colours, int n) {
  const __m128i low = _mm_set1_epi32(0xff), middle = _mm_set1_epi32(0xff00);
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(colours + x));
    const __m128i red = _mm_slli_epi32(_mm_and_si128(c, low), 16);
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(c, 16), low);
    const __m128i words = _mm_or_si128(_mm_or_si128(red, _mm_and_si128(c, middle)), blue);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x), words);
  }
  for (; x < n; x++) row[x] = rgb_word(colours[x]);
}

// The palette entry nearest to a colour, as a solid pen or brush of a
// palette display takes it.
uint32_t nearest_index(uint32_t c) {
  int r = red_of(c), g = green_of(c), b = blue_of(c);
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 256; i++) {
    long dr = picture_palette[i][0] - r, dg = picture_palette[i][1] - g,
         db = picture_palette[i][2] - b;
    long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return uint32_t(best);
}

// What a solid pen or brush of the colour writes on the window's surface.
uint32_t solid_pixel(const picture_window &w, uint32_t c) {
  return w.indexed ? nearest_index(c) : rgb_word(c);
}

// The pixel of the drawing colour, made again only when the colour
// changed since the last fill.
uint32_t current_brush(picture_window &w) {
  if (w.color != w.brush_color) {
    w.brush_color = w.color;
    w.brush_pixel = solid_pixel(w, w.color);
  }
  return w.brush_pixel;
}

const uint8_t (&pattern_of(uint32_t c))[8][8] {
  if (!pattern_made || pattern_color != c) {
    make_dither_pattern(red_of(c), green_of(c), blue_of(c), dither_pattern);
    pattern_color = c;
    pattern_made = true;
  }
  return dither_pattern;
}

void make_palette() {
  // The twenty static colours of a palette display.
  static const unsigned char low[10][3] = {
      {0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
  static const unsigned char high[10][3] = {
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  std::memset(picture_palette, 0, sizeof picture_palette);
  std::memcpy(picture_palette[0], low, sizeof low);
  std::memcpy(picture_palette[high_statics_first_entry], high, sizeof high);
  for (int r = 0; r < cube_levels; r++)
    for (int g = 0; g < cube_levels; g++)
      for (int b = 0; b < cube_levels; b++) {
        unsigned char *entry =
            picture_palette[cube_first_entry + cube_red_stride * r + cube_green_stride * g + b];
        entry[0] = static_cast<unsigned char>(cube_level_step * r);
        entry[1] = static_cast<unsigned char>(cube_level_step * g);
        entry[2] = static_cast<unsigned char>(cube_level_step * b);
      }
  platform_set_palette(picture_palette);
  palette_made = true;
}

// What the dither pattern of a colour is made from: the cube index of the
// level at or below the colour, and how far each channel lies towards the
// level above, in 64ths (the share of the 64 Bayer thresholds that take
// the level above). A cell of threshold m takes the level above in each
// channel whose share exceeds m.
struct dither_levels {
  int base;
  int red, green, blue;
};

dither_levels dither_levels_of(int r, int g, int b) {
  return dither_levels{cube_index(r, g, b), (r * 64 / cube_level_step) % 64,
                       (g * 64 / cube_level_step) % 64, (b * 64 / cube_level_step) % 64};
}

uint8_t dither_cell(const dither_levels &levels, int m) {
  return uint8_t(levels.base + cube_red_stride * (m < levels.red) +
                 cube_green_stride * (m < levels.green) + (m < levels.blue));
}

// --- surface access; callers have tested the range

uint8_t *index_at(picture_window &w, int x, int y) {
  return w.surface + std::size_t(y) * std::size_t(w.pitch) + std::size_t(x);
}
uint32_t *word_at(picture_window &w, int x, int y) {
  return reinterpret_cast<uint32_t *>(w.surface + std::size_t(y) * std::size_t(w.pitch)) + x;
}

bool inside(const picture_window &w, int x, int y) {
  return x >= 0 && y >= 0 && x < w.width && y < w.height;
}

void put_solid(picture_window &w, int x, int y, uint32_t pixel) {
  if (w.indexed)
    *index_at(w, x, y) = uint8_t(pixel);
  else
    *word_at(w, x, y) = pixel;
}

// Fills a clamped, non-empty rectangle with one surface value.
void fill_solid(picture_window &w, const picture_rect &r, uint32_t pixel) {
  for (int y = r.y0; y <= r.y1; y++) {
    if (w.indexed) {
      std::memset(index_at(w, r.x0, y), int(pixel), std::size_t(r.x1 - r.x0 + 1));
    } else {
      uint32_t *row = word_at(w, 0, y);
      for (int x = r.x0; x <= r.x1; x++) row[x] = pixel;
    }
  }
}

// Fills a clamped, non-empty rectangle of an indexed surface with the
// dither pattern of the colour.
void fill_pattern(picture_window &w, const picture_rect &r, uint32_t c) {
  const uint8_t(&pattern)[8][8] = pattern_of(c);
  for (int y = r.y0; y <= r.y1; y++) {
    uint8_t *row = index_at(w, 0, y);
    const uint8_t *cells = pattern[y & 7];
    for (int x = r.x0; x <= r.x1; x++) row[x] = cells[x & 7];
  }
}

// --- pixel writers of a palette display: plain (the cube index of the
// colour) or dithered (the pattern cell of the pixel)

void plain_point(picture_window &w, int x, int y) {
  if (inside(w, x, y))
    *index_at(w, x, y) = uint8_t(cube_index(red_of(w.color), green_of(w.color), blue_of(w.color)));
}
void plain_rect(picture_window &w, const picture_rect &r) {
  fill_solid(w, r, uint32_t(cube_index(red_of(w.color), green_of(w.color), blue_of(w.color))));
}
void dithered_point(picture_window &w, int x, int y) {
  if (inside(w, x, y)) *index_at(w, x, y) = pattern_of(w.color)[y & 7][x & 7];
}
void dithered_rect(picture_window &w, const picture_rect &r) { fill_pattern(w, r, w.color); }

void (*point_writer)(picture_window &, int, int) = dithered_point;
void (*rect_writer)(picture_window &, const picture_rect &) = dithered_rect;

void select_writers() {
  bool dithered = current && (current->dither || current->dithered_fills);
  point_writer = dithered ? dithered_point : plain_point;
  rect_writer = dithered ? dithered_rect : plain_rect;
}

// --- presenting

void present(picture_window &w, const picture_rect &r) {
  if (!w.window || rect_empty(r)) return;
  platform_surface surface = {w.surface, w.width, w.height, w.pitch,
                              w.indexed ? surface_index8 : surface_rgb32};
  platform_present(w.window, surface, r.x0, r.y0, r.x1, r.y1);
}

void present_pending(picture_window &w) {
  present(w, w.pending);
  w.pending = empty_rect;
}

bool present_due() {
  return coarse_clock_ms() - last_present_ms >= present_interval_ms;
}

void present_all_pending() {
  windows.each([](picture_window *w) { present_pending(*w); });
  last_present_ms = coarse_clock_ms();
}

}  // namespace

void print_platform_message(const char *text) { console_printf("%s", text); }

void video_pump_hook(bool before_wait) {
  if (before_wait || present_due()) present_all_pending();
}

void present_all_windows() {
  windows.each([](picture_window *w) {
    present(*w, whole(*w));
    w->pending = empty_rect;
  });
}

namespace {

// --- the window procedure

picture_window *window_of(unsigned long x_window) {
  picture_window *found = nullptr;
  windows.each([&](picture_window *w) {
    if (!found && w->window == x_window) found = w;
  });
  return found;
}

// A picture window went away: the run ends at the next poll, or at once
// when it was already ending.
void window_closed(unsigned long x_window) {
  if (picture_window *w = window_of(x_window)) w->window = 0;
  if (x_window == current_picture_window_id) current_picture_window_id = 0;
  if (quit_flag == 1) tsl_exit(quit_status);
  quit_flag = 1;
}

bool picture_window_proc(const platform_event &event) {
  switch (event.kind) {
    case event_close:
      platform_destroy_picture_window(event.window);
      window_closed(event.window);
      return true;
    case event_destroy:
      platform_forget_picture_window(event.window);
      window_closed(event.window);
      return true;
    case event_paint:
      // The exposed window shows its whole surface again.
      if (picture_window *w = window_of(event.window)) present(*w, whole(*w));
      return true;
    case event_key_down:
      last_key = event.key;
      input_seen = 1;
      return true;
    case event_mouse_move:
      input_seen = 1;
      mouse_window = event.window;
      mouse_x = float(event.x);
      mouse_y = float(event.y);
      return true;
    case event_button_down:
    case event_button_up:
      if (event.button >= 1 && event.button <= 3)
        mouse_buttons[event.button] = event.kind == event_button_down ? 1 : 0;
      input_seen = 1;
      return true;
    default: return false;
  }
}

void bad_picture_window_id(int id) {
  console_printf("Error - invalid window id: %d\n", id);
  tsl_exit(3);
}

std::size_t surface_bytes(const picture_window &w) {
  return std::size_t(w.pitch) * std::size_t(w.height);
}

void free_window(picture_window *w) {
  if (w->window) platform_destroy_picture_window(w->window);
  give_page_block(w->surface, surface_bytes(*w));
  w->surface = nullptr;
}
}  // namespace

void init_video() {
  windows.each(free_window);
  windows.clear();
  window_records.reset();
  current = nullptr;
  current_picture_window_id = 0;
  default_hold = default_dither = default_dithered_fills = 0;
  palette_mode = false;
  palette_made = false;
  pattern_made = false;
  int width, height;
  if (platform_screen_size(&width, &height)) {
    desktop_width = width;
    desktop_height = height;
  }
  static const int m2[2][2] = {{0, 2}, {3, 1}};
  int m4[4][4];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) m4[i][j] = m2[i / 2][j / 2] + 4 * m2[i % 2][j % 2];
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 8; j++) bayer_matrix[i][j] = m2[i / 4][j / 4] + 4 * m4[i % 4][j % 4];
  point_writer = dithered_point;
  rect_writer = dithered_rect;
  last_present_ms = coarse_clock_ms();
}

namespace {
// One axis of place_on_screen: the first pixel of an extent of size
// pixels centred at centre, inside 0..screen - 1 where it fits.
int place_on_axis(int size, int centre, int screen) {
  int64_t first = int64_t(centre) - size / 2;
  if (first + size > screen) first = int64_t(screen) - size;
  if (first < 0) first = 0;
  return int(first);
}
}  // namespace

picture_rect place_on_screen(int width, int height, int centre_x, int centre_y) {
  int left = place_on_axis(width, centre_x, desktop_width);
  int top = place_on_axis(height, centre_y, desktop_height);
  return picture_rect{left, top, int(int64_t(left) + width - 1), int(int64_t(top) + height - 1)};
}

int open_picture_window(const char *, int width, int height, int centre_x, int centre_y) {
  if (platform_palette_visual() || (emulate_palette && !platform_windowed())) {
    if (!palette_made) make_palette();
    palette_mode = true;
  }
  picture_rect placed = place_on_screen(width, height, centre_x, centre_y);
  picture_window *w = open_window_record(window_records, windows, width, height, placed.x0,
                                        placed.y0, extent_of_pixels);
  int id = w->id;
  w->hold = default_hold;
  w->dither = default_dither;
  w->dithered_fills = default_dithered_fills;
  w->indexed = palette_mode;
  w->pitch = palette_mode ? (width + 3) / 4 * 4 : 4 * width;
  // Written whole by the clear that follows the opening: a block of huge
  // pages where there are any.
  w->surface = static_cast<uint8_t *>(take_page_block(surface_bytes(*w)));
  if (!w->surface) FAILED_MALLOC();
  w->dirty = w->drawn = w->refresh = w->previous_clear = w->fill = whole(*w);
  w->pending = empty_rect;
  w->color = 0x02ffffff;
  w->last_clear_color = 0x02000000;
  w->pen_color = w->color;
  w->pen_pixel = solid_pixel(*w, w->color);
  w->brush_color = w->color;
  w->brush_pixel = w->pen_pixel;
  w->window = platform_open_picture_window(picture_title, w->screen_left, w->screen_top, width,
                                           height, picture_window_proc);
  return id;
}

picture_window *find_picture_window(int id) {
  return windows.at(id);
}

void select_picture_window(int id) {
  picture_window *w = find_picture_window(id);
  if (!w) bad_picture_window_id(id);
  current = w;
  current_picture_window_id = w->window;
  select_writers();
}

void close_picture_window(int id) {
  picture_window *w = find_picture_window(id);
  if (!w) {
    table_stop("Error - invalid window id\n");
  }
  if (w == current) {
    current = nullptr;
    current_picture_window_id = 0;
  }
  free_window(w);
  windows.remove(id);
  window_records.give(w);
}

int picture_current_id() { return current ? current->id : 0; }

void set_picture_hold(int flag) {
  default_hold = flag;
  if (current) current->hold = flag;
}

int picture_held() { return current ? current->hold : 0; }

void set_window_dither(int flag) {
  default_dither = flag;
  if (current) current->dither = flag;
  select_writers();
}

void dither_fills_on() {
  default_dithered_fills = 1;
  if (current) current->dithered_fills = 1;
  select_writers();
}

void dither_fills_off() {
  default_dithered_fills = 0;
  if (current) current->dithered_fills = 0;
  select_writers();
}

void picture_set_color(float r, float g, float b) {
  if (!current) return;
  current->color = 2u << 24 | channel_byte(b) << 16 | channel_byte(g) << 8 | channel_byte(r);
}

void picture_set_color_bytes(uint32_t bytes) {
  if (!current) return;
  current->color = 2u << 24 | (bytes & 0xffffff);
}

void picture_move_to(int x, int y) {
  if (!current) return;
  current->pen_x = x;
  current->pen_y = y;
}

void picture_line_to(int x, int y) {
  if (!current) return;
  picture_window &w = *current;
  if (w.color != w.pen_color) {
    w.pen_color = w.color;
    w.pen_pixel = solid_pixel(w, w.color);
  }
  // Bresenham from the pen, the end point left out.
  int x0 = w.pen_x, y0 = w.pen_y;
  walk_line(x0, y0, x, y, false, [&](int px, int py) {
    if (inside(w, px, py)) put_solid(w, px, py, w.pen_pixel);
  });
  grow(w.dirty, x0, y0);
  grow(w.dirty, x, y);
  w.changed = 1;
  w.pen_x = x;
  w.pen_y = y;
}

void picture_line(int x0, int y0, int x1, int y1) {
  picture_move_to(x0, y0);
  picture_line_to(x1, y1);
}

void picture_fill_rect(int x0, int y0, int x1, int y1) {
  if (!current) return;
  picture_window &w = *current;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  picture_rect r = clamped(picture_rect{x0, y0, x1, y1}, w);
  if (!rect_empty(r)) {
    if (w.indexed) {
      rect_writer(w, r);
    } else {
      fill_solid(w, r, current_brush(w));
    }
  }
  grow(w.dirty, x0, y0);
  grow(w.dirty, x1, y1);
  w.changed = 1;
}

void picture_plot(int x, int y) {
  if (!current) return;
  picture_window &w = *current;
  if (w.indexed)
    point_writer(w, x, y);
  else if (inside(w, x, y))
    *word_at(w, x, y) = current_brush(w);  // a one-pixel rectangle, as a fill makes it
  grow(w.dirty, x, y);
  w.changed = 1;
}

void picture_write_row(int x0, int y, const uint32_t *bytes, int n) {
  if (!current || n <= 0) return;
  picture_window &w = *current;
  // The pixels first..last lie in the window.
  const int first = x0 > 0 ? x0 : 0, last = x0 + n - 1 < w.width ? x0 + n - 1 : w.width - 1;
  if (y >= 0 && y < w.height && first <= last) {
    const uint32_t *of_x = bytes - x0;  // the colour of pixel x
    if (w.indexed) {
      uint8_t *row = index_at(w, 0, y);
      const int *thresholds = bayer_matrix[y & 7];
      const bool dithered = w.dither || w.dithered_fills;
      uint32_t levels_bytes = of_x[first];
      dither_levels levels = dither_levels_of(red_of(levels_bytes), green_of(levels_bytes),
                                              blue_of(levels_bytes));
      for (int x = first; x <= last; x++) {
        if (of_x[x] != levels_bytes) {
          levels_bytes = of_x[x];
          levels = dither_levels_of(red_of(levels_bytes), green_of(levels_bytes),
                                    blue_of(levels_bytes));
        }
        row[x] = dithered ? dither_cell(levels, thresholds[x & 7]) : uint8_t(levels.base);
      }
    } else {
      put_rgb_words(word_at(w, first, y), of_x + first, last - first + 1);
      // The brush is that of the last pixel written, as a fill of it
      // leaves it.
      const uint32_t last_color = 2u << 24 | of_x[last];
      if (last_color != w.brush_color) {
        w.brush_color = last_color;
        w.brush_pixel = rgb_word(last_color);
      }
    }
  }
  w.color = 2u << 24 | bytes[n - 1];
  unite(w.dirty, picture_rect{x0, y, x0 + n - 1, y});
  w.changed = 1;
}

void picture_span(int x0, int x1, int y) {
  if (!current) return;
  picture_window &w = *current;
  if (x1 < x0) return;
  if (!w.indexed) {
    picture_fill_rect(x0, y, x1, y);
    return;
  }
  if (y >= 0 && y < w.height) {
    picture_rect r = clamped(picture_rect{x0, y, x1, y}, w);
    if (!rect_empty(r)) rect_writer(w, r);
  }
  grow(w.dirty, x0, y);
  grow(w.dirty, x1, y);
  w.changed = 1;
}

namespace {
// A clear of the current window; one that follows its opening leaves a
// surface of solid black alone, as the opening left it all zero.
void clear_picture(bool opened) {
  if (!current) return;
  picture_window &w = *current;
  if (w.color != w.last_clear_color) {
    unite(w.dirty, whole(w));
    w.last_clear_color = w.color;
  }
  unite(w.drawn, w.dirty);
  w.dirty = empty_rect;
  picture_rect fill = w.drawn;
  unite(fill, w.previous_clear);
  if (w.cleared) {
    unite(w.refresh, fill);
  } else {
    w.refresh = fill;
  }
  w.fill = clamped(fill, w);
  if (!rect_empty(w.fill)) {
    if (w.indexed && (w.dither || w.dithered_fills)) {
      fill_pattern(w, w.fill, w.color);
    } else {
      const uint32_t brush = current_brush(w);
      if (!opened || brush != 0) fill_solid(w, w.fill, brush);
    }
  }
  w.previous_clear = w.drawn;
  w.drawn = empty_rect;
  w.cleared = 1;
  w.changed = 1;
}
}  // namespace

void picture_clear() { clear_picture(false); }
void picture_clear_opened() { clear_picture(true); }

void refresh_window() {
  if (!current || !current->changed) return;
  picture_window &w = *current;
  unite(w.drawn, w.dirty);
  if (w.cleared) {
    unite(w.refresh, w.drawn);
    w.refresh = clamped(w.refresh, w);
    unite(w.pending, w.refresh);
    w.cleared = 0;
  } else {
    unite(w.pending, clamped(w.dirty, w));
  }
  w.dirty = empty_rect;
  w.changed = 0;
  if (w.window && present_due()) present_all_pending();
}

void picture_invalidate() {
  if (!current) return;
  unite(current->dirty, whole(*current));
  current->changed = 1;
}

void picture_present_now() {
  if (platform_windowed()) present_all_pending();
}

int cube_index(int r, int g, int b) {
  return cube_first_entry + cube_red_stride * (r / cube_level_step) +
         cube_green_stride * (g / cube_level_step) + b / cube_level_step;
}

void make_dither_pattern(int r, int g, int b, uint8_t pattern[8][8]) {
  const dither_levels levels = dither_levels_of(r, g, b);
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 8; j++) pattern[i][j] = dither_cell(levels, bayer_matrix[i][j]);
}

void video_emulate_palette_display(bool on) { emulate_palette = on; }

bool picture_surface_rgb(int id, int x, int y, int *r, int *g, int *b) {
  picture_window *w = find_picture_window(id);
  if (!w || !inside(*w, x, y)) return false;
  if (w->indexed) {
    const unsigned char *entry = picture_palette[*index_at(*w, x, y)];
    *r = entry[0];
    *g = entry[1];
    *b = entry[2];
  } else {
    uint32_t word = *word_at(*w, x, y);
    *r = int((word >> 16) & 0xff);
    *g = int((word >> 8) & 0xff);
    *b = int(word & 0xff);
  }
  return true;
}

uint32_t channel_byte(float c) {
  if (c >= 1) return 255;
  if (c > 0) return uint32_t(c * 255);
  return 0;
}
