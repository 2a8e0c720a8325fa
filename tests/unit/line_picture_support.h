// A headless picture window for the line drawing tests: a colour buffer
// and no screen, the view set up for the projection, and reads of what
// was drawn.
#pragma once

#include "display/display.h"
#include "display/video.h"
#include "view_support.h"

#include <cstdint>
#include <vector>

// Opens a w x h window cleared to black with the view of kind and fov.
inline void open_line_picture(projection_kind kind, float fov, int w, int h) {
  set_view(kind, fov, w, h);
  video_emulate_palette_display(false);
  init_display();
  display_set_no_screen(1);
  display_set_no_buffer(0);
  display_open("t", w, h, 300, 300);
  display_set_color(0, 0, 0);
  display_clear();
  set_projection();
  init_clip_pyramid();
}

struct lit_pixel {
  int x, y, r, g, b;
};

// Every pixel that is not black, row by row.
inline std::vector<lit_pixel> lit_pixels() {
  std::vector<lit_pixel> lit;
  for (int y = 0; y < picture_height; y++)
    for (int x = 0; x < picture_width; x++) {
      int r, g, b;
      display_pixel_rgb(x, y, &r, &g, &b);
      if (r || g || b) lit.push_back({x, y, r, g, b});
    }
  return lit;
}

inline int pixel_red(int x, int y) {
  int r, g, b;
  display_pixel_rgb(x, y, &r, &g, &b);
  return r;
}

// Every pixel's word, for comparing two drawings.
inline std::vector<uint32_t> picture_words() {
  std::vector<uint32_t> words;
  for (int y = 0; y < picture_height; y++)
    for (int x = 0; x < picture_width; x++) {
      int r, g, b;
      display_pixel_rgb(x, y, &r, &g, &b);
      words.push_back(uint32_t(r | g << 8 | b << 16));
    }
  return words;
}
