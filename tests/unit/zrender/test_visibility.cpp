/*
 * Checks how bounding volumes are classed against the current view, together with ray_unit_cube,
 * the apparent size and the printer of the classes. Tests that depend on the view call set_view
 * first, since the functions they check take no view argument. The eye sits at the origin and
 * looks along +y. Hand-picked cases fix the expected classes, and a random sweep then ties the
 * class completely_visible to the projection itself.
 */
#include "base/console.h"
#include "scene/geometry/bounds.h"
#include "zrender/visibility.h"
#include "test_support.h"
#include "view_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

bounds box_at(vec3 centre, vec3 half) {
  bounds b;
  // The axes are half extents: a half of 1 about y = 10 spans y from 9 to 11.
  set_bounds(b, non_planar, trans{centre, {half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}});
  return b;
}

bounds square_at(vec3 centre, float half) {
  bounds b;
  // The third axis is the square's unit normal and adds no thickness.
  set_bounds(b, planar, trans{centre, {half, 0, 0}, {0, half, 0}, {0, 0, 1}});
  return b;
}

TEST(Visibility, PerspectiveCases) {
  set_view(perspective, 60, 200, 200);
  // The ground square has all its corners outside the view, yet it crosses it. A test that looked
  // at corners alone would drop it.
  struct row {
    const char *what;
    bounds b;
    visibility expected;
  } rows[] = {
      {"small box ahead", box_at({0, 10, 0}, {1, 1, 1}), completely_visible},
      {"box behind", box_at({0, -10, 0}, {1, 1, 1}), completely_invisible},
      {"box across the right side", box_at({4, 10, 0}, {1, 1, 1}), partially_visible},
      {"box around the eye", box_at({0, 0, 0}, {1, 1, 1}), partially_visible},
      {"ground enclosing the view", square_at({0, 0, -1}, 1000), partially_visible},
      {"square far to the left", square_at({-100, 10, 0}, 1), completely_invisible},
  };
  for (const row &r : rows) EXPECT_EQ(box_visibility(r.b), r.expected) << r.what;
  bounds plane;
  // Only the kind is set, so the answer has to follow from it without any corners.
  plane.bounding_kind = infinite_planar;
  EXPECT_EQ(box_visibility(plane), partially_visible);
}

TEST(Visibility, OrthographicCutsAtTheEye) {
  set_view(orthographic, 20, 200, 200);
  EXPECT_EQ(box_visibility(box_at({0, 10, 0}, {1, 1, 1})), completely_visible);
  // Wholly behind the eye, inside the side planes: not drawn at all.
  EXPECT_EQ(box_visibility(box_at({0, -10, 0}, {1, 1, 1})), completely_invisible);
  EXPECT_EQ(box_visibility(box_at({0, 0, 0}, {1, 1, 1})), partially_visible);
  // The box spans x from 29 to 31, beyond a view 20 wide.
  EXPECT_EQ(box_visibility(box_at({30, 10, 0}, {1, 1, 1})), completely_invisible);
}

TEST(Visibility, WideViews) {
  set_view(fisheye, 270, 200, 200);
  EXPECT_EQ(box_visibility(box_at({0, 10, 0}, {1, 1, 1})), completely_visible);
  EXPECT_EQ(box_visibility(box_at({10, 2, 0}, {1, 1, 1})), completely_visible);
  // A view of 270 degrees reaches 135 to each side of +y. The corners of this box lie at least 171
  // degrees away, in the blind cone behind the eye.
  EXPECT_EQ(box_visibility(box_at({0, -10, 0}, {1, 1, 1})), completely_invisible);
  set_view(fisheye, 180, 200, 200);
  EXPECT_EQ(box_visibility(box_at({0, -10, 0}, {1, 1, 1})), completely_invisible);
  set_view(panoramic, 270, 300, 100);
  EXPECT_EQ(box_visibility(box_at({0, -10, 0}, {1, 1, 1})), completely_invisible);
}

TEST(Visibility, RayUnitCube) {
  init_math_constants();
  // The cube spans -1..1 on each axis: from y = -5 the near face at y = -1 is 4 away.
  EXPECT_FLOAT_EQ(ray_unit_cube({0, -5, 0}, {0, 1, 0}), 4);
  EXPECT_FLOAT_EQ(ray_unit_cube({0, 0, 0}, {0, 0, 1}), 1);  // from inside
  // At z = 3 the ray runs parallel to the cube and passes above it; a miss is reported as
  // infinity.
  EXPECT_EQ(ray_unit_cube({0, -5, 3}, {0, 1, 0}), infinity);
  EXPECT_EQ(ray_unit_cube({0, 5, 0}, {0, 1, 0}), infinity);  // behind
}

