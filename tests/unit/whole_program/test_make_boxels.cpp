// Screen bins: a whole KEPL picture is run inside the test process, then
// the bins are built again over the database it left and every binned
// primary ray is checked against the walk from the top-level instance.
#include "display/picture_geometry.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/coord_axes.h"
#include "scene/eye.h"
#include "scene/project.h"
#include "scene/ray_objects.h"
#include "raytrace/intersect.h"
#include "raytrace/make_boxels.h"
#include "raytrace/walk_voxels.h"
#include "run_support.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
    if (primary_object_at(i).source->kind == 0) small_groups++;
  EXPECT_GE(small_groups, 1);  // the far pair, tested through its own members
  // Each object carries rays by the inverse of its frame in camera space,
  // bit for bit as the frame composed again gives it.
  for (int i = 0; i < primary_object_count(); i++) {
    const primary_object &p = primary_object_at(i);
    const coord_axes frame = primary_object_frame(p);
    EXPECT_EQ(std::memcmp(&frame.inverse, &p.to_object, sizeof p.to_object), 0) << "object " << i;
    for (int axis = 0; axis < 3; axis++)
      EXPECT_EQ(frame.inverse_alignment[axis], p.to_object_alignment[axis]) << "object " << i;
  }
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

// A primitive primary object's test writes the hit only for a hit below
// the limit: a miss, and a hit at or beyond the limit, leave every byte
// of it as it was; a nearer hit names the primitive and its place.
TEST(ScreenBins, APrimitiveTestWritesTheHitOnlyBelowTheLimit) {
  ASSERT_EQ(run_program_here("do pic;\nobject row is integer i; for i = -1 .. 1 do\n"
                           "  sphere at (i * 3) 0 0 radius 0.5; end; end;\n"
                           "picture pic with show_pictures = false; render_mode = shaded;"
                           " facets = 0; width = 64; height = 64; eye = 0 -10 0; lookat = 0 0 0; is\n"
                           "  row;\nend;\n"),
            "");
  make_boxels(top_ray_object_inst, centre_eye_trans);
  int centre = -1;
  for (int i = 0; i < primary_object_count(); i++) {
    const primary_object &o = primary_object_at(i);
    if (o.copy < 0 && o.reach_left < 32 && o.reach_right > 32) centre = i;
  }
  ASSERT_GE(centre, 0);
  primary_object &p = primary_object_at(centre);
  ray through = pixel_ray(32, 32);
  through.direction = vec3_normalize(through.direction);
  ray past = pixel_ray(0, 0);
  past.direction = vec3_normalize(past.direction);
  ray_hit hit, before;
  std::memset(&hit, 0x5a, sizeof hit);
  hit.path_count = 3;
  before = hit;
  struct test_case {
    const ray *r;
    double limit;
  };
  for (const test_case &c : {test_case{&past, infinity}, test_case{&through, 9.5},
                             test_case{&through, 1}}) {
    EXPECT_EQ(primary_object_hit(p, hit, *c.r, c.limit), infinity) << c.limit;
    EXPECT_EQ(std::memcmp(&hit, &before, sizeof hit), 0) << c.limit;
  }
  float t = primary_object_hit(p, hit, through, 9.75);
  EXPECT_NEAR(t, 9.5, 1e-4);
  EXPECT_EQ(hit.inst, p.source);
  EXPECT_EQ(hit.path_count, primary_object_path(p).path_count);
  EXPECT_EQ(hit.origin_point, nullptr);
  free_boxels();
}

// A ray from the eye carries only its direction into a primitive's
// space: each primitive's test gives, bit for bit, the distance and the
// object-space ray that carrying the whole ray gives, for every pixel ray
// and for rays from elsewhere; and a binned pixel or sample ray comes
// back to the world as the whole ray's carry brings it.
TEST(ScreenBins, APrimitiveTestFromTheEyeGivesTheBitsOfTheWholeRaysCarry) {
  ASSERT_EQ(run_program_here(
                "do pic;\n"
                "object tilted is transform 0.5 0 0  0.8 0.6 0  -0.6 0.8 0  0 0 1.5;\n"
                "  sphere at 0 0 1 radius 0.6; block at -0.5 -0.5 -0.5 edges 1 0 0  0 1 0  0 0 1;\n"
                "end;\n"
                "picture pic with show_pictures = false; render_mode = shaded; facets = 0;\n"
                "  width = 80; height = 60; eye = 3 -9 4; lookat = 0 0 0.5; is\n"
                "  distant_light direction 1 -0.5 2;\n"
                "  sphere at 0 0 0 radius 1; plane at 0 0 -1;\n"
                "  disk at 1.5 1 0.5 normal 0.3 0.2 1 radius 0.8;\n"
                "  ring at -2 1 0 radii 0.5 1 sweep 0 180;\n"
                "  cylinder from -1 -1 0 to -1 -1 2 radius 0.3;\n"
                "  cone from 0 1.2 0 to 0 1.2 1.2 radii 0.4 0;\n"
                "  paraboloid from 0 2 0 to 0 2 1 radius 0.4;\n"
                "  hyperboloid1 from 2 -1 -1 to 2 -1 1 radii 1 0.4;\n"
                "  torus at -0.6 -0.7 0.15 radii 0.1 0.35;\n"
                "  parallelogram at -3 -3 -0.9 edges 6 0 0  0 2 0.5;\n"
                "  tilted;\n"
                "end;\n"),
            "");
  make_boxels(top_ray_object_inst, centre_eye_trans);
  int primitives = 0;
  for (int i = 0; i < primary_object_count(); i++) primitives += primary_object_at(i).copy < 0;
  EXPECT_GE(primitives, 12);
  const coord_axes view = make_coord_axes(centre_eye_trans);
  int hits = 0;
  auto same = [](const void *a, const void *b, size_t n) { return std::memcmp(a, b, n) == 0; };
  for (int y = 0; y < picture_height; y++) {
    for (int x = 0; x < picture_width; x++) {
      ray r = pixel_ray(x, y);
      r.direction = vec3_normalize(r.direction);
      ASSERT_TRUE(vec3_equal(r.origin, vec3_zero));
      // From the eye, and from a point beside it (carried whole).
      for (const ray &tested : {r, ray{vec3{0.25f, -0.0f, 0.5f}, r.direction}}) {
        for (int i = 0; i < primary_object_count(); i++) {
          primary_object &p = primary_object_at(i);
          if (p.copy >= 0) continue;
          const surface_hit whole =
              intersect_object_placed(p.source, p.to_object, p.to_object_alignment, tested);
          ray_hit hit;
          clear_ray_hit(hit);
          const float t = primary_object_hit(p, hit, tested, infinity);
          ASSERT_TRUE(same(&t, &whole.t, sizeof t) || !(whole.t < infinity)) << x << " " << y;
          if (!(whole.t < infinity)) continue;
          hits++;
          ASSERT_TRUE(same(&hit.object_ray, &whole.object_ray, sizeof(ray))) << x << " " << y;
          EXPECT_EQ(hit.face, whole.face);
          EXPECT_EQ(hit.triangle, whole.triangle);
          EXPECT_TRUE(same(&hit.u, &whole.u, sizeof(float)) && same(&hit.v, &whole.v, sizeof(float)));
        }
      }
      // The pixel's ray and a sample ray inside the pixel, back in the world.
      const float fx = float(x) + 0.375f, fy = float(y) + 0.625f;
      ray sample = screen_ray(fx - float(picture_center_x), float(picture_center_y) - fy);
      sample.direction = vec3_normalize(sample.direction);
      for (const bool is_sample : {false, true}) {
        ray binned_ray;
        ray_hit binned;
        clear_ray_hit(binned);
        const float t = is_sample ? cast_sample_ray(binned_ray, binned, fx, fy)
                                  : cast_pixel_ray(binned_ray, binned, x, y);
        if (!(t < infinity)) continue;
        ray world = is_sample ? sample : r;
        axes_unxform_ray(world, view);
        EXPECT_TRUE(same(&binned_ray, &world, sizeof(ray))) << x << " " << y << " " << is_sample;
      }
    }
  }
  EXPECT_GT(hits, 2000);
  free_boxels();
}

