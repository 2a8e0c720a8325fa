#include "base/console.h"
#include "scene/geometry/bounds.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

class Bounds : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_coord_axes();
    reset_unit_extents();
    reset_console();
  }
  void TearDown() override { reset_console(); }
};

extent_box box_of(float left, float right, float front, float back, float bottom, float top) {
  return {left, right, front, back, bottom, top};
}

trans frame(vec3 origin, vec3 x, vec3 y, vec3 z) { return {origin, x, y, z}; }

bounds bounds_of(int kind, trans t) {
  bounds b;
  set_bounds(b, kind, t);
  return b;
}

bool meets(const extent_box &box, int kind, trans t) {
  return bounds_meet_extent(box, bounds_of(kind, t), make_coord_axes(t));
}

TEST_F(Bounds, CornerOrder) {
  trans t = frame({10, 20, 30}, {1, 0, 0}, {0, 2, 0}, {0, 0, 4});
  bounds square = bounds_of(planar, t);
  EXPECT_EQ(square.bounding_kind, planar);
  const vec3 square_corners[4] = {{9, 18, 30}, {9, 22, 30}, {11, 18, 30}, {11, 22, 30}};
  for (int i = 0; i < 4; i++) expect_near(square.corners[i], square_corners[i], 0);

  bounds box = bounds_of(non_planar, t);
  for (int i = 0; i < 8; i++) {
    vec3 expected = {i & 4 ? 11.0f : 9.0f, i & 2 ? 22.0f : 18.0f, i & 1 ? 34.0f : 26.0f};
    expect_near(box.corners[i], expected, 0);
  }

  // The corners of an extent follow the same index rule.
  vec3 corners[8];
  extent_corners(box_of(9, 11, 18, 22, 26, 34), corners);
  for (int i = 0; i < 8; i++) expect_near(corners[i], box.corners[i], 0);

  EXPECT_EQ(bounds_of(infinite_planar, t).bounding_kind, infinite_planar);
  EXPECT_EQ(bounds_of(infinite_non_planar, t).bounding_kind, infinite_non_planar);
}

TEST_F(Bounds, GrowingExtents) {
  extent_box box;
  init_extent_box(box);
  EXPECT_EQ(box.left, infinity);
  EXPECT_EQ(box.top, -infinity);
  extent_add_point(box, 1, -2, 3);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.right, 1);
  EXPECT_EQ(box.front, -2);
  EXPECT_EQ(box.back, -2);
  EXPECT_EQ(box.bottom, 3);
  EXPECT_EQ(box.top, 3);
  trans axes = extent_axes(box);  // one point: zero axes
  expect_near(axes.origin, {1, -2, 3}, 0);
  expect_near(axes.X_axis, vec3_zero, 0);
  expect_near(axes.Y_axis, vec3_zero, 0);
  expect_near(axes.Z_axis, vec3_zero, 0);

  extent_add_point(box, -3, 4, 5);
  expect_near(extent_centre(box), {-1, 1, 4}, 0);
  expect_near(extent_size(box), {4, 6, 2}, 0);
  axes = extent_axes(box);
  expect_near(axes.X_axis, {2, 0, 0}, 0);
  expect_near(axes.Y_axis, {0, 3, 0}, 0);
  expect_near(axes.Z_axis, {0, 0, 1}, 0);

  extent_box other = box_of(-10, -9, 0, 1, 0, 100);
  extent_union(box, other);
  EXPECT_EQ(box.left, -10);
  EXPECT_EQ(box.right, 1);
  EXPECT_EQ(box.front, -2);
  EXPECT_EQ(box.back, 4);
  EXPECT_EQ(box.bottom, 0);
  EXPECT_EQ(box.top, 100);

  extent_box grown;
  init_extent_box(grown);
  extent_add_bounds(grown, bounds_of(planar, frame({0, 0, 1}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 9})));
  EXPECT_EQ(grown.left, -2);
  EXPECT_EQ(grown.right, 2);
  EXPECT_EQ(grown.bottom, 1);  // the planar corners only: Z plays no part
  EXPECT_EQ(grown.top, 1);
  extent_box unchanged;
  init_extent_box(unchanged);
  extent_add_bounds(unchanged, bounds_of(infinite_planar, identity_trans));
  EXPECT_EQ(unchanged.left, infinity);

  extent_square square;
  init_extent_square(square);
  EXPECT_EQ(square.left, infinity);
  EXPECT_EQ(square.back, -infinity);
  EXPECT_EQ(unit_extent_square.left, -1);
  EXPECT_EQ(unit_extent_square.back, 1);
  EXPECT_EQ(unit_extent_box.bottom, -1);
  EXPECT_EQ(unit_extent_box.top, 1);
}

