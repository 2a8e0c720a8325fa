// A row of colours plotted at once leaves the window, its surface (true
// colour, or palette with plain or dithered pixels), its colour buffer and
// their changed rectangles, and the drawing colour as plotting the colours
// one by one does, also in a window whose colour was never set; so does
// the row given as the words drawn for its colours.
#include "display/display.h"
#include "display/video.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {
constexpr int width = 70, height = 9;

// All that a plot may change in the current window.
struct window_state {
  std::vector<int> surface;  // r, g, b per pixel
  std::vector<int> buffer;
  std::vector<int> sectors;  // the buffer's map of written sectors
  int dirty[4], changed_box[4];
  int changed;
  float r, g, b;
  uint32_t packed, color, brush_color, brush_pixel;
  bool operator==(const window_state &) const = default;
};

window_state state_of(int id) {
  window_state s{};
  display_window *w = find_display_window(id);
  picture_window *p = find_picture_window(w->picture_window_id);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      int r = 0, g = 0, b = 0;
      picture_surface_rgb(p->id, x, y, &r, &g, &b);
      s.surface.insert(s.surface.end(), {r, g, b});
      display_pixel_rgb(x, y, &r, &g, &b);
      s.buffer.insert(s.buffer.end(), {r, g, b});
    }
  const int sector_count = (w->sectors_across + 1) * (w->sectors_down + 1);
  // A window that nothing has drawn into has no buffer yet.
  for (int i = 0; w->main.sector_buffer && i < sector_count; i++)
    s.sectors.push_back(w->main.sector_buffer[i]);
  const int dirty[4] = {p->dirty.x0, p->dirty.y0, p->dirty.x1, p->dirty.y1};
  const int box[4] = {w->main.changed_min_x, w->main.changed_min_y, w->main.changed_max_x,
                      w->main.changed_max_y};
  for (int i = 0; i < 4; i++) {
    s.dirty[i] = dirty[i];
    s.changed_box[i] = box[i];
  }
  s.changed = p->changed;
  display_get_color(&s.r, &s.g, &s.b);
  s.packed = w->packed;
  s.color = p->color;
  s.brush_color = p->brush_color;
  s.brush_pixel = p->brush_pixel;
  return s;
}

// How the window is drawn on: its surface and whether anything set its
// colour before the row.
struct surface_kind {
  const char *name;
  bool palette, dither, colour_set;
};
const surface_kind surface_kinds[] = {
    {"true colour", false, false, true},
    {"a palette", true, false, true},
    {"a dithered palette", true, true, true},
    {"true colour, colour never set", false, false, false},
    {"a dithered palette, colour never set", true, true, false},
};

// A window cleared to grey, then drawn in the colour (0.25, 0.5, 1); or
// one just opened.
int open_window(const surface_kind &kind) {
  video_emulate_palette_display(kind.palette);
  init_display();
  display_set_no_screen(0);
  display_set_no_buffer(0);
  int id = display_open("rows", width, height, 300, 300);
  set_window_dither(kind.dither ? 1 : 0);
  if (!kind.colour_set) return id;
  display_set_color(0.5f, 0.5f, 0.5f);
  display_clear();
  display_update();
  display_set_color(0.25f, 0.5f, 1.0f);
  return id;
}

struct row_case {
  std::string name;
  int x0, y, n;
};
void PrintTo(const row_case &c, std::ostream *os) { *os << c.name; }

// Rows inside, across either edge, beyond the window and on its spare
// column and row, long ones in several pieces.
const row_case row_cases[] = {
    {"inside", 3, 4, 20},   {"across the left edge", -5, 2, 12}, {"across the right edge", 60, 0, 15},
    {"above", 4, -1, 10},   {"on the spare row", 0, height, 30},  {"below", 0, height + 1, 8},
    {"long", -3, 7, 150},   {"one pixel", 69, 8, 1},             {"none", 10, 3, 0},
};

// Colours that repeat, change, leave 0..1 and are not numbers, after a
// first colour equal to that of a window just opened.
std::vector<vec3> colours_of(int n) {
  std::vector<vec3> colours;
  for (int i = 0; i < n; i++) {
    float v = float(i % 7) / 5.0f - 0.2f;
    if (i % 11 == 4) v = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    if (i == 0) colours.push_back({-1, -1, -1});
    else if (i % 3 == 0) colours.push_back(colours.back());
    else if (i % 13 == 5) colours.push_back({-0.0f, inf, -inf});
    else if (i % 13 == 7) colours.push_back({0.0f, 1.0000001f, -1e-30f});
    else colours.push_back({v, 1.0f - v, 0.5f * v});
  }
  return colours;
}

// Whether the drawing colours are the same bits: a zero's sign counts.
bool same_colour_bits(const window_state &a, const window_state &b) {
  const float x[3] = {a.r, a.g, a.b}, y[3] = {b.r, b.g, b.b};
  return std::memcmp(x, y, sizeof x) == 0;
}