// A ray-traced picture of the body, width x height pixels, eye and
// look-at as given.
std::string traced_picture(int width, int height, const std::string &eye,
                           const std::string &lookat, const std::string &body) {
  return "do pic;\npicture pic with show_pictures = false; render_mode = shaded; facets = 0;\n"
         "  width = " + std::to_string(width) + "; height = " + std::to_string(height) +
         "; eye = " + eye + "; lookat = " + lookat + "; is\n  distant_light direction 1 -0.5 2;\n" +
         body + "end;\n";
}

// Every pixel ray, and samples x samples sample rays spread over each
// pixel, through the bins against the same ray tested on every primary
// object: both hit the same instance at the same distance, or both miss.
// (The walk from the top-level instance works in world coordinates, where
// rays that graze a thin object may round the other way.) Returns the
// count of hits.
int expect_bins_agree_with_every_object(int samples) {
  int hits = 0, failures = 0;
  auto check = [&](bool sample, int x, int y, float fx, float fy) {
    ray binned_ray;
    ray_hit binned, scratch, exhaustive;
    clear_ray_hit(binned);
    clear_ray_hit(exhaustive);
    float tb = sample ? cast_sample_ray(binned_ray, binned, fx, fy)
                      : cast_pixel_ray(binned_ray, binned, x, y);
    ray r = sample ? screen_ray(fx - float(picture_center_x), float(picture_center_y) - fy)
                   : pixel_ray(x, y);
    r.direction = vec3_normalize(r.direction);
    float te = infinity;
    for (int i = 0; i < primary_object_count(); i++) {
      float t = primary_object_hit(primary_object_at(i), scratch, r, te);
      if (t < te) {
        te = t;
        copy_ray_hit(exhaustive, scratch);
      }
    }
    bool agree = (tb < infinity) == (te < infinity);
    if (agree && te < infinity) {
      hits++;
      agree = tb == te && binned.inst == exhaustive.inst;
    }
    if (!agree && failures++ < 8)
      ADD_FAILURE() << "at " << fx << " " << fy << ": binned " << tb << ", every object " << te;
  };
  for (int y = 0; y < picture_height; y++) {
    for (int x = 0; x < picture_width; x++) {
      check(false, x, y, float(x), float(y));
      for (int i = 0; i < samples; i++)
        for (int j = 0; j < samples; j++)
          check(true, x, y, float(x) + (float(i) + 0.5f) / float(samples),
                float(y) + (float(j) + 0.5f) / float(samples));
    }
  }
  EXPECT_EQ(failures, 0);
  return hits;
}

// The boxels that list the primary object.
int boxels_listing(int object) {
  int count = 0;
  for (int r = 0; r <= boxel_rows(); r++)
    for (int c = 0; c <= boxel_columns(); c++)
      for (int e = boxel_at(c, r); e >= 0; e = boxel_entry_at(e).next)
        if (boxel_entry_at(e).object == object) count++;
  return count;
}