TEST_F(Bounds, ContainsAndDisjoint) {
  extent_box box = unit_extent_box;
  EXPECT_TRUE(extent_contains(box, {1, 0, 0}));     // on a face
  EXPECT_TRUE(extent_contains(box, {-1, -1, -1}));  // a corner
  EXPECT_FALSE(extent_contains(box, {1.0001f, 0, 0}));

  struct disjoint_case {
    extent_box other;
    bool disjoint;
  } cases[] = {
      {box_of(1, 2, -1, 1, -1, 1), false},       // touching at x = 1
      {box_of(-3, -1, -3, -1, -3, -1), false},   // touching at one corner
      {box_of(1.001f, 2, -1, 1, -1, 1), true},
      {box_of(-1, 1, -1, 1, -5, -1.5f), true},
      {box_of(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f), false},  // inside
  };
  for (const auto &c : cases) {
    EXPECT_EQ(extents_disjoint(box, c.other), c.disjoint);
    EXPECT_EQ(extents_disjoint(c.other, box), c.disjoint);
  }
}

TEST_F(Bounds, OppositeDirections) {
  using enum box_side;
  const box_side pairs[][2] = {{left, right}, {front, back}, {bottom, top}};
  for (const auto &pair : pairs) {
    EXPECT_EQ(opposite_direction(pair[0]), pair[1]);
    EXPECT_EQ(opposite_direction(pair[1]), pair[0]);
  }
  stop_result r = run_to_stop([] { opposite_direction(box_side(6)); });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("Case value not handled on line"), std::string::npos);
  EXPECT_NE(r.output.find("bounds.cpp"), std::string::npos);
}

TEST_F(Bounds, RayCrossing) {
  extent_box box = unit_extent_box;
  EXPECT_FLOAT_EQ(extent_ray_crossing(box, {-3, 0, 0}, {1, 0, 0}), 2);  // enters the left face
  EXPECT_FLOAT_EQ(extent_ray_crossing(box, {0, 0, 0}, {0, 0, 2}), 0.5f);  // leaves by the top
  EXPECT_EQ(extent_ray_crossing(box, {-3, 0, 0}, {-1, 0, 0}), infinity);  // pointing away
  EXPECT_EQ(extent_ray_crossing(box, {-3, 5, 0}, {1, 0, 0}), infinity);   // passing by
  EXPECT_FLOAT_EQ(extent_ray_crossing(box, {-2, -2, 0}, {1, 1, 0}), 1);   // through an edge

  // A segment lying in the plane of the left face never crosses it: the x
  // faces are skipped for a zero x direction.
  EXPECT_FALSE(segment_meets_extent(box, {-1, -0.5f, 0}, {-1, 0.5f, 0}));
  EXPECT_FLOAT_EQ(extent_ray_crossing(box, {-1, -0.5f, 0}, {0, 1, 0}), 1.5f);  // the back face

  struct segment_case {
    vec3 a, b;
    bool meets;
  } segments[] = {
      {{0, 0, 0}, {3, 0, 0}, true},           // starts inside, meets the exit face
      {{-3, 0, 0}, {-1.5f, 0, 0}, false},     // stops short
      {{-3, 0, 0}, {-1, 0, 0}, true},         // ends on the face
      {{-3, 0, 0}, {3, 0, 0}, true},          // passes through
      {{-0.5f, 0, 0}, {0.5f, 0, 0}, false},   // wholly inside: no face reached
      {{-3, 2, 0}, {3, 2, 0}, false},
  };
  for (const auto &s : segments) EXPECT_EQ(segment_meets_extent(box, s.a, s.b), s.meets);
}

