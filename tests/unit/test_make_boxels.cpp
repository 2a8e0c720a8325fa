// Screen bins: a whole KEPL picture is run inside the test process, then
// the bins are built again over the database it left and every binned
// primary ray is checked against the walk from the top-level instance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "display/picture_geometry.h"
#include "raytrace/intersect.h"
#include "raytrace/make_boxels.h"
#include "raytrace/walk_voxels.h"
#include "scene/coord_axes.h"
#include "scene/eye.h"
#include "scene/project.h"
#include "scene/ray_objects.h"
#include "run_support.h"
#include "test_support.h"

namespace {

// Groups of groups of spheres, a small far group, a cylinder, a ground
// plane and a group that holds a plane, seen in perspective: 100 x 100
// pixels.
const std::string nested_scene =
    "do pic;\n"
    "object row scalar n, z; is integer i;\n"
    "  for i = 1 .. 6 do sphere at (i * 0.5) n z radius 0.2; end;\nend;\n"
    "object grid6 scalar z; is integer j; for j = 1 .. 6 do row (j * 0.5) z; end; end;\n"
    "object far_pair is sphere at -30 40 3 radius 0.3; sphere at -29.5 40 3 radius 0.2; end;\n"
    "object floor_group is plane at 0 0 -2; sphere at -2 2 0 radius 0.4; end;\n"
    "picture pic with show_pictures = false; render_mode = shaded; facets = 0;\n"
    "  width = 100; height = 100; eye = 8 -9 2; lookat = 1.5 1.5 1; is\n"
    "  distant_light direction 1 -0.5 2;\n"
    "  grid6 0.3; grid6 1.5; far_pair;\n"
    "  cylinder from -1 -1 0 to -1 -1 2 radius 0.3;\n"
    "  plane at 0 0 -0.5; floor_group;\n"
    "end;\n";

ray world_pixel_ray(int x, int y) {
  ray r = pixel_ray(x, y);
  r.direction = vec3_normalize(r.direction);
  axes_unxform_ray(r, make_coord_axes(centre_eye_trans));
  return r;
}

TEST(ScreenBins, BinnedPrimaryRaysAgreeWithTheWalkForTenThousandPixels) {
  ASSERT_EQ(run_program_here(nested_scene), "");
  ASSERT_NE(top_ray_object_inst, nullptr);
  ASSERT_EQ(picture_width, 100);
  ASSERT_EQ(picture_height, 100);
  make_boxels(top_ray_object_inst, centre_eye_trans);
  ASSERT_TRUE(boxels_made);
  EXPECT_GT(primary_object_count(), 2);
  EXPECT_GE(always_tested_count(), 1);  // the ground plane at least
  int small_groups = 0;
  for (int i = 0; i < primary_object_count(); i++)
    if (primary_object_at(i).copy->kind == 0) small_groups++;
  EXPECT_GE(small_groups, 1);  // the far pair, tested through its own members
  // Every boxel's list runs nearest first and names an object once.
  int listed = 0;
  for (int r = 0; r <= boxel_rows(); r++) {
    for (int c = 0; c <= boxel_columns(); c++) {
      float last = -1;
      for (int e = boxel_at(c, r); e >= 0; e = boxel_entry_at(e).next) {
        const primary_object &p = primary_object_at(boxel_entry_at(e).object);
        EXPECT_LE(last, p.depth);
        last = p.depth;
        for (int f = boxel_entry_at(e).next; f >= 0; f = boxel_entry_at(f).next)
          EXPECT_NE(boxel_entry_at(f).object, boxel_entry_at(e).object);
        listed++;
      }
    }
  }
  EXPECT_GT(listed, primary_object_count());
  int hits = 0, misses = 0;
  for (int y = 0; y < 100; y++) {
    for (int x = 0; x < 100; x++) {
      ray binned_ray;
      ray_hit binned;
      clear_ray_hit(binned);
      float tb = cast_pixel_ray(binned_ray, binned, x, y);
      ray_hit walked;
      clear_ray_hit(walked);
      ray w = world_pixel_ray(x, y);
      float tw = ray_first_hit(walked, w);
      ASSERT_EQ(tb < infinity, tw < infinity) << x << " " << y;
      if (!(tw < infinity)) {
        misses++;
        continue;
      }
      hits++;
      EXPECT_NEAR(tb, tw, 1e-3 * std::fabs(tw)) << x << " " << y;
      EXPECT_EQ(binned.inst, walked.inst) << x << " " << y;
      ASSERT_EQ(binned.path_count, walked.path_count) << x << " " << y;
      for (int i = 0; i < walked.path_count; i++) EXPECT_EQ(binned.path[i], walked.path[i]);
      expect_near(binned_ray.origin, w.origin, 1e-3);
      expect_near(binned_ray.direction, w.direction, 1e-4);
    }
  }
  EXPECT_GT(hits, 1000);
  EXPECT_GT(misses, 0);
  free_boxels();
  EXPECT_FALSE(boxels_made);
}

TEST(ScreenBins, AnEmptyBoxelWithNothingAlwaysTestedCastsNoRay) {
  ASSERT_EQ(run_program_here("do pic;\npicture pic with show_pictures = false; render_mode = shaded;"
                           " facets = 0; width = 64; height = 64; eye = 0 -10 0; lookat = 0 0 0; is\n"
                           "  sphere at 0 0 0 radius 0.5; sphere at 0 0 40 radius 0.5;\nend;\n"),
            "");
  make_boxels(top_ray_object_inst, centre_eye_trans);
  // The second sphere is off screen: in no boxel and not always tested.
  EXPECT_EQ(always_tested_count(), 0);
  EXPECT_EQ(boxel_at(0, 0), -1);
  ray r{vec3_make(7, 7, 7), vec3_x};
  ray_hit hit;
  clear_ray_hit(hit);
  EXPECT_EQ(cast_pixel_ray(r, hit, 0, 0), infinity);
  expect_near(r.origin, vec3_make(7, 7, 7));  // untouched
  EXPECT_LT(cast_pixel_ray(r, hit, 32, 32), infinity);
  // Indices beyond the array are clamped to its last boxel.
  EXPECT_EQ(boxel_at(1000, -5), boxel_at(boxel_columns(), 0));
  free_boxels();
}
}  // namespace