// The boxels of the rectangle around the object's projected corners.
int boxels_around_corners(int object) {
  const bounds b = primary_object_bounds(primary_object_at(object));
  float x0 = infinity, x1 = -infinity, y0 = infinity, y1 = -infinity;
  for (const vec3 &corner : b.corners) {
    vec3 p = project_point_depth(corner);
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return (int(x1) / boxel_width - int(x0) / boxel_width + 1) *
         (int(y1) / boxel_height - int(y0) / boxel_height + 1);
}

bool every_boxel_empty() {
  for (int r = 0; r <= boxel_rows(); r++)
    for (int c = 0; c <= boxel_columns(); c++)
      if (boxel_at(c, r) >= 0) return false;
  return true;
}

// Cylinders far thinner than a boxel, at every angle across the picture:
// their outlines hold hardly a boxel centre, yet every ray and sample
// that hits one finds it in its pixel's boxel, and each is listed only
// along its outline, not over the rectangle around it.
TEST(ScreenBins, ObjectsThinnerThanABoxelLandInTheBoxelsAlongTheirOutlines) {
  std::string body;
  for (int a = 0; a < 180; a += 15) {
    double r = a * 3.14159265358979 / 180, c = std::cos(r), s = std::sin(r);
    auto at = [&](double d) {
      return std::to_string(d * c) + " " + std::to_string(0.02 * a) + " " + std::to_string(d * s);
    };
    body += "  cylinder from " + at(0.25 + 0.01 * a) + " to " + at(4.2) + " radius 0.025;\n";
  }
  ASSERT_EQ(run_program_here(traced_picture(120, 120, "0 -9 0", "0 0 0", body)), "");
  make_boxels(top_ray_object_inst, centre_eye_trans);
  ASSERT_EQ(primary_object_count(), 12);
  EXPECT_EQ(always_tested_count(), 0);
  int listed = 0, around = 0;
  for (int i = 0; i < primary_object_count(); i++) {
    EXPECT_GE(boxels_listing(i), 5) << i;
    EXPECT_LE(boxels_listing(i), boxels_around_corners(i)) << i;
    listed += boxels_listing(i);
    around += boxels_around_corners(i);
  }
  // The slanted ones leave out most of the rectangle around them.
  EXPECT_LT(listed * 3, around * 2);
  EXPECT_GT(expect_bins_agree_with_every_object(3), 1000);
  free_boxels();
}

// A sphere wholly outside the view is neither binned nor always tested.
TEST(ScreenBins, ASphereOffScreenIsInNoBoxelAndNotAlwaysTested) {
  const char *places[] = {"0 -14 0",  // behind the eye
                          "-9 0 0", "9 0 0", "0 0 -9", "0 0 9", "0 -10 3"};
  for (const char *place : places) {
    SCOPED_TRACE(place);
    ASSERT_EQ(run_program_here(traced_picture(64, 48, "0 -10 0", "0 0 0",
                                              std::string("  sphere at ") + place + " radius 0.5;\n")),
              "");
    make_boxels(top_ray_object_inst, centre_eye_trans);
    EXPECT_EQ(always_tested_count(), 0);
    EXPECT_TRUE(every_boxel_empty());
    EXPECT_EQ(expect_bins_agree_with_every_object(0), 0);
    free_boxels();
  }
}

// Scenes whose boxes cross the eye plane, hold the eye, or are seen
// nearly edge-on, in pictures whose sides are not whole boxels: every
// pixel ray and sample that hits them finds them through the bins.
struct clipped_scene {
  const char *name;
  int width, height;
  const char *eye, *lookat, *body;
  bool eye_inside;  // a box holds the eye: its object's depth is 0
};

const clipped_scene clipped_scenes[] = {
    {"a floor block reaching behind the eye", 97, 99, "0 -10 1", "0 0 0",
     "  block at -30 -40 -3 edges 60 0 0  0 80 0  0 0 1;\n"
     "  block at 3 -30 -2 edges 0.5 0 0  0 60 0  0 0 5;\n"
     "  sphere at 0 0 0 radius 1;\n",
     false},
    {"the eye inside a room", 90, 91, "0 0 0", "0 10 1",
     "  block at -5 -5 -5 edges 10 0 0  0 10 0  0 0 10;\n  sphere at 1 3 0 radius 0.7;\n", true},
    {"a long square seen at a grazing angle", 101, 75, "0 -10 0.05", "0 0 0",
     "  parallelogram at -60 -9 0 edges 120 0 0  0 300 0;\n  sphere at 0 20 1 radius 1;\n", false},
    {"a square passing under the eye at a grazing angle", 83, 67, "0 -10 0.1", "0 0 0",
     "  parallelogram at -60 -50 0 edges 120 0 0  0 300 0;\n", false},
    {"a wall nearly edge-on beside the eye", 99, 97, "0 -10 0", "0 0 0",
     "  block at 0.4 -30 -4 edges 0.05 0 0  0 60 0  0 0 8;\n  sphere at -1 2 0 radius 1;\n", false},
};

TEST(ScreenBins, ObjectsReachingBehindTheEyeOrSeenEdgeOnAreFoundByEveryRay) {
  for (const clipped_scene &scene : clipped_scenes) {
    SCOPED_TRACE(scene.name);
    ASSERT_EQ(run_program_here(traced_picture(scene.width, scene.height, scene.eye, scene.lookat,
                                              scene.body)),
              "");
    make_boxels(top_ray_object_inst, centre_eye_trans);
    EXPECT_EQ(always_tested_count(), 0);
    int at_the_eye = 0;
    for (int i = 0; i < primary_object_count(); i++)
      if (primary_object_at(i).depth == 0) at_the_eye++;
    EXPECT_EQ(at_the_eye, scene.eye_inside ? 1 : 0);
    EXPECT_GT(expect_bins_agree_with_every_object(2), scene.width * scene.height / 4);
    free_boxels();
  }
}

// The depth of a primary object is the distance from the eye to the
// nearest point of its bounds: at a face, along an edge (where neither a
// corner nor a face plane gives it), at a corner, 0 with the eye inside.
TEST(ScreenBins, ThePrimaryObjectDepthIsTheNearestDistanceToTheBounds) {
  struct depth_case {
    const char *name;
    int kind;
    trans frame;
    double nearest;
  };
  init_math_constants();
  init_vec3();
  auto box = [](vec3 centre, vec3 x, vec3 y, vec3 z) { return trans{centre, x, y, z}; };
  const depth_case cases[] = {
      {"cube, near face", non_planar, box(vec3_make(0, 5, 0), vec3_x, vec3_y, vec3_z), 4},
      {"cube, near edge", non_planar, box(vec3_make(3, 3, 0), vec3_x, vec3_y, vec3_z),
       2 * std::sqrt(2.0)},
      {"cube, near corner", non_planar, box(vec3_make(3, 3, 3), vec3_x, vec3_y, vec3_z),
       2 * std::sqrt(3.0)},
      {"cube round the eye", non_planar, box(vec3_make(0, 0.5, 0), vec3_x, vec3_y, vec3_z), 0},
      {"long thin box, near edge", non_planar,
       box(vec3_make(2, 10, 0), vec3_make(0.1, 0, 0), vec3_make(0, 10, 0), vec3_make(0, 0, 0.1)),
       1.9},
      {"square facing the eye", planar, box(vec3_make(0, 5, 0), vec3_x, vec3_z, vec3_y), 5},
      {"square below the eye, near edge", planar,
       box(vec3_make(0, 5, -1), vec3_x, vec3_y, vec3_z), std::sqrt(17.0)},
      {"square round the eye's foot", planar, box(vec3_make(0, 0.5, -2), vec3_x, vec3_y, vec3_z),
       2},
  };
  for (const depth_case &c : cases) {
    SCOPED_TRACE(c.name);
    bounds b;
    set_bounds(b, c.kind, c.frame);
    float depth = primary_object_depth(b, make_coord_axes(c.frame));
    EXPECT_LE(depth, c.nearest);
    EXPECT_NEAR(depth, c.nearest, 1e-4 * c.nearest + 1e-6);
  }
  bounds plane;
  set_bounds(plane, infinite_planar, identity_trans);
  EXPECT_EQ(primary_object_depth(plane, identity_coord_axes), infinity);
}

// Every boxel's list, one line per boxel that lists anything: its column
// and row, then its primary objects by index in the order a ray tests
// them; the count of the always-tested ones first.
std::string bins_listing() {
  std::string out = "always " + std::to_string(always_tested_count()) + "\n";
  for (int r = 0; r <= boxel_rows(); r++) {
    for (int c = 0; c <= boxel_columns(); c++) {
      std::string line;
      for (int e = boxel_at(c, r); e >= 0; e = boxel_entry_at(e).next)
        line += " " + std::to_string(boxel_entry_at(e).object);
      if (!line.empty()) out += std::to_string(c) + "," + std::to_string(r) + ":" + line + "\n";
    }
  }
  return out;
}

// traced_picture with declarations ahead of the picture.
std::string traced_program(const std::string &declarations, int width, int height,
                           const std::string &eye, const std::string &lookat,
                           const std::string &body) {
  const std::string header = "do pic;\n";
  std::string picture = traced_picture(width, height, eye, lookat, body);
  return header + declarations + picture.substr(header.size());
}

struct listed_scene {
  const char *name;
  int width, height;
  const char *eye, *lookat, *declarations, *body;
  const char *bins;  // bins_listing of the scene
};

// Small scenes whose bins are listed in full: which objects each boxel
// holds, and in which order they are tested (nearest bounds first; of
// equal ones the object made last first).
const listed_scene listed_scenes[] = {
    {"overlapping spheres, two of them alike", 40, 32, "0 -10 0", "0 0 0", "",
     "  sphere at 0 0 0 radius 1.5; sphere at 0.8 -2 0.3 radius 0.6;\n"
     "  sphere at -1 1 -0.5 radius 1; sphere at -1 1 -0.5 radius 1;\n"
     "  sphere at 1.2 3 1 radius 1.2;\n",
     "always 0\n"
     "2,0: 4\n"
     "3,0: 4\n"
     "1,1: 0 3 2\n"
     "2,1: 1 0 3 2 4\n"
     "3,1: 1 0 4\n"
     "1,2: 0 3 2\n"
     "2,2: 1 0 3 2 4\n"
     "3,2: 1 0 4\n"},
    {"nested groups and a far pair", 48, 40, "0 -12 3", "0 0 0",
     "object pair scalar a, b, c; is\n"
     "  sphere at a b c radius 0.5; sphere at (a + 1.2) b c radius 0.5;\nend;\n"
     "object quad scalar a, b; is pair a b 0; pair a b 1.2; end;\n",
     "  quad -0.6 0; quad 1.4 1; pair -30.6 80 5;\n",
     "always 0\n"
     "0,0: 9 8\n"
     "2,1: 3 2\n"
     "3,1: 3 2 6 7\n"
     "4,1: 6 7\n"
     "2,2: 3 2 1 0\n"
     "3,2: 3 2 1 0 6 7 4 5\n"
     "4,2: 6 7 4 5\n"},
    {"planes, a group holding one, a square and a disk", 40, 32, "0 -10 2", "0 0 0",
     "object floor scalar a, b; is plane at a b -3; sphere at (a + 2) (b + 3) 0 radius 0.5; end;\n",
     "  plane at 0 0 -1;\n  floor 0 0; floor 20 60;\n"
     "  parallelogram at -2 0 0 edges 2 0 0  0 0 2;\n"
     "  disk at 1.5 1 0.5 radius 0.8;\n  sphere at 0 -1 0 radius 0.7;\n",
     "always 3\n"
     "1,0: 5\n"
     "2,0: 5\n"
     "4,0: 4\n"
     "1,1: 7 5\n"
     "2,1: 7 5 6\n"
     "3,1: 7 6 2\n"
     "4,1: 4\n"
     "1,2: 5\n"
     "2,2: 7 5\n"
     "3,2: 2\n"},
    {"objects behind, across and round the eye", 40, 32, "0 -10 0", "0 0 0", "",
     "  sphere at 0 -14 0 radius 0.5; sphere at 0.8 -10 0.3 radius 1;\n"
     "  block at -3 -12 -2 edges 6 0 0  0 20 0  0 0 0.5;\n"
     "  block at -0.5 -10.5 -0.5 edges 1 0 0  0 1 0  0 0 1;\n"
     "  sphere at 0 0 0 radius 1;\n",
     "always 0\n"
     "0,0: 2 0\n"
     "1,0: 2 0\n"
     "2,0: 2 0\n"
     "3,0: 2 0\n"
     "4,0: 2 0\n"
     "5,0: 2 0\n"
     "0,1: 2 0\n"
     "1,1: 2 0 3\n"
     "2,1: 2 0 3\n"
     "3,1: 2 0 3\n"
     "4,1: 2 0\n"
     "5,1: 2 0\n"
     "0,2: 2 0 1\n"
     "1,2: 2 0 1 3\n"
     "2,2: 2 0 1 3\n"
     "3,2: 2 0 1 3\n"
     "4,2: 2 0 1\n"
     "5,2: 2 0\n"
     "0,3: 2 0 1\n"
     "1,3: 2 0 1\n"
     "2,3: 2 0 1\n"
     "3,3: 2 0 1\n"
     "4,3: 2 0 1\n"
     "5,3: 2 0 1\n"
     "0,4: 2 0 1\n"
     "1,4: 2 0 1\n"
     "2,4: 2 0 1\n"
     "3,4: 2 0 1\n"
     "4,4: 2 0 1\n"
     "5,4: 2 0 1\n"},
};

TEST(ScreenBins, EachBoxelListsItsObjectsNearestFirstAndAlikeOnesLastMadeFirst) {
  for (const listed_scene &scene : listed_scenes) {
    SCOPED_TRACE(scene.name);
    ASSERT_EQ(run_program_here(traced_program(scene.declarations, scene.width, scene.height,
                                              scene.eye, scene.lookat, scene.body)),
              "");
    make_boxels(top_ray_object_inst, centre_eye_trans);
    EXPECT_EQ(bins_listing(), scene.bins);
    free_boxels();
  }
}
}  // namespace