void check_row(const row_case &c) {
  for (const surface_kind &kind : surface_kinds) {
    std::vector<vec3> colours = colours_of(c.n);
    open_window(kind);
    const int one_by_one = display_current_id();
    for (int i = 0; i < c.n; i++) {
      display_set_color(colours[size_t(i)].x, colours[size_t(i)].y, colours[size_t(i)].z);
      display_plot(c.x0 + i, c.y);
    }
    window_state wanted = state_of(one_by_one);
    open_window(kind);
    const int at_once = display_current_id();
    display_plot_colors(c.x0, c.y, colours.data(), c.n);
    const window_state got = state_of(at_once);
    EXPECT_TRUE(got == wanted) << c.name << " on " << kind.name;
    EXPECT_TRUE(same_colour_bits(got, wanted)) << c.name << " on " << kind.name;
    // The same row given as the words drawn, with its first and last
    // colour.
    std::vector<uint32_t> words;
    for (vec3 colour : colours) words.push_back(drawn_color_word(colour));
    const vec3 first = c.n > 0 ? colours.front() : vec3{}, last = c.n > 0 ? colours.back() : vec3{};
    open_window(kind);
    const int as_words = display_current_id();
    display_plot_words(c.x0, c.y, words.data(), c.n, first, last);
    EXPECT_TRUE(state_of(as_words) == wanted) << c.name << " on " << kind.name << ", as words";
  }
  set_window_dither(0);
  video_emulate_palette_display(false);
}
}  // namespace

// Colours that end a row on a zero of either sign after the other, on a
// colour equal to the one before but for its zeros' signs, beyond 0..1
// and on infinities: the drawing colour left is the one plots leave.
TEST(PlotRowColours, LeaveTheDrawingColourAsPlotsOneByOne) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const std::vector<std::vector<vec3>> rows = {
      {{0.5f, 0.5f, 0.5f}, {-0.0f, 0.0f, -0.0f}},
      {{-0.0f, 0.0f, -0.0f}, {0.0f, -0.0f, 0.0f}},
      {{0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}},
      {{2, -3, inf}, {1, 0, 1}},
      {{nan, -inf, 1.5f}, {0, 0, 1}, {-1e-30f, 1e-30f, 0.9999999f}},
      {{0.25f, 0.5f, 1.0f}, {0.25f, -0.0f, 1.0f}},
      {{nan, nan, nan}, {nan, nan, nan}},
  };
  for (const surface_kind &kind : surface_kinds)
    for (const std::vector<vec3> &colours : rows) {
      const int n = int(colours.size());
      open_window(kind);
      const int one_by_one = display_current_id();
      for (int i = 0; i < n; i++) {
        display_set_color(colours[size_t(i)].x, colours[size_t(i)].y, colours[size_t(i)].z);
        display_plot(2 + i, 3);
      }
      const window_state wanted = state_of(one_by_one);
      open_window(kind);
      const int at_once = display_current_id();
      display_plot_colors(2, 3, colours.data(), n);
      const window_state got = state_of(at_once);
      EXPECT_TRUE(got == wanted) << kind.name;
      EXPECT_TRUE(same_colour_bits(got, wanted)) << kind.name << ": " << got.r << " " << got.g
                                                 << " " << got.b;
    }
  set_window_dither(0);
  video_emulate_palette_display(false);
}

// The words of a run of colours are each colour's word, the run's
// colours alike (equal but for their zeros' signs, beyond 0..1, NaN)
// or not.
TEST(PlotRowColours, TheWordsOfARunAreEachColoursWord) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const std::vector<vec3> run = {{0.5f, 0.5f, 0.5f},    {0.5f, 0.5f, 0.5f}, {-0.0f, 0.0f, -0.0f},
                                 {0.0f, -0.0f, 0.0f},   {2, -3, inf},       {1, 0, 1},
                                 {nan, -inf, 1.5f},     {nan, -inf, 1.5f},  {0, 0, 1},
                                 {-1e-30f, 1e-30f, 0.9999999f}, {0.25f, 0.5f, 1.0f},
                                 {0.25f, -0.0f, 1.0f},  {nan, nan, nan},    {nan, nan, nan},
                                 {0.1f, 0.2f, 0.3f}};
  for (int n = 1; n <= int(run.size()); n++) {
    std::vector<uint32_t> words(size_t(n), 0xdeadbeef);
    drawn_color_words(run.data(), n, words.data());
    for (int i = 0; i < n; i++)
      EXPECT_EQ(words[size_t(i)], drawn_color_word(run[size_t(i)])) << n << " colours, " << i;
  }
}

class PlotRows : public ::testing::TestWithParam<row_case> {};
TEST_P(PlotRows, LeaveTheWindowAsPlotsOneByOne) { check_row(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rows, PlotRows, ::testing::ValuesIn(row_cases),
                         [](const ::testing::TestParamInfo<row_case> &info) {
                           std::string name = info.param.name;
                           for (char &ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });
