/*
 * Checks clipping in two places: segments in space against planes and view pyramids, and segments
 * in pixels against the picture's borders. In space y points ahead, and a point is inside a
 * pyramid when its dot product with the inward normals is positive. set_view leaves the picture's
 * size and the pyramids in shared state that later calls read, so a test that depends on them sets
 * its own view first. The clip functions change the segment they are given, which is why several
 * tests work on a copy.
 */
#include "zrender/clip.h"
#include "test_support.h"
#include "view_support.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

TEST(Clip, PerspectivePyramidOfThePicture) {
  set_view(perspective, 90, 200, 100);
  pixel_aspect = 1;
  vertical_scale = 100;
  // Reads the view and the scales set above, so it comes after them. Half of 90 degrees puts the
  // right edge at x = 1 for y = 1, and half the height, 50, over the scale of 100 puts the top at
  // z = 0.5.
  init_clip_pyramid();
  expect_near(perspective_pyramid.right_normal, vec3{-1, 1, 0});
  expect_near(perspective_pyramid.left_normal, vec3{1, 1, 0});
  expect_near(perspective_pyramid.top_normal, vec3{0, 0.5f, -1});
  expect_near(perspective_pyramid.bottom_normal, vec3{0, 0.5f, 1});
  expect_near(perspective_pyramid.apex, vec3{0, 0, 0});
  expect_near(perspective_pyramid.right_bottom, vec3{1, 1, -0.5f});
  expect_near(perspective_pyramid.left_top, vec3{-1, 1, 0.5f});
}

TEST(Clip, MirrorOpensBackwards) {
  view_pyramid p;
  make_view_pyramid(p, 2, 3);
  // Only y changes sign: the corner (-2, 1, 3) becomes (-2, -1, 3), and the normals then point
  // inward for a pyramid that opens towards -y.
  view_pyramid m = mirror_view_pyramid(p);
  expect_near(m.right_normal, vec3{-1, -2, 0});
  expect_near(m.top_normal, vec3{0, -3, -1});
  expect_near(m.left_top, vec3{-2, -1, 3});
  EXPECT_TRUE(vec3_dot(m.left_normal, vec3{0, -1, 0}) > 0);
}

TEST(Clip, PlaneEndOnThePlaneIsOutside) {
  segment3 s{vec3{0, 0, 0}, vec3{0, 2, 0}};
  bool out0, out1;
  float t;
  clip_to_plane(s, out0, out1, t, vec3{0, 1, 0});
  EXPECT_TRUE(out0);
  EXPECT_FALSE(out1);
  EXPECT_FLOAT_EQ(t, 0);
  // Crossing in the middle replaces the outside end.
  s = {vec3{0, -1, 0}, vec3{0, 3, 0}};
  // y runs from -1 to 3, so the plane is met after 1 of 4 units, t = 0.25.
  clip_to_plane(s, out0, out1, t, vec3{0, 1, 0});
  EXPECT_FLOAT_EQ(t, 0.25f);
  expect_near(s.p0, vec3{0, 0, 0});
  expect_near(s.p1, vec3{0, 3, 0});
}

TEST(Clip, PyramidClipsAndReportsMoves) {
  view_pyramid p;
  make_view_pyramid(p, 1, 1);
  // This pyramid holds the points with |x| and |z| up to y, so at y = 1 the left side is met at x
  // = -1. A segment wholly outside reports both ends as moved.
  struct row {
    segment3 s;
    bool visible, moved0, moved1;
  } rows[] = {
      {{{0, 1, 0}, {0, 5, 0}}, true, false, false},    // inside
      {{{-5, 1, 0}, {0, 1, 0}}, true, true, false},    // enters through the left
      {{{-5, 1, 0}, {5, 1, 0}}, true, true, true},     // crosses
      {{{-5, 1, 0}, {-4, 1, 0}}, false, true, true},   // left of it
      {{{0, -1, 0}, {0, -5, 0}}, false, true, true},   // behind the eye
  };
  for (const row &r : rows) {
    segment3 s = r.s;
    bool visible, m0, m1;
    clip_to_pyramid(s, visible, m0, m1, p);
    EXPECT_EQ(visible, r.visible);
    EXPECT_EQ(m0, r.moved0);
    EXPECT_EQ(m1, r.moved1);
    if (visible) {
      // The crossing rows run from left to right, so p0 is the end cut by the left plane and p1
      // the one cut by the right. The small tolerance allows for rounding in the crossing.
      EXPECT_GE(vec3_dot(p.left_normal, s.p0), -1e-5f);
      EXPECT_GE(vec3_dot(p.right_normal, s.p1), -1e-5f);
    }
  }
}

TEST(Clip, AntipyramidPieces) {
  view_pyramid p;
  make_view_pyramid(p, 1, 1);
  segment3 a{{-5, 1, 0}, {5, 1, 0}}, b;
  bool e1, e2, in0, in1;
  // Keeps what lies outside the pyramid: the stretch from x = -1 to 1 is cut out, a is shortened
  // to the piece before it and b receives the piece after. e1 and e2 tell which pieces exist, in0
  // and in1 which of the given ends were inside.
  clip_to_antipyramid(a, b, e1, e2, in0, in1, p);
  ASSERT_TRUE(e1 && e2);
  EXPECT_FALSE(in0 || in1);
  expect_near(a.p0, vec3{-5, 1, 0});
  expect_near(a.p1, vec3{-1, 1, 0}, 1e-4);
  expect_near(b.p0, vec3{1, 1, 0}, 1e-4);
  expect_near(b.p1, vec3{5, 1, 0});

  segment3 inside{{0, 1, 0}, {0, 2, 0}};
  clip_to_antipyramid(inside, b, e1, e2, in0, in1, p);
  EXPECT_FALSE(e1 || e2);
  EXPECT_TRUE(in0 && in1);

  segment3 leaving{{0, 1, 0}, {5, 1, 0}};
  // A single outside piece comes back in the first segment even when it lies at the far end.
  clip_to_antipyramid(leaving, b, e1, e2, in0, in1, p);
  EXPECT_TRUE(e1);
  EXPECT_FALSE(e2);
  expect_near(leaving.p0, vec3{1, 1, 0}, 1e-4);
  expect_near(leaving.p1, vec3{5, 1, 0});
}

TEST(Clip, WideFisheyeKeepsWhatIsInFrontWhole) {
  set_view(fisheye, 270, 200, 200);
  // The stored pyramid opens backwards.
  EXPECT_LT(fisheye_pyramid.right_bottom.y, 0);
  segment3 front{{-1, 3, 0.5f}, {2, 4, -1}}, second;
  segment3 given = front;
  bool e1, e2, in0, in1;
  // At 270 degrees the view reaches 135 degrees from the axis, more than a pyramid ahead can hold.
  // The pyramid therefore bounds the unseen part behind, and clipping keeps what is outside it.
  clip_to_antipyramid(front, second, e1, e2, in0, in1, fisheye_pyramid);
  EXPECT_TRUE(e1);
  EXPECT_FALSE(e2);
  expect_near(front.p0, given.p0);
  expect_near(front.p1, given.p1);
}

TEST(Clip, FisheyeEdgeFlag) {
  set_view(fisheye, 359, 200, 200);
  EXPECT_EQ(edge_flag, 1);
  set_view(fisheye, 200, 400, 100);  // b stays below 90
  EXPECT_EQ(edge_flag, 0);
  set_view(fisheye, 120, 200, 200);
  EXPECT_EQ(edge_flag, 0);
}

TEST(ScreenClip, Segments) {
  set_view(perspective, 90, 100, 100);
  struct row {
    int x0, y0, x1, y1;
    bool visible;
    int cx0, cy0, cx1, cy1;
  } rows[] = {
      {-10, 5, 10, 5, true, 0, 5, 10, 5},
      {-5, -5, -1, 50, false, 0, 0, 0, 0},
      {10, 10, 20, 30, true, 10, 10, 20, 30},
      {50, -50, 50, 150, true, 50, 0, 50, 99},
      // Far off the picture: the crossings need more than 32 bits.
      {-2000000000, 50, 2000000000, 50, true, 0, 50, 99, 50},
      {-2000000000, -2000000000, 2000000000, 2000000000, true, 0, 0, 99, 99},
  };
  for (const row &r : rows) {
    int x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    bool visible;
    clip_segment_to_screen(x0, y0, x1, y1, visible);
    EXPECT_EQ(visible, r.visible) << r.x0 << "," << r.y0;
    // A hidden segment has no ends to compare; the zeros in its row only fill the table.
    if (!r.visible) continue;
    EXPECT_EQ(x0, r.cx0);
    EXPECT_EQ(y0, r.cy0);
    EXPECT_EQ(x1, r.cx1);
    EXPECT_EQ(y1, r.cy1);
  }
}

TEST(ScreenClip, ClampAndPointOnScreen) {
  set_view(perspective, 90, 100, 50);
  int x0 = -5, y0 = 10, x1 = 200, y1 = 60;
  bool visible;
  // Moves each coordinate into 0 to width or 0 to height by itself, so the slope may change: (-5,
  // 10) to (200, 60) becomes (0, 10) to (100, 50). A segment pressed flat onto a border counts as
  // hidden.
  clamp_screen_segment(x0, y0, x1, y1, visible);
  EXPECT_TRUE(visible);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 100);
  EXPECT_EQ(y1, 50);
  x0 = -5, y0 = 3, x1 = -1, y1 = 40;
  clamp_screen_segment(x0, y0, x1, y1, visible);
  EXPECT_FALSE(visible);  // vertical at x = 0
  x0 = 3, y0 = 70, x1 = 40, y1 = 90;
  clamp_screen_segment(x0, y0, x1, y1, visible);
  EXPECT_FALSE(visible);  // horizontal at y = height
  // Unlike the clamp, this leaves out width and height themselves: 99 is the last column and 49
  // the last row.
  EXPECT_TRUE(point_on_screen(0, 0));
  EXPECT_TRUE(point_on_screen(99, 49));
  EXPECT_FALSE(point_on_screen(100, 10));
  EXPECT_FALSE(point_on_screen(10, -1));
}

TEST(ScreenClip, ParameterStep) {
  float enter = 0, leave = 1;
  // The calls share enter and leave, so their order matters. A positive first argument raises
  // enter to 1 / 4, a negative one lowers leave to -3 / -4 = 0.75, and the last call fails because
  // 2 / 2 = 1 lies past that.
  EXPECT_TRUE(clip_parameter_step(4, 1, enter, leave));
  EXPECT_FLOAT_EQ(enter, 0.25f);
  EXPECT_TRUE(clip_parameter_step(-4, -3, enter, leave));
  EXPECT_FLOAT_EQ(leave, 0.75f);
  EXPECT_FALSE(clip_parameter_step(0, 1, enter, leave));  // parallel and outside
  EXPECT_FALSE(clip_parameter_step(2, 2, enter, leave));  // enters after leaving
}

}  // namespace