namespace {
// What a ray through the bins found, and the object-space ray of the
// nearest hit that shading reads.
struct cast_result {
  float t;
  ray_hit hit;
  ray object_ray;
};

std::vector<cast_result> cast_every_pixel_and_sample() {
  std::vector<cast_result> out;
  for (int y = 0; y < picture_height; y++) {
    for (int x = 0; x < picture_width; x++) {
      for (int s = 0; s < 3; s++) {
        ray r;
        cast_result c;
        clear_ray_hit(c.hit);
        c.t = s == 0 ? cast_pixel_ray(r, c.hit, x, y)
                     : cast_sample_ray(r, c.hit, float(x) + 0.3f * float(s), float(y) + 0.9f - 0.4f * float(s));
        c.object_ray = c.hit.object_ray;
        out.push_back(c);
      }
    }
  }
  return out;
}

int crowded_boxels() {
  int count = 0;
  for (int r = 0; r <= boxel_rows(); r++)
    for (int c = 0; c <= boxel_columns(); c++) count += boxel_crowded(c, r) ? 1 : 0;
  return count;
}

// The boxels whose lists are longer than the cap.
int boxels_longer_than(int cap) {
  int count = 0;
  for (int r = 0; r <= boxel_rows(); r++) {
    for (int c = 0; c <= boxel_columns(); c++) {
      int length = 0;
      for (int e = boxel_at(c, r); e >= 0; e = boxel_entry_at(e).next) length++;
      if (length > cap) count++;
    }
  }
  return count;
}

// With caps so small that most boxels are crowded, every pixel ray and
// sample finds the same instance at the same distance, with the same
// path, as through lists of their own: three layers of overlapping
// spheres, one behind the other, over a plane.
TEST(ScreenBins, ABoxelPastTheCapStillFindsTheNearestHit) {
  const std::string layers =
      "object layer scalar d; is integer i, j;\n"
      "  for i = 0 .. 7 do for j = 0 .. 5 do sphere at (i * 0.6) d (j * 0.6 + d * 0.2) radius 0.45; end; end;\n"
      "end;\n";
  ASSERT_EQ(run_program_here(traced_program(layers, 80, 72, "2.1 -8 1.5", "2.1 0 1.5",
                                            "  layer 0; layer 1; layer 2; plane at 0 0 -0.5;\n")),
            "");
  ASSERT_EQ(boxel_list_cap, default_boxel_list_cap);
  make_boxels(top_ray_object_inst, centre_eye_trans);
  EXPECT_EQ(crowded_boxels(), 0);
  std::vector<cast_result> own = cast_every_pixel_and_sample();
  const int caps[] = {0, 2, 5};
  int longer[3];
  for (int i = 0; i < 3; i++) longer[i] = boxels_longer_than(caps[i]);
  EXPECT_GT(longer[0], 50);
  EXPECT_GT(longer[2], 0);
  free_boxels();
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE("cap " + std::to_string(caps[i]));
    boxel_list_cap = caps[i];
    make_boxels(top_ray_object_inst, centre_eye_trans);
    EXPECT_EQ(crowded_boxels(), longer[i]);
    std::vector<cast_result> capped = cast_every_pixel_and_sample();
    ASSERT_EQ(capped.size(), own.size());
    int hits = 0;
    for (size_t i = 0; i < own.size(); i++) {
      ASSERT_EQ(capped[i].t, own[i].t) << i;
      ASSERT_EQ(capped[i].hit.inst, own[i].hit.inst) << i;
      ASSERT_EQ(capped[i].hit.path_count, own[i].hit.path_count) << i;
      for (int k = 0; k < own[i].hit.path_count; k++) EXPECT_EQ(capped[i].hit.path[k], own[i].hit.path[k]);
      if (!(own[i].t < infinity)) continue;
      hits++;
      EXPECT_EQ(std::memcmp(&capped[i].object_ray, &own[i].object_ray, sizeof(ray)), 0) << i;
    }
    EXPECT_GT(hits, 10000);
    free_boxels();
  }
  boxel_list_cap = default_boxel_list_cap;
}