TEST_F(Bounds, PlanarBoundsMeetingABox) {
  extent_box box = unit_extent_box;
  // A large square through the middle of the box: every corner and side
  // lies outside, but the box's vertical edges pierce it.
  EXPECT_TRUE(meets(box, planar, frame(vec3_zero, {10, 0, 0}, {0, 10, 0}, vec3_z)));
  // Tilted the same way.
  EXPECT_TRUE(meets(box, planar, frame({0.2f, 0, 0}, {10, 0, 3}, {0, 10, -2}, vec3_z)));
  // A small square inside the box.
  EXPECT_TRUE(meets(box, planar, frame(vec3_zero, {0.5f, 0, 0}, {0, 0.5f, 0}, vec3_z)));
  // A long thin square whose side passes through the box.
  EXPECT_TRUE(meets(box, planar, frame({0, 5, 0}, {0.1f, 0, 0}, {0, 10, 0}, vec3_z)));
  // Wholly beyond the top.
  EXPECT_FALSE(meets(box, planar, frame({0, 0, 2}, {10, 0, 0}, {0, 10, 0}, vec3_z)));
  // Large and tilted, its plane missing the box's corner region.
  EXPECT_FALSE(meets(box, planar, frame({5, 5, 5}, {3, -3, 0}, {1, 1, -2}, vec3_z)));
}

TEST_F(Bounds, NonPlanarBoundsMeetingABox) {
  extent_box box = unit_extent_box;
  // Enclosing the box wholly: no corner inside, no separating face.
  EXPECT_TRUE(meets(box, non_planar, frame(vec3_zero, {10, 0, 0}, {0, 10, 0}, {0, 0, 10})));
  // A corner inside.
  EXPECT_TRUE(meets(box, non_planar, frame({1.5f, 1.5f, 1.5f}, vec3_x, vec3_y, vec3_z)));
  // Beyond a face.
  EXPECT_FALSE(meets(box, non_planar, frame({3, 0, 0}, vec3_x, vec3_y, vec3_z)));
  // A bar crossing the box with all its corners outside.
  EXPECT_TRUE(meets(box, non_planar, frame(vec3_zero, {5, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f})));
}

TEST_F(Bounds, InfinitePlaneAndLights) {
  // A box with every corner on z = 0 counts as lying below the plane.
  EXPECT_FALSE(meets(box_of(-1, 1, -1, 1, 0, 0), infinite_planar, identity_trans));
  EXPECT_TRUE(meets(box_of(-1, 1, -1, 1, -0.5f, 0.5f), infinite_planar, identity_trans));
  EXPECT_FALSE(meets(box_of(-1, 1, -1, 1, 0.5f, 2), infinite_planar, identity_trans));
  // The plane x = 3, as a frame whose Z axis is x.
  trans side_plane = frame({3, 0, 0}, vec3_y, vec3_z, vec3_x);
  EXPECT_FALSE(meets(unit_extent_box, infinite_planar, side_plane));
  EXPECT_TRUE(meets(box_of(2, 4, -1, 1, -1, 1), infinite_planar, side_plane));
  EXPECT_TRUE(meets(box_of(100, 101, 0, 1, 0, 1), infinite_non_planar, identity_trans));
}

TEST_F(Bounds, CoverAndInside) {
  extent_box box = unit_extent_box;
  bounds same = bounds_of(non_planar, identity_trans);
  EXPECT_FALSE(bounds_cover_extent(box, same));  // no corner strictly beyond a face
  EXPECT_TRUE(bounds_inside_extent(box, same));
  bounds larger = bounds_of(non_planar, frame(vec3_zero, {1.01f, 0, 0}, {0, 2, 0}, {0, 0, 2}));
  EXPECT_TRUE(bounds_cover_extent(box, larger));
  EXPECT_FALSE(bounds_inside_extent(box, larger));
  // Flat: never beyond the bottom and top at once.
  bounds square = bounds_of(planar, frame(vec3_zero, {5, 0, 0}, {0, 5, 0}, vec3_z));
  EXPECT_FALSE(bounds_cover_extent(box, square));
  bounds tilted = bounds_of(planar, frame(vec3_zero, {5, 0, 5}, {0, 5, 0}, vec3_z));
  EXPECT_TRUE(bounds_cover_extent(box, tilted));
  for (int kind : {infinite_planar, infinite_non_planar}) {
    EXPECT_TRUE(bounds_cover_extent(box, bounds_of(kind, identity_trans)));
    EXPECT_FALSE(bounds_inside_extent(box, bounds_of(kind, identity_trans)));
  }
}

