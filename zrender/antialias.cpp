/*
 * Draws a line by walking its longer axis one pixel at a time and, at each step, blending the
 * three pixels that lie across it around the current position. Each of them passes through
 * plot_antialiased_pixel, which turns an offset into a weight, to plot_blended, which mixes the
 * new colour with the one read back from the display. The display's current colour is shared
 * state: every blended pixel overwrites it, so the line code reads it first and puts it back on
 * each way out.
 */
#include "zrender/antialias.h"

#include "display/display.h"
#include "display/picture_geometry.h"

#include <cmath>
#include <cstdlib>

namespace {
bool in_picture(int x, int y) {
  return x >= 0 && x < picture_width && y >= 0 && y < picture_height;
}
}  // namespace

void init_antialias() { display_set_no_buffer(0); }

void begin_antialias_frame() {}

void plot_blended(int x, int y, float r, float g, float b, float w) {
  if (!in_picture(x, y)) return;
  float old_r, old_g, old_b;
  display_pixel_color(x, y, &old_r, &old_g, &old_b);
  float keep = 1 - w;
  display_set_color(keep * old_r + w * r, keep * old_g + w * g, keep * old_b + w * b);
  display_plot(x, y);
}

void plot_antialiased_pixel(int x, int y, float r, float g, float b, float d) {
  // Written as a negated test so that a NaN distance is rejected too.
  if (!(std::fabs(d) < 1)) return;
  plot_blended(x, y, r, g, b, 1 - d * d);
}

void draw_antialiased_line(int x0, int y0, int x1, int y1) {
  float r, g, b;
  display_get_color(&r, &g, &b);
  int sx = x1 - x0 < 0 ? -1 : 1, sy = y1 - y0 < 0 ? -1 : 1;
  // In 64 bits: the ends may lie far outside the picture.
  long long dx = std::llabs(static_cast<long long>(x1) - x0);
  long long dy = std::llabs(static_cast<long long>(y1) - y0);
  bool x_major = dx >= dy;
  long long major = x_major ? dx : dy, minor = x_major ? dy : dx;
  // Ends that meet leave now, because major is a divisor below.
  if (major == 0) {
    plot_blended(x0, y0, r, g, b, 1);
    display_set_color(r, g, b);
    return;
  }
  // The ideal minor coordinate at major coordinate k is start + (k - major
  // start) / e.
  double e = minor > 0 ? double(sx) / double(sy) * double(major) / double(minor) : 0;
  double h = std::sqrt(double(major) * double(major) + double(minor) * double(minor)) / double(major);
  long long x = x0, y = y0;
  // Doubled Bresenham error, kept in whole numbers. For dx 8 and dy 2 it starts at -4 and grows by
  // 4 per column; at column 2 it is 4, so y steps after that column is plotted.
  long long error = 2 * minor - major;
  for (long long step = 0; step <= major; step++) {
    if (x_major) {
      double ideal = minor > 0 ? y0 + double(x - x0) / e : y0;
      for (long long py = y - 1; py <= y + 1; py++)
        plot_antialiased_pixel(int(x), int(py), r, g, b, float((ideal - double(py)) * h));
    } else {
      double ideal = minor > 0 ? x0 + double(y - y0) / e : x0;
      for (long long px = x - 1; px <= x + 1; px++)
        plot_antialiased_pixel(int(px), int(y), r, g, b, float((ideal - double(px)) * h));
    }
    while (error >= 1) {
      if (x_major) y += sy; else x += sx;
      error -= 2 * major;
    }
    if (x_major) x += sx; else y += sy;
    error += 2 * minor;
  }
  display_set_color(r, g, b);
}