// More spheres than the cap in a picture of 8 x 6 pixels: its boxels are
// crowded, and every ray still finds the nearest sphere.
TEST(ScreenBins, AFieldOfMoreSpheresThanTheCapInATinyPicture) {
  std::string field = "object field is integer i, j;\n  for i = 0 .. 59 do for j = 0 .. 39 do\n"
                      "    sphere at i j (0.05 * j) radius 0.4;\n  end; end;\nend;\n";
  ASSERT_EQ(run_program_here(traced_program(field, 8, 6, "29.5 10 60", "29.5 19.5 0", "  field;\n")), "");
  make_boxels(top_ray_object_inst, centre_eye_trans);
  EXPECT_GT(primary_object_count(), default_boxel_list_cap);
  EXPECT_GT(crowded_boxels(), 0);
  EXPECT_GT(expect_bins_agree_with_every_object(4), 8 * 6 * 17 / 2);
  free_boxels();
}
// A field of 30 x 30 small spheres seen aslant, each a few pixels across:
// a boxel lists more than a dozen of them, yet the outline of only a few holds a
// given pixel, and those are all a ray through it may hit (the bins agree
// with testing every object, samples included).
TEST(ScreenBins, ARayTestsOnlyTheObjectsWhoseOutlineHoldsIt) {
  const char *field =
      "object field is integer i, j; for i = 0 .. 29 do for j = 0 .. 29 do\n"
      "  sphere at (i * 0.2 - 3) (j * 0.2 - 3) 0 radius 0.08; end; end; end;\n";
  ASSERT_EQ(run_program_here(traced_program(field, 96, 72, "0 -6 4", "0 0 0", "  field;\n")), "");
  make_boxels(top_ray_object_inst, centre_eye_trans);
  ASSERT_GT(primary_object_count(), 800);  // those in view
  EXPECT_GT(expect_bins_agree_with_every_object(2), 1000);
  long listed = 0, held = 0;
  for (int y = 0; y < picture_height; y++) {
    for (int x = 0; x < picture_width; x++) {
      for (int e = boxel_at(x / boxel_width, y / boxel_height); e >= 0; e = boxel_entry_at(e).next) {
        const primary_object &p = primary_object_at(boxel_entry_at(e).object);
        listed++;
        float fx = float(x), fy = float(y);
        held += fx >= p.reach_left - 1.0f && fx <= p.reach_right + 1.0f &&
                fy >= p.reach_top - 1.0f && fy <= p.reach_bottom + 1.0f;
      }
    }
  }
  EXPECT_GT(listed, 15L * picture_width * picture_height);
  EXPECT_LT(held * 3, listed);
  free_boxels();
}