TEST_F(Bounds, CarryingAndCornersToTheOrigin) {
  trans t = frame({1, 2, 3}, {0.5f, 0, 0}, {0, 0.5f, 0.5f}, {0, -1, 1});
  coord_axes axes = make_coord_axes(t);
  bounds b = bounds_of(non_planar, identity_trans);
  xform_bounds(b, axes);
  bounds expected = bounds_of(non_planar, t);
  for (int i = 0; i < 8; i++) expect_near(b.corners[i], expected.corners[i]);
  unxform_bounds(b, axes);
  bounds unit = bounds_of(non_planar, identity_trans);
  for (int i = 0; i < 8; i++) expect_near(b.corners[i], unit.corners[i]);

  bounds away = bounds_of(non_planar, frame({3, 0, 0}, vec3_x, vec3_y, vec3_z));
  expect_near(nearest_bounds_corner_to_origin(away), {2, -1, -1}, 0);   // first of four ties
  expect_near(farthest_bounds_corner_from_origin(away), {4, -1, -1}, 0);
  bounds plane = bounds_of(infinite_planar, t);
  expect_near(nearest_bounds_corner_to_origin(plane), vec3_zero, 0);
  expect_near(farthest_bounds_corner_from_origin(plane), vec3_zero, 0);
  // A far corner still counts as nearest: the search starts at infinity.
  bounds far = bounds_of(planar, frame({1e18f, 0, 0}, vec3_x, vec3_y, vec3_z));
  EXPECT_FLOAT_EQ(nearest_bounds_corner_to_origin(far).x, 1e18f);
}

// The projection of n points on an axis.
void project(const vec3 *points, int n, vec3 axis, double &low, double &high) {
  low = 1e300;
  high = -1e300;
  for (int i = 0; i < n; i++) {
    double d = double(points[i].x) * axis.x + double(points[i].y) * axis.y +
               double(points[i].z) * axis.z;
    low = std::min(low, d);
    high = std::max(high, d);
  }
}