TEST(Visibility, ApparentSize) {
  set_view(orthographic, 20, 100, 100);
  EXPECT_FLOAT_EQ(apparent_size(planar, {0, 5, 0}, {3, 0, 0}, {0, 4, 0}, vec3_zero), 0.25f);
  // The vectors are all zero, so the size of an infinite kind cannot come from them.
  EXPECT_FLOAT_EQ(apparent_size(infinite_planar, vec3_zero, vec3_zero, vec3_zero, vec3_zero), 1);
  set_view(perspective, 90, 100, 100);
  EXPECT_FLOAT_EQ(apparent_size(infinite_non_planar, vec3_zero, vec3_zero, vec3_zero, vec3_zero),
                  2);
  EXPECT_NEAR(apparent_size(non_planar, {0, 10, 0}, {10, 0, 0}, vec3_zero, vec3_zero), 1, 1e-5);
}

TEST(Visibility, Printer) {
  stop_result r = run_to_stop([] {
    print_visibility(partially_visible);
    // 3 is none of the classes, and this call is what ends the run with status 3.
    print_visibility(3);
  });
  EXPECT_EQ(r.status, 3);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the text after it open.
  EXPECT_EQ(r.output.rfind("partially_visible", 0), 0u);
}

// What is classed completely visible is drawn without clipping, so every
// corner must land inside the picture.
TEST(Visibility, CompletelyVisibleProjectsInsideThePicture) {
  struct view {
    projection_kind kind;
    float fov;
  } views[] = {{orthographic, 10}, {perspective, 30},  {perspective, 90},  {perspective, 150},
               {fisheye, 60},      {fisheye, 120},     {fisheye, 180},     {fisheye, 200},
               {fisheye, 270},     {fisheye, 359},     {panoramic, 90},    {panoramic, 180},
               {panoramic, 270},   {panoramic, 300}};
  const float aspects[] = {1, 4.0f / 3, 3.0f / 4};
  // The fixed seed repeats the engine's sequence, so a failure can be run again.
  std::mt19937 random(19);
  std::uniform_real_distribution<float> unit(-1, 1), size(0.01f, 1);
  for (const view &v : views) {
    for (float aspect : aspects) {
      set_view(v.kind, v.fov, 640, 480, aspect);
      int visible = 0;
      for (int i = 0; i < 3000; i++) {
        // The orthographic view is only 10 wide, so centres within 8 already fall inside, across
        // and outside it.
        float reach = v.kind == orthographic ? 8.0f : 12.0f;
        vec3 centre{unit(random) * reach, unit(random) * reach, unit(random) * reach};
        vec3 a1 = vec3_scale(vec3{unit(random), unit(random), unit(random)}, size(random));
        // The cross products make the three axes perpendicular to one another, as those of a
        // turned box are.
        vec3 a2 = vec3_scale(vec3_cross(a1, vec3{unit(random), unit(random), unit(random)}),
                             size(random));
        vec3 a3 = vec3_scale(vec3_normalize(vec3_cross(a1, a2)), size(random));
        bounds b;
        set_bounds(b, i % 4 == 0 ? planar : non_planar, trans{centre, a1, a2, a3});
        // The other two classes promise nothing about where corners land.
        if (box_visibility(b) != completely_visible) continue;
        visible++;
        // A planar bounds has 4 corners to check, a box 8.
        int n = b.bounding_kind == planar ? 4 : 8;
        for (int c = 0; c < n; c++) {
          vec2 p = project_point_float(b.corners[c]);
          // Room for float rounding at the picture's border, in pixels.
          const float slack = 0.05f;
          ASSERT_TRUE(p.x >= -slack && p.x <= 640 + slack && p.y >= -slack && p.y <= 480 + slack)
              << "kind " << v.kind << " fov " << v.fov << " aspect " << aspect << " at " << p.x
              << ", " << p.y;
        }
      }
      // Without this, a classifier that never answered completely_visible would pass, as the
      // corner checks would never run.
      EXPECT_GT(visible, 0) << "kind " << v.kind << " fov " << v.fov;
    }
  }
}

}  // namespace