// The boxel of a point of the picture, as a camera ray through it finds
// it: the whole pixel it lies in, clamped to the bins.
int boxel_of_picture_point(float v, int side, int last) {
  return std::clamp(int(std::clamp(double(v), -1.0, 1e9)) / side, 0, last);
}

// Small objects, whose widened outline spans at most two boxels each way
// (spheres of a field, a few pixels across, some of them cut by the
// picture's sides), are listed in exactly the boxels that the widened
// outline meets: none farther, where no ray may test them anyway, and
// every ray that may hit them still finds them.
TEST(ScreenBins, ASmallObjectIsListedInExactlyTheBoxelsItsWidenedOutlineMeets) {
  const char *field =
      "object field is integer i, j; for i = 0 .. 39 do for j = 0 .. 29 do\n"
      "  sphere at (i * 0.2 - 4) (j * 0.2 - 3) 0 radius (0.02 + 0.003 * ((i * 7 + j * 3) mod 11));\n"
      "  end; end; end;\n";
  ASSERT_EQ(run_program_here(traced_program(field, 101, 75, "0 -6 3", "0 0 0", "  field;\n")), "");
  make_boxels(top_ray_object_inst, centre_eye_trans);
  ASSERT_GT(primary_object_count(), 600);
  const int objects = primary_object_count();
  std::vector<std::vector<int>> listed(static_cast<size_t>(objects));
  for (int r = 0; r <= boxel_rows(); r++)
    for (int c = 0; c <= boxel_columns(); c++)
      for (int e = boxel_at(c, r); e >= 0; e = boxel_entry_at(e).next)
        listed[size_t(boxel_entry_at(e).object)].push_back(c + 1000 * r);
  int small = 0, cut = 0;
  for (int i = 0; i < objects; i++) {
    const primary_object &p = primary_object_at(i);
    int c0 = boxel_of_picture_point(p.reach_left, boxel_width, boxel_columns());
    int c1 = boxel_of_picture_point(p.reach_right, boxel_width, boxel_columns());
    int r0 = boxel_of_picture_point(p.reach_top, boxel_height, boxel_rows());
    int r1 = boxel_of_picture_point(p.reach_bottom, boxel_height, boxel_rows());
    if (c1 - c0 > 1 || r1 - r0 > 1) continue;
    small++;
    cut += p.reach_left + outline_margin < 0 || p.reach_top + outline_margin < 0 ||
           p.reach_right - outline_margin >= float(picture_width) ||
           p.reach_bottom - outline_margin >= float(picture_height);
    std::vector<int> expected;
    for (int r = r0; r <= r1; r++)
      for (int c = c0; c <= c1; c++) expected.push_back(c + 1000 * r);
    std::vector<int> got = listed[size_t(i)];
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << i;
  }
  EXPECT_GT(small, 500);
  EXPECT_GT(cut, 5);
  EXPECT_GT(expect_bins_agree_with_every_object(2), 1000);
  free_boxels();
}

}  // namespace

