#include "display/display.h"
#include "zrender/z_buffer.h"
#include "zrender/z_pipeline.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class ZLines : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_z_pipeline();
    init_z_buffers();
    init_display();
    display_set_no_buffer(0);
    display_open("z", 40, 40, 300, 300);
    display_set_color(0, 0, 0);
    display_clear();
    open_z_buffer(40, 40);
    clear_z_buffer();
  }
  void TearDown() override { set_z_mode(flat_z_mode); }

  static void line_vertex(float x, float y, float z, vec3 color) {
    set_z_color(color.x, color.y, color.z);
    add_z_vertex(x, y, z);
  }
  static vec3 rgb_at(int x, int y) {
    int r, g, b;
    display_pixel_rgb(x, y, &r, &g, &b);
    return vec3{float(r), float(g), float(b)};
  }
};

// In gouraud mode each pixel of a segment takes the colour interpolated
// between its ends, along the major axis, both ends drawn.
TEST_F(ZLines, GouraudColoursRunAlongTheLine) {
  struct line_case {
    int x0, y0, x1, y1;
  } cases[] = {
      {0, 5, 20, 5},    // across
      {30, 2, 30, 34},  // down
      {36, 30, 6, 10},  // leftward and up, x major
      {4, 36, 14, 6},   // y major, leaning
  };
  set_z_mode(gouraud_z_mode);
  for (const line_case &c : cases) {
    display_set_color(0, 0, 0);
    display_clear();
    clear_z_buffer();
    begin_z_lines();
    line_vertex(float(c.x0), float(c.y0), 1, {1, 0, 0});
    line_vertex(float(c.x1), float(c.y1), 1, {0, 0, 1});
    z_render_lines();
    int dx = c.x1 - c.x0, dy = c.y1 - c.y0;
    int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i <= steps; i++) {
      int x = c.x0 + int(std::lround(double(dx) * i / steps));
      int y = c.y0 + int(std::lround(double(dy) * i / steps));
      vec3 got = rgb_at(x, y);
      double t = double(i) / steps;
      EXPECT_NEAR(got.x, 255 * (1 - t), 2.5) << c.x0 << "," << c.y0 << " step " << i;
      EXPECT_EQ(got.y, 0);
      EXPECT_NEAR(got.z, 255 * t, 2.5) << c.x0 << "," << c.y0 << " step " << i;
    }
    EXPECT_EQ(z_line_list, nullptr);
  }
}

// In flat mode the whole segment has its first vertex's colour; each
// segment of a gouraud polyline starts again from its own first vertex.
TEST_F(ZLines, FlatSegmentsAndGouraudPolylines) {
  begin_z_lines();
  line_vertex(0, 5, 1, {0, 1, 0});
  line_vertex(20, 5, 1, {1, 0, 0});
  z_render_lines();
  for (int x = 0; x <= 20; x++) EXPECT_EQ(rgb_at(x, 5).y, 255) << x;

  set_z_mode(gouraud_z_mode);
  begin_z_lines();
  line_vertex(0, 10, 1, {0, 0, 0});
  line_vertex(10, 10, 1, {1, 1, 1});
  line_vertex(20, 10, 1, {0, 0, 0});
  z_render_lines();
  EXPECT_EQ(rgb_at(0, 10).x, 0);
  EXPECT_NEAR(rgb_at(5, 10).x, 127, 2.5);
  EXPECT_EQ(rgb_at(10, 10).x, 255);
  EXPECT_NEAR(rgb_at(15, 10).x, 127, 2.5);
  EXPECT_EQ(rgb_at(20, 10).x, 0);
}

// Through the z buffer: the part of a gouraud line behind a nearer square
// is hidden, and the part in front keeps the colours interpolated along
// the whole line, depth and colour moving together.
TEST_F(ZLines, GouraudLineThroughTheZBuffer) {
  begin_z_polygon();
  set_z_color(0, 1, 0);
  for (vec3 p : {vec3{0, 0, 1}, vec3{40, 0, 1}, vec3{40, 40, 1}, vec3{0, 40, 1}})
    add_z_vertex(p.x, p.y, p.z);
  build_z_edges();
  z_render_polygons();
  ASSERT_EQ(rgb_at(20, 20).y, 255);

  set_z_mode(gouraud_z_mode);
  begin_z_lines();
  line_vertex(0, 20, 0, {1, 0, 0});  // in front of the square ...
  line_vertex(40, 20, 2, {0, 0, 1});  // ... and behind it
  z_render_lines();
  for (int x = 0; x <= 40; x++) {
    vec3 got = rgb_at(x, 20);
    double t = x / 40.0;
    if (x <= 19) {
      EXPECT_NEAR(got.x, 255 * (1 - t), 2.5) << x;
      EXPECT_NEAR(got.z, 255 * t, 2.5) << x;
      EXPECT_EQ(got.y, 0) << x;
      EXPECT_LE(*z_cell(current_z_buffer(), x, 20), 1) << x;
    } else if (x >= 21) {
      EXPECT_EQ(got.y, 255) << x;  // the square, nearer
      EXPECT_EQ(got.x, 0) << x;
    }
  }
}

}  // namespace
