// Camera-space lines and points drawn straight onto the display, for
// every projection.
#include "scene/geometry/bounds.h"
#include "zrender/show_lines.h"
#include "line_picture_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {
// The runs of lit pixels along a row.
int runs_in_row(int y) {
  int runs = 0;
  bool in_run = false;
  for (int x = 0; x < picture_width; x++) {
    bool lit = pixel_red(x, y) != 0;
    if (lit && !in_run) runs++;
    in_run = lit;
  }
  return runs;
}

TEST(ShowLines, OrthographicLineBehindTheEyeStartsAtItsCrossing) {
  open_line_picture(orthographic, 10, 100, 100);
  display_set_color(1, 1, 1);
  show_line(vec3{-2, -2, 0}, vec3{2, 2, 0});
  int cx, cy, ex, ey;
  project_point(vec3{0, 0, 0}, cx, cy);
  project_point(vec3{2, 2, 0}, ex, ey);
  auto lit = lit_pixels();
  ASSERT_FALSE(lit.empty());
  for (const lit_pixel &p : lit) {
    EXPECT_EQ(p.y, cy);
    EXPECT_GE(p.x, cx);
    EXPECT_LE(p.x, ex);
  }
  EXPECT_EQ(int(lit.size()), ex - cx + 1);
}

TEST(ShowLines, PerspectiveLinesBehindTheEyeOrAcrossTheSide) {
  open_line_picture(perspective, 60, 100, 100);
  display_set_color(1, 1, 1);
  show_line(vec3{-1, -5, 0}, vec3{1, -3, 1});
  EXPECT_TRUE(lit_pixels().empty());
  // From far left of the view to its axis: cut at the pyramid, so the
  // line runs from the left border to the centre.
  show_line(vec3{-100, 10, 0}, vec3{0, 10, 0});
  auto lit = lit_pixels();
  ASSERT_FALSE(lit.empty());
  int min_x = picture_width, max_x = -1;
  for (const lit_pixel &p : lit) min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
  EXPECT_LE(min_x, 1);
  EXPECT_EQ(max_x, picture_width / 2);
}

TEST(ShowLines, WideFisheyeLinePassingBehindTheEyeIsTwoPieces) {
  // Wide enough that the line's ends, 107 degrees off the axis, are seen.
  open_line_picture(fisheye, 270, 201, 51);
  display_set_color(1, 1, 1);
  show_line(vec3{-10, -3, 0}, vec3{10, -3, 0});
  int cx, cy;
  project_point(vec3{0, 1, 0}, cx, cy);
  EXPECT_EQ(runs_in_row(cy), 2);
  EXPECT_EQ(pixel_red(cx, cy), 0);
  for (const lit_pixel &p : lit_pixels()) EXPECT_EQ(p.y, cy);
}

TEST(ShowLines, FisheyeAtAndBelowHalfTurnCutsAtTheEye) {
  for (float fov : {180.0f, 120.0f}) {
    open_line_picture(fisheye, fov, 101, 101);
    display_set_color(1, 1, 1);
    show_line(vec3{0, -5, 0}, vec3{0, -1, 2});
    EXPECT_TRUE(lit_pixels().empty()) << fov;
    show_line(vec3{0, 5, -1}, vec3{0, 5, 1});
    EXPECT_FALSE(lit_pixels().empty()) << fov;
  }
}

TEST(ShowLines, PointsOnTheBorderAreNotPlotted) {
  open_line_picture(orthographic, 10, 100, 80);
  display_set_color(1, 1, 1);
  // Centre offsets to the left border (pixel x 0) and one pixel inside.
  show_point(unproject_point(-50.5f, 0, 5));
  EXPECT_TRUE(lit_pixels().empty());
  show_point(unproject_point(-49.5f, 0, 5));
  auto lit = lit_pixels();
  ASSERT_EQ(lit.size(), 1u);
  EXPECT_EQ(lit[0].x, 1);
  // Behind the eye: skipped.
  show_point(vec3{0, -1, 0});
  EXPECT_EQ(lit_pixels().size(), 1u);
}

TEST(ShowLines, PointDataLineCachesTheProjectionOfUnmovedEnds) {
  open_line_picture(perspective, 60, 100, 100);
  display_set_color(1, 1, 1);
  point_data a{}, b{};
  a.x = -1, a.y = 5, a.z = 0;
  b.x = -100, b.y = 5, b.z = 0;  // outside the view: clipped, not stored
  show_point_data_line(a, b);
  EXPECT_EQ(a.projected, 1);
  EXPECT_EQ(b.projected, 0);
  int x, y;
  project_point(vec3{-1, 5, 0}, x, y);
  EXPECT_EQ(a.screen_x, x);
  EXPECT_EQ(a.screen_y, y);
  // A stored pixel is used as it stands.
  display_set_color(0, 0, 0);
  display_clear();
  display_set_color(1, 1, 1);
  a.screen_x = 10, a.screen_y = 20;
  b.x = -1, b.y = 5, b.z = 1;
  show_point_data_line(a, b);
  EXPECT_NE(pixel_red(10, 20), 0);
}

TEST(ShowLines, BoundsOutlines) {
  open_line_picture(orthographic, 10, 100, 100);
  display_set_color(1, 1, 1);
  bounds b;
  // A square facing the eye: its four sides.
  set_bounds(b, planar, trans{vec3{0, 5, 0}, vec3{2, 0, 0}, vec3{0, 0, 2}, vec3{0, 1, 0}});
  show_bounds_outline(b);
  int x0, y0, x1, y1;
  project_point(vec3{-2, 5, -2}, x0, y0);
  project_point(vec3{2, 5, 2}, x1, y1);
  std::set<std::pair<int, int>> expected;
  for (int x = std::min(x0, x1); x <= std::max(x0, x1); x++)
    expected.insert({x, y0}), expected.insert({x, y1});
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); y++)
    expected.insert({x0, y}), expected.insert({x1, y});
  std::set<std::pair<int, int>> drawn;
  for (const lit_pixel &p : lit_pixels()) drawn.insert({p.x, p.y});
  EXPECT_EQ(drawn, expected);
  // The infinite kinds draw nothing.
  display_set_color(0, 0, 0);
  display_clear();
  display_set_color(1, 1, 1);
  b.bounding_kind = infinite_planar;
  show_bounds_outline(b);
  b.bounding_kind = infinite_non_planar;
  show_bounds_outline(b);
  EXPECT_TRUE(lit_pixels().empty());
  // A box seen along an axis shows its outline square.
  set_bounds(b, non_planar, trans{vec3{0, 5, 0}, vec3{2, 0, 0}, vec3{0, 1, 0}, vec3{0, 0, 2}});
  show_bounds_outline(b);
  drawn.clear();
  for (const lit_pixel &p : lit_pixels()) drawn.insert({p.x, p.y});
  EXPECT_EQ(drawn, expected);
}

TEST(ShowLines, AntialiasingChoosesTheBlendedLine) {
  open_line_picture(orthographic, 10, 100, 100);
  display_set_color(1, 1, 1);
  render_state.antialiasing = true;
  show_screen_line(10, 10, 40, 20);
  auto blended = picture_words();
  render_state.antialiasing = false;
  display_set_color(0, 0, 0);
  display_clear();
  display_set_color(1, 1, 1);
  show_screen_line(10, 10, 40, 20);
  EXPECT_NE(blended, picture_words());
}
}  // namespace