// The camera rays take as given that a perspective ray starts at the eye,
// its origin exactly +0, whatever the pixel or sample; and each primary
// object's reach spans its outline moved out by half a pixel, or
// everything.
TEST(ScreenBins, CameraRaysStartAtTheEyeAndOutlinesWidenByHalfAPixel) {
  ASSERT_EQ(run_program_here(nested_scene), "");
  make_boxels(top_ray_object_inst, centre_eye_trans);
  const float places[] = {0.0f, -0.0f, 0.5f, 49.99f, 99.0f, -3.25f, 1e6f};
  for (float fx : places)
    for (float fy : places) {
      ray r = screen_ray(fx, fy);
      for (float c : {r.origin.x, r.origin.y, r.origin.z}) {
        EXPECT_EQ(c, 0.0f);
        EXPECT_FALSE(std::signbit(c));
      }
    }
  for (int y : {0, 1, 50, 99})
    for (int x : {0, 7, 8, 99}) {
      ray r = pixel_ray(x, y);
      EXPECT_EQ(std::memcmp(&r.origin, &vec3_zero, sizeof r.origin), 0);
    }
  ASSERT_GT(primary_object_count(), 0);
  for (int i = 0; i < primary_object_count(); i++) {
    const primary_object &p = primary_object_at(i);
    EXPECT_LE(p.reach_left + 2 * outline_margin, p.reach_right) << "object " << i;
    EXPECT_LE(p.reach_top + 2 * outline_margin, p.reach_bottom) << "object " << i;
  }
  free_boxels();
}

namespace {
// The hit of primary_object_hit and of quick_primary_object_hit for one
// ray and limit, from hits filled alike: the same distance and every byte
// of the hit the same.
void expect_quick_test_agrees(primary_object &p, const ray &r, float limit, const char *what) {
  ray_hit general, quick;
  std::memset(&general, 0x5a, sizeof general);
  general.path_count = 3;
  quick = general;
  const float tg = primary_object_hit(p, general, r, limit);
  const float tq = quick_primary_object_hit(p, quick, r, limit);
  EXPECT_EQ(std::memcmp(&tg, &tq, sizeof tg), 0)
      << what << ": " << tg << " " << tq << " limit " << limit << " direction " << r.direction.x
      << " " << r.direction.y << " " << r.direction.z;
  EXPECT_EQ(std::memcmp(&general, &quick, sizeof general), 0) << what << " limit " << limit;
}
}  // namespace

// A camera ray from the eye tests a whole sphere or a plane inline: for
// every pixel ray, for directions with zeros of either sign, tiny and
// huge ones, infinities and NaNs, and for rays that graze a sphere, at
// any limit (none, the hit's own distance, just past it, zero, NaN), the
// distance and the hit are the general test's, bit for bit. The spheres
// are plain, stretched, mirrored, tiny and huge; swept ones and
// other kinds keep the general test.
TEST(ScreenBins, AWholeSphereOrPlaneTestedInlineGivesTheGeneralTestsHit) {
  ASSERT_EQ(run_program_here(traced_program(
                "object stretched is transform 2 0 1  1.5 0 0  0 0.25 0  0 0 0.75;\n"
                "  sphere at 0 0 0 radius 1; end;\n"
                "object mirrored is transform -2 0 -0.5  -1 0 0  0 1 0  0 0 1;\n"
                "  sphere at 0 0 0 radius 0.6; plane at 0 0 -0.2; end;\n"
                "object turned is transform 0 2 2  0.8 0.6 0  -0.6 0.8 0  0 0 1;\n"
                "  sphere at 0 0 0 radius 0.5; end;\n",
                48, 36, "1 -9 3", "0 0 0",
                "  sphere at 0 0 0 radius 1; sphere at -2.5 1 0.5 radius 0.7;\n"
                "  sphere at 2 1 0 radius 0.5 sweep 0 270;\n"
                "  sphere at 0.5 -8 3 radius 0.0001; sphere at 0 30000 0 radius 20000;\n"
                "  plane at 0 0 -1; plane at 0 6 0 normal 0.3 -1 0.2;\n"
                "  cylinder from -1 -1 0 to -1 -1 2 radius 0.3;\n"
                "  stretched; mirrored; turned;\n")),
            "");
  make_boxels(top_ray_object_inst, centre_eye_trans);
  int spheres = 0, planes = 0, general = 0;
  for (int i = 0; i < primary_object_count(); i++) {
    const primary_object &p = primary_object_at(i);
    spheres += p.quick == primary_whole_sphere;
    planes += p.quick == primary_plane;
    general += p.quick == primary_general;
    if (p.quick != primary_general) {
      EXPECT_LT(p.copy, 0);
      EXPECT_NE(p.source->kind, 0);
    }
    if (p.quick == primary_whole_sphere) {
      EXPECT_TRUE(is_whole_sphere(p.source));
    }
  }
  EXPECT_GE(spheres, 6);
  EXPECT_GE(planes, 3);
  EXPECT_GE(general, 2);  // the swept sphere and the cylinder
  const float inf = infinity, nan = std::nanf("");
  std::vector<vec3> directions;
  for (int y = 0; y < picture_height; y++)
    for (int x = 0; x < picture_width; x++)
      directions.push_back(vec3_normalize(pixel_ray(x, y).direction));
  for (const vec3 &d : std::initializer_list<vec3>{
           {0, 1, 0}, {-0.0f, 1, -0.0f}, {0, 0, 0}, {-0.0f, -0.0f, -0.0f}, {0, 0, 1}, {0, 0, -1},
           {1e-30f, 1, -1e-30f}, {1e-45f, 1, 1e-45f}, {1e30f, 1e30f, 1e30f}, {3e38f, 1, 0},
           {-3e38f, 3e38f, 3e38f}, {inf, 1, 0}, {0, inf, 0}, {0, 1, -inf}, {nan, 1, 0},
           {0, nan, 0}, {0, 1, nan}, {1e-20f, 1e-20f, 1e-20f}, {0.1f, 0.99f, -0.05f}})
    directions.push_back(d);
  // Rays that touch the unit sphere at the origin: tangent in camera space
  // to the sphere's outline, nudged in and out by an ulp.
  const coord_axes view = make_coord_axes(centre_eye_trans);
  vec3 eye_to_centre = vec3_zero;
  axes_xform_point(eye_to_centre, view);
  const float distance = vec3_length(eye_to_centre);
  const vec3 towards = vec3_normalize(eye_to_centre);
  vec3 side = vec3_normalize(vec3_cross(towards, vec3_make(0, 0, 1)));
  const float s = 1 / distance, c = std::sqrt(1 - s * s);
  for (float k : {c, std::nextafter(c, 0.0f), std::nextafter(c, 2.0f)})
    for (float sign : {1.0f, -1.0f})
      directions.push_back(vec3_add(vec3_scale(towards, k), vec3_scale(side, sign * s)));
  int hits = 0;
  for (int i = 0; i < primary_object_count(); i++) {
    primary_object &p = primary_object_at(i);
    for (const vec3 &d : directions) {
      const ray r{vec3_zero, d};
      ray_hit probe;
      clear_ray_hit(probe);
      const float t = primary_object_hit(p, probe, r, infinity);
      hits += t < infinity;
      for (float limit : {inf, t, std::nextafter(t, inf), 0.0f, -1.0f, nan})
        expect_quick_test_agrees(p, r, limit, "from the eye");
    }
    // A ray from elsewhere takes the general test.
    expect_quick_test_agrees(p, ray{vec3{0.25f, -0.0f, 0.5f}, directions[directions.size() / 2]},
                             inf, "from beside the eye");
  }
  EXPECT_GT(hits, 1000);
  free_boxels();
}