vec3 cross(vec3 a, vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The separating-axis test of a box and a parallelepiped (or a flat
// parallelogram): the largest gap between their projections over the
// face normals of both and the cross products of their edge directions,
// each axis normalised. Positive: separated by that much; negative: they
// overlap.
double largest_gap(const extent_box &box, const bounds &b, trans t) {
  vec3 box_corners[8];
  extent_corners(box, box_corners);
  int n = b.bounding_kind == planar ? 4 : 8;
  std::vector<vec3> axes = {vec3_x, vec3_y, vec3_z, cross(t.X_axis, t.Y_axis),
                            cross(t.Y_axis, t.Z_axis), cross(t.Z_axis, t.X_axis)};
  for (vec3 e : {vec3_x, vec3_y, vec3_z})
    for (vec3 f : {t.X_axis, t.Y_axis, t.Z_axis}) axes.push_back(cross(e, f));
  double gap = -1e300;
  for (vec3 axis : axes) {
    double length = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y +
                              double(axis.z) * axis.z);
    if (length < 1e-6) continue;
    axis = {float(axis.x / length), float(axis.y / length), float(axis.z / length)};
    double box_low, box_high, low, high;
    project(box_corners, 8, axis, box_low, box_high);
    project(b.corners, n, axis, low, high);
    gap = std::max({gap, low - box_high, box_low - high});
  }
  return gap;
}

TEST_F(Bounds, MeetingAgreesWithSeparatingAxes) {
  std::mt19937 random(14);
  std::uniform_real_distribution<float> position(-2, 2), axis(-1.5f, 1.5f), size(0.05f, 2);
  int checked[2] = {0, 0}, met[2] = {0, 0};
  for (int trial = 0; trial < 4000; trial++) {
    int kind = trial % 2 ? non_planar : planar;
    float x = position(random), y = position(random), z = position(random);
    extent_box box = {x, x + size(random), y, y + size(random), z, z + size(random)};
    trans t = frame({position(random), position(random), position(random)},
                    {axis(random), axis(random), axis(random)},
                    {axis(random), axis(random), axis(random)},
                    {axis(random), axis(random), axis(random)});
    // Keep frames that are well away from flat.
    vec3 n = cross(t.X_axis, t.Y_axis);
    if (std::fabs(vec3_dot(n, t.Z_axis)) < 0.05f) continue;
    bounds b = bounds_of(kind, t);
    double gap = largest_gap(box, b, t);
    if (std::fabs(gap) < 1e-3) continue;  // touching: either answer will do
    bool meet = bounds_meet_extent(box, b, make_coord_axes(t));
    EXPECT_EQ(meet, gap < 0) << "trial " << trial << " gap " << gap;
    checked[kind]++;
    met[kind] += meet;
  }
  // Both answers occur often for both kinds.
  for (int kind : {planar, non_planar}) {
    EXPECT_GT(checked[kind], 1500);
    EXPECT_GT(met[kind], 200);
    EXPECT_GT(checked[kind] - met[kind], 200);
  }
}

TEST_F(Bounds, Printers) {
  print_bounding_kind(infinite_non_planar);
  print_box_side(int(box_side::bottom));
  EXPECT_EQ(console_text(), "infinite_non_planarbottom");

  reset_console();
  print_extent_box(box_of(-1, 1, -2, 2, 0, 0.5f));
  EXPECT_EQ(console_text(),
            "extent_box:\r\nleft = -1.00000E+00\r\nright =  1.00000E+00\r\n"
            "front = -2.00000E+00\r\nback =  2.00000E+00\r\nbottom =  0.00000E+00\r\n"
            "top =  5.00000E-01\r\n");

  reset_console();
  extents e;
  e.bounding_kind = planar;
  e.square = {0, 1, 2, 3};
  print_extents(e);
  EXPECT_EQ(console_text(),
            "extents:bounding_kind = planar\r\nextent_square:\r\nleft =  0.00000E+00\r\n"
            "right =  1.00000E+00\r\nfront =  2.00000E+00\r\nback =  3.00000E+00\r\n");
  reset_console();
  e.bounding_kind = infinite_planar;
  print_extents(e);
  EXPECT_EQ(console_text(), "extents:bounding_kind = infinite_planar\r\n");

  reset_console();
  print_bounds(bounds_of(planar, identity_trans));
  EXPECT_EQ(console_text(),
            "bounds:bounding_kind = planar\r\nbounding_square:\r\n"
            "left, front = -1.0000 -1.0000 0.0000\r\nleft, back = -1.0000 1.0000 0.0000\r\n"
            "right, front = 1.0000 -1.0000 0.0000\r\nright, back = 1.0000 1.0000 0.0000\r\n");

  reset_console();
  print_bounds(bounds_of(non_planar, identity_trans));
  const std::string &text = console_text();
  EXPECT_EQ(text.rfind("bounds:bounding_kind = non_planar\r\nbounding_box:\r\n"
                       "left, front, bottom = -1.0000 -1.0000 -1.0000\r\n"
                       "left, front, top = -1.0000 -1.0000 1.0000\r\n",
                       0),
            0u);
  EXPECT_NE(text.find("right, back, top = 1.0000 1.0000 1.0000\r\n"), std::string::npos);
}

TEST_F(Bounds, KindsWithoutANameStop) {
  bounds bad;
  bad.bounding_kind = 4;
  const std::function<void()> calls[] = {
      [&] { set_bounds(bad, 4, identity_trans); },
      [&] {
        extent_box box = unit_extent_box;
        extent_add_bounds(box, bad);
      },
      [&] { bounds_meet_extent(unit_extent_box, bad, identity_coord_axes); },
      [&] { bounds_cover_extent(unit_extent_box, bad); },
      [&] { bounds_inside_extent(unit_extent_box, bad); },
      [&] { xform_bounds(bad, identity_coord_axes); },
      [&] { nearest_bounds_corner_to_origin(bad); },
      [&] { print_bounds(bad); },
      [] { print_bounding_kind(-1); },
      [] { print_box_side(6); },
  };
  for (const auto &call : calls) {
    stop_result r = run_to_stop(call);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.output.find("Case value not handled on line"), std::string::npos);
  }
}

}  // namespace
