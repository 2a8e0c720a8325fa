// The clear that follows a window's opening leaves the window, its
// surface byte for byte and the bookkeeping of what to show, as a clear
// does, on a true-colour surface and on a palette one, plain or dithered,
// to black (which it need not write) and to another colour; and drawing
// afterwards leaves them alike too.
#include "display/display.h"
#include "display/video.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {
constexpr int width = 67, height = 13;

struct surface_state {
  std::vector<unsigned char> bytes;
  int rects[6][4];
  int changed, cleared;
  uint32_t color, brush_color, brush_pixel;
  bool operator==(const surface_state &) const = default;
};

surface_state state_of(int id) {
  picture_window *p = find_picture_window(find_display_window(id)->picture_window_id);
  surface_state s{};
  s.bytes.assign(p->surface, p->surface + std::size_t(p->pitch) * std::size_t(p->height));
  const picture_rect rects[6] = {p->dirty, p->drawn, p->refresh, p->previous_clear, p->fill, p->pending};
  for (int i = 0; i < 6; i++) {
    s.rects[i][0] = rects[i].x0;
    s.rects[i][1] = rects[i].y0;
    s.rects[i][2] = rects[i].x1;
    s.rects[i][3] = rects[i].y1;
  }
  s.changed = p->changed;
  s.cleared = p->cleared;
  s.color = p->color;
  s.brush_color = p->brush_color;
  s.brush_pixel = p->brush_pixel;
  return s;
}

// A window opened and cleared to the colour by the given clear, then
// (when draw) drawn on; its state.
surface_state opened_and_cleared(bool palette, bool dither, vec3 colour, void (*clear)(), bool draw) {
  video_emulate_palette_display(palette);
  init_display();
  display_set_no_screen(0);
  display_set_no_buffer(0);
  set_window_dither(dither ? 1 : 0);
  const int id = display_open("opened", width, height, 300, 300);
  display_set_color(colour.x, colour.y, colour.z);
  clear();
  if (draw) {
    display_set_color(0.25f, 0.5f, 1.0f);
    display_rect(3, 2, 20, 7);
    display_plot(40, 11);
    display_update();
    display_set_color(colour.x, colour.y, colour.z);
    display_clear();
  }
  surface_state s = state_of(id);
  set_window_dither(0);
  video_emulate_palette_display(false);
  return s;
}
}  // namespace

TEST(OpenedClear, LeavesTheWindowAsAClearDoes) {
  for (bool palette : {false, true})
    for (bool dither : {false, true})
      for (vec3 colour : {vec3{0, 0, 0}, vec3{0.5f, 0.25f, 0.75f}})
        for (bool draw : {false, true}) {
          const surface_state wanted = opened_and_cleared(palette, dither, colour, display_clear, draw);
          EXPECT_TRUE(opened_and_cleared(palette, dither, colour, display_clear_opened, draw) == wanted)
              << palette << dither << colour.x << draw;
        }
}