// Boxel sides that are not powers of 2 take each ray's boxel by a division:
// the bins still give every ray and sample the nearest hit.
TEST(ScreenBins, BoxelSidesNotPowersOfTwoStillFindTheNearestHits) {
  ASSERT_EQ(run_program_here(nested_scene), "");
  const int cases[][2] = {{6, 5}, {8, 3}, {3, 8}, {16, 16}};
  for (const auto &c : cases) {
    boxel_width = c[0];
    boxel_height = c[1];
    make_boxels(top_ray_object_inst, centre_eye_trans);
    EXPECT_EQ(boxel_columns(), picture_width / c[0] + 1);
    EXPECT_GT(expect_bins_agree_with_every_object(1), 1000) << c[0] << " x " << c[1];
    // Pixels beyond the picture fall in its edge boxels.
    for (int x : {-17, -9, -1, picture_width, picture_width + 40}) {
      ray r;
      ray_hit hit;
      clear_ray_hit(hit);
      EXPECT_FALSE(std::isnan(cast_pixel_ray(r, hit, x, 50))) << x;
    }
    free_boxels();
  }
  boxel_width = boxel_height = 8;
}

// A traced pixel's hit is not cleared before its cast: a cast that finds a
// hit writes every part of it that the shading reads, whatever the hit
// held before, for primitives and for small groups tested through their
// copies, pixel rays and sample rays alike.
TEST(ScreenBins, ACastThatFindsAHitWritesItWhole) {
  ASSERT_EQ(run_program_here(nested_scene), "");
  make_boxels(top_ray_object_inst, centre_eye_trans);
  // The small groups, which their copies stand in for.
  std::vector<const ray_object_inst *> copied;
  for (int i = 0; i < primary_object_count(); i++)
    if (primary_object_at(i).copy >= 0) copied.push_back(primary_object_at(i).source);
  ASSERT_FALSE(copied.empty());
  int hits = 0, through_copies = 0;
  auto fields_agree = [](const ray_hit &a, const ray_hit &b) {
    if (a.inst != b.inst || a.face != b.face || a.origin_point != b.origin_point ||
        a.triangle != b.triangle || a.path_count != b.path_count)
      return false;
    if (std::memcmp(&a.object_ray, &b.object_ray, sizeof a.object_ray) != 0) return false;
    if (std::memcmp(&a.u, &b.u, sizeof a.u) != 0 || std::memcmp(&a.v, &b.v, sizeof a.v) != 0)
      return false;
    for (int i = 0; i < a.path_count; i++)
      if (a.path[i] != b.path[i]) return false;
    return true;
  };
  for (int y = 0; y < picture_height; y++) {
    for (int x = 0; x < picture_width; x++) {
      for (const bool sample : {false, true}) {
        ray_hit first, second;
        std::memset(&first, 0x5a, sizeof first);
        std::memset(&second, 0xa5, sizeof second);
        first.path_count = 1;
        second.path_count = 5;
        ray r1, r2;
        const float fx = float(x) + 0.25f, fy = float(y) + 0.75f;
        const float t1 =
            sample ? cast_sample_ray(r1, first, fx, fy) : cast_pixel_ray(r1, first, x, y);
        const float t2 =
            sample ? cast_sample_ray(r2, second, fx, fy) : cast_pixel_ray(r2, second, x, y);
        ASSERT_EQ(std::memcmp(&t1, &t2, sizeof t1), 0) << x << " " << y;
        if (!(t1 < infinity)) continue;
        hits++;
        for (int i = 0; i < first.path_count; i++)
          through_copies += std::find(copied.begin(), copied.end(), first.path[i]) != copied.end();
        ASSERT_NE(first.inst, nullptr) << x << " " << y;
        ASSERT_TRUE(fields_agree(first, second)) << x << " " << y << " " << sample;
        ASSERT_EQ(std::memcmp(&r1, &r2, sizeof r1), 0) << x << " " << y;
      }
    }
  }
  EXPECT_GT(hits, 5000);
  EXPECT_GT(through_copies, 0);
  free_boxels();
}
