// The pixels of a line from (x0, y0) to (x1, y1), as Bresenham's walk
// visits them: one a step along the major axis, the first point first.
#pragma once

#include <cstdlib>

// Calls plot(x, y) for each pixel of the line; with_end false leaves out
// the end point, as a pen's line to a point does.
template <class Plot>
void walk_line(int x0, int y0, int x1, int y1, bool with_end, Plot plot) {
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
  bool x_major = dx >= dy;
  int major = x_major ? dx : dy, minor = x_major ? dy : dx;
  int error = 2 * minor - major;
  int x = x0, y = y0;
  int count = with_end ? major + 1 : major;
  for (int i = 0; i < count; i++) {
    plot(x, y);
    while (error > 0) {
      error -= 2 * major;
      if (x_major)
        y += sy;
      else
        x += sx;
    }
    error += 2 * minor;
    if (x_major)
      x += sx;
    else
      y += sy;
  }
}
