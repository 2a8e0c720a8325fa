// Antialiased lines: full colour on the ideal line, blended neighbours
// across it, nothing beyond a pixel, and the picture's borders respected.
#include "zrender/antialias.h"
#include "line_picture_support.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {
class Antialias : public ::testing::Test {
 protected:
  void SetUp() override { open_line_picture(perspective, 60, 40, 30); }
};

TEST_F(Antialias, HorizontalLineIsElevenFullPixelsAndLeavesItsNeighbours) {
  // 0.2 of 255 is 51, the grey that rows 9 and 11 must still have afterwards. They lie exactly one
  // pixel from the line, where the white's share has fallen to zero, so any blending into them
  // would show as another value.
  display_set_color(0.2f, 0.2f, 0.2f);
  for (int x = 0; x < 40; x++) {
    display_plot(x, 9);
    display_plot(x, 11);
  }
  display_set_color(1, 1, 1);
  draw_antialiased_line(10, 10, 20, 10);
  for (int x = 0; x < 40; x++) {
    EXPECT_EQ(pixel_red(x, 10), x >= 10 && x <= 20 ? 255 : 0) << x;
    EXPECT_EQ(pixel_red(x, 9), 51) << x;
    EXPECT_EQ(pixel_red(x, 11), 51) << x;
  }
}

// A line with extents dx and dy lights one pixel for each step along the longer one, plus its
// start: (5,5) to (20,20) gives 15 + 1 = 16. The extra pixels of a blended neighbour would break
// the count, so it also proves that these directions have none.
TEST_F(Antialias, VerticalAndDiagonalLinesAreOnePixelWide) {
  struct row {
    int x0, y0, x1, y1;
  } rows[] = {{5, 3, 5, 20}, {5, 5, 20, 20}, {20, 5, 5, 20}, {20, 20, 5, 5}};
  for (const row &r : rows) {
    display_set_color(0, 0, 0);
    display_clear();
    display_set_color(1, 1, 1);
    draw_antialiased_line(r.x0, r.y0, r.x1, r.y1);
    int n = std::abs(r.x1 - r.x0) > std::abs(r.y1 - r.y0) ? std::abs(r.x1 - r.x0)
                                                           : std::abs(r.y1 - r.y0);
    auto lit = lit_pixels();
    ASSERT_EQ(int(lit.size()), n + 1) << r.x0 << "," << r.y0;
    for (const lit_pixel &p : lit) EXPECT_EQ(p.r, 255);
  }
}

TEST_F(Antialias, NeighboursOfAShallowLineAreBlended) {
  display_set_color(1, 1, 1);
  draw_antialiased_line(0, 0, 30, 10);
  // At x = 3 the ideal line is at y = 1 exactly: full colour there, and
  // the pixels above and below are 1 / H ~ 0.95 away.
  EXPECT_EQ(pixel_red(3, 1), 255);
  // At x = 1 the line is at y = 1/3: the pixel at y = 0 has d = 1/3 H.
  double h = std::sqrt(1000.0) / 30;
  // The distance is taken across the line, so the vertical gap of 1/3 is scaled by h, about 1.054,
  // to d of about 0.351. The colour's share is 1 - d * d: row 0 gets 0.877 of 255, cut to 223, and
  // row 1, twice as far away, gets 0.506, cut to 129.
  double d = h / 3;
  EXPECT_EQ(pixel_red(1, 0), int((1 - d * d) * 255));
  EXPECT_EQ(pixel_red(1, 1), int((1 - (2 * d) * (2 * d)) * 255));
}

TEST_F(Antialias, HalfAPixelAwayOverBlackIsThreeQuarters) {
  // 1 - 0.5 * 0.5 = 0.75, and 0.75 * 255 = 191.25 is cut to 191.
  plot_antialiased_pixel(4, 4, 1, 1, 1, 0.5f);
  EXPECT_EQ(pixel_red(4, 4), 191);
  // A distance of one pixel to either side gives a share of 0, so the black below stays as it was.
  plot_antialiased_pixel(6, 4, 1, 1, 1, -1);
  plot_antialiased_pixel(7, 4, 1, 1, 1, 1);
  EXPECT_EQ(pixel_red(6, 4), 0);
  EXPECT_EQ(pixel_red(7, 4), 0);
}

TEST_F(Antialias, DisplayColourIsKept) {
  display_set_color(0.25f, 0.5f, 0.75f);
  draw_antialiased_line(1, 2, 17, 9);
  // A line of no length has to keep the caller's colour as well.
  draw_antialiased_line(3, 3, 3, 3);
  float r, g, b;
  display_get_color(&r, &g, &b);
  EXPECT_FLOAT_EQ(r, 0.25f);
  EXPECT_FLOAT_EQ(g, 0.5f);
  EXPECT_FLOAT_EQ(b, 0.75f);
}

// With both extents zero there is no longer extent to divide by, so this case must come out as a
// single full pixel and not as a division by zero.
TEST_F(Antialias, ZeroLengthLinePlotsItsPixelInFullColour) {
  display_set_color(1, 1, 1);
  draw_antialiased_line(7, 8, 7, 8);
  auto lit = lit_pixels();
  ASSERT_EQ(lit.size(), 1u);
  EXPECT_EQ(lit[0].x, 7);
  EXPECT_EQ(lit[0].y, 8);
  EXPECT_EQ(lit[0].r, 255);
}

TEST_F(Antialias, LinesAlongTheBordersStayInThePicture) {
  display_set_color(1, 1, 1);
  draw_antialiased_line(0, 0, 39, 0);
  draw_antialiased_line(39, 0, 39, 29);
  draw_antialiased_line(39, 29, 0, 29);
  draw_antialiased_line(0, 29, 0, 0);
  // Drawn after the borders on purpose: where its blended neighbours fall on a border pixel they
  // mix white with white, so the border still reads 255.
  draw_antialiased_line(0, 0, 39, 29);
  draw_antialiased_line(-1, -1, -1, -1);
  draw_antialiased_line(40, 30, 40, 30);
  for (const lit_pixel &p : lit_pixels()) {
    // Inside the picture the diagonal leaves partly blended pixels, so full colour is asked of the
    // border only.
    bool border = p.x == 0 || p.x == 39 || p.y == 0 || p.y == 29;
    if (border) {
      EXPECT_EQ(p.r, 255) << p.x << "," << p.y;
    }
  }
  int r, g, b;
  display_pixel_rgb(40, 30, &r, &g, &b);
  EXPECT_EQ(r, 0);
}
}  // namespace
