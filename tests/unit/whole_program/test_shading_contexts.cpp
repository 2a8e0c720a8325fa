// The shading contexts of secondary rays, and the nearest-hit walks
// over a small database built by hand.
#include "base/error_stops.h"
#include "base/vectors.h"
#include "scene/geometry/coord_axes.h"
#include "scene/coords.h"
#include "scene/ray_objects.h"
#include "scene/shade_context.h"
#include "raytrace/intersect.h"
#include "raytrace/ray_tracer.h"
#include "raytrace/walk_voxels.h"
#include "prims/shading.h"
#include "app/run_start.h"
#include "ray_inst_support.h"
#include "test_support.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {
// A whole sphere of radius 1 in the frame, added to the declaration open.
ray_object_inst *add_sphere(const coord_axes &frame) {
  ray_object_inst *sphere = new_ray_object_inst();
  sphere->kind = int(primitive_kind::sphere);
  sphere->object_frame = frame;
  set_full_sweeps(*sphere);
  sphere->master = sphere;
  add_ray_object_inst(sphere);
  return sphere;
}
void start_run() {
  register_run_start();
  reset_run_modules();
}

TEST(SecondaryContexts, TwoHundredFiftyFiveNestedRaysSucceedAndTheNextStops) {
  std::vector<std::unique_ptr<secondary_ray_context>> contexts;
  stop_result r = run_to_stop([&] {
    start_run();
    for (int i = 0; i < 255; i++)
      contexts.push_back(std::make_unique<secondary_ray_context>(*scene_thread.shading_context));
    EXPECT_EQ(scene_thread.shading_context->ray_depth, 255);
    contexts.push_back(std::make_unique<secondary_ray_context>(*scene_thread.shading_context));
  });
  EXPECT_EQ(r.output, "Error - shader stack overflow\n");
  EXPECT_FALSE(r.returned);
}

TEST(SecondaryContexts, LeavingEveryRayComesBackToThePicturesContext) {
  start_run();
  {
    secondary_ray_context outer(*scene_thread.shading_context);
    EXPECT_EQ(&outer.parent, &picture_shade_context);
    {
      secondary_ray_context inner(*scene_thread.shading_context);
      EXPECT_EQ(&inner.parent, &outer.child);
      EXPECT_EQ(scene_thread.shading_context, &inner.child);
      EXPECT_EQ(scene_thread.shading_context->ray_depth, 2);
    }
    EXPECT_EQ(scene_thread.shading_context, &outer.child);
  }
  EXPECT_EQ(scene_thread.shading_context, &picture_shade_context);
  EXPECT_EQ(scene_thread.shading_context->ray_depth, 0);
}

TEST(SecondaryContexts, AChildShadesFromItsParentsSampleAndLeavesItAsItWas) {
  start_run();
  clear_sample();
  set_sample_location(world_coords, vec3_make(1, 2, 3));
  set_sample_normal(world_coords, vec3_make(0, 0, 1));
  set_sample_direction(world_coords, vec3_make(0, 1, 0));
  set_sample_distance(7);
  scene_thread.shading_context->ray_weight = vec3_make(0.5, 0.5, 0.5);
  {
    secondary_ray_context ray(*scene_thread.shading_context);
    shade_context &child = ray.child;
    expect_near(child.ray_weight, vec3_make(0.5, 0.5, 0.5));
    prepare_secondary_shading(ray);
    expect_near(get_sample_location(world_coords), vec3_make(1, 2, 3));
    clear_sample();
    set_sample_location(world_coords, vec3_make(9, 9, 9));
    set_sample_normal(world_coords, vec3_make(1, 0, 0));
    child.ray_weight = vec3_zero;
    child.ray_kind = shadow_ray;
  }
  expect_near(get_sample_location(world_coords), vec3_make(1, 2, 3));
  expect_near(get_sample_normal(world_coords), vec3_make(0, 0, 1));
  expect_near(get_sample_direction(world_coords), vec3_make(0, 1, 0));
  EXPECT_FLOAT_EQ(get_sample_distance(), 7);
  expect_near(scene_thread.shading_context->ray_weight, vec3_make(0.5, 0.5, 0.5));
  EXPECT_EQ(scene_thread.shading_context->ray_kind, shader_ray);
  EXPECT_EQ(scene_thread.shading_context, &picture_shade_context);
}

// Every field of the ray's state is a child's copy of its parent's, the
// hit with its path, and every level keeps its own through nested rays.
TEST(SecondaryContexts, NestedRaysStartFromTheirParentsStateAndKeepEveryLevelsOwn) {
  start_run();
  ray_object_inst outer{}, middle{}, prim{};
  auto fill = [&](int level) {
    shade_context &s = *scene_thread.shading_context;
    clear_ray_hit(s.hit);
    s.hit.inst = &prim;
    for (int i = 0; i < level; i++) push_ray_hit_path(s.hit, i % 2 ? &middle : &outer);
    s.attributes = attributes{};
    set_color_attribute(s.attributes, vec3_make(0.1f * float(level), 0.2f, 0.3f));
    s.ray_kind = level % 2 ? shadow_ray : shader_ray;
    s.ray_weight = vec3_make(float(level), 0.5f, 0.25f);
    s.shadow_light = vec3_make(0.5f, float(level), 0.125f);
    s.ray_length_limit = 10.0f * float(level);
    s.last_ray_length = float(level) + 0.5f;
    s.reflection_depth = level;
    s.refraction_depth = 2 * level;
    s.inside_glass = level % 2;
  };
  auto check = [&](int level) {
    SCOPED_TRACE(level);
    const shade_context &s = *scene_thread.shading_context;
    EXPECT_EQ(s.hit.inst, &prim);
    ASSERT_EQ(s.hit.path_count, level);
    for (int i = 0; i < level; i++) EXPECT_EQ(s.hit.path[i], i % 2 ? &middle : &outer);
    expect_near(s.attributes.color, vec3_make(0.1f * float(level), 0.2f, 0.3f));
    EXPECT_EQ(s.ray_kind, level % 2 ? shadow_ray : shader_ray);
    expect_near(s.ray_weight, vec3_make(float(level), 0.5f, 0.25f));
    expect_near(s.shadow_light, vec3_make(0.5f, float(level), 0.125f));
    EXPECT_EQ(s.ray_length_limit, 10.0f * float(level));
    EXPECT_EQ(s.last_ray_length, float(level) + 0.5f);
    EXPECT_EQ(s.reflection_depth, level);
    EXPECT_EQ(s.refraction_depth, 2 * level);
    EXPECT_EQ(s.inside_glass, level % 2);
  };
  std::optional<secondary_ray_context> children[4];
  for (int level = 0; level <= 3; level++) {
    fill(level);
    children[level].emplace(*scene_thread.shading_context);
    check(level);
  }
  fill(4);
  for (int level = 3; level >= 0; level--) {
    children[level].reset();
    check(level);
  }
  scene_thread.shading_context->hit.inst = nullptr;
}

TEST(SecondaryContexts, AChildKeepsTheRecordsOfItsHitApartFromItsParents) {
  start_run();
  scene_thread.shading_context->records.corners[corner_parametrics].u = 0.25f;
  scene_thread.shading_context->records.face_normal = vec3_make(0, 1, 0);
  {
    secondary_ray_context ray(*scene_thread.shading_context);
    shade_context &child = ray.child;
    prepare_secondary_shading(ray);
    EXPECT_FLOAT_EQ(child.records.corners[corner_parametrics].u, 0.25f);
    child.records.corners[corner_parametrics].u = 0.75f;
    child.records.face_normal = vec3_make(1, 0, 0);
  }
  EXPECT_FLOAT_EQ(scene_thread.shading_context->records.corners[corner_parametrics].u, 0.25f);
  expect_near(scene_thread.shading_context->records.face_normal, vec3_make(0, 1, 0));
}

TEST(SecondaryContexts, TheRunStartResetsThePicturesContext) {
  start_run();
  scene_thread.shading_context->inside_glass = 1;
  scene_thread.shading_context->ray_kind = shadow_ray;
  scene_thread.shading_context->ray_weight = vec3_zero;
  auto child = std::make_unique<secondary_ray_context>(*scene_thread.shading_context);
  start_run();
  EXPECT_EQ(scene_thread.shading_context, &picture_shade_context);
  EXPECT_EQ(scene_thread.shading_context->inside_glass, 0);
  EXPECT_EQ(scene_thread.shading_context->ray_kind, shader_ray);
  expect_near(scene_thread.shading_context->ray_weight, vec3_one);
  EXPECT_EQ(scene_thread.shading_context->ray_depth, 0);
  child.reset();
  EXPECT_EQ(scene_thread.shading_context, &picture_shade_context);
}

namespace {
// What a stop made on a thread other than the main one throws.
struct thrown_stop {
  std::string message;
};
[[noreturn]] void throw_stop(const char *message, int) { throw thrown_stop{message}; }

// Where the stop of a case is made: inside the shading of a secondary
// ray nested in another, or as a ray past the depth limit is entered.
enum class stop_place { in_nested_ray, entering_past_limit };

struct thread_stop_result {
  std::string message;
  bool own_context_shaded_after = false;  // the thread's own context is the one shaded
  bool own_state_kept = false;            // its ray state is as it was
};

// On a thread of its own, as on a worker: a context of its own, stops
// thrown, and a stop made inside two secondary rays.
thread_stop_result stop_inside_rays(stop_place place) {
  thread_stop_result result;
  std::thread worker([&] {
    shade_context own;
    own.ray_depth = place == stop_place::entering_past_limit ? secondary_ray_depth_limit - 2 : 0;
    own.ray_kind = shader_ray;
    own.reflection_depth = 1;
    scene_thread.own_context = &own;
    scene_thread.shading_context = &own;
    catch_thread_stops(throw_stop);
    try {
      secondary_ray_context outer(*scene_thread.shading_context);
      outer.child.reflection_depth++;
      secondary_ray_context inner(*scene_thread.shading_context);
      inner.child.ray_kind = shadow_ray;
      if (place == stop_place::in_nested_ray) error_stop("Error - stopped in a ray\n");
      secondary_ray_context past(*scene_thread.shading_context);
    } catch (const thrown_stop &stop) {
      result.message = stop.message;
    }
    catch_thread_stops(nullptr);
    result.own_context_shaded_after = scene_thread.shading_context == &own;
    result.own_state_kept = own.ray_kind == shader_ray && own.reflection_depth == 1;
    scene_thread.own_context = scene_thread.shading_context = &picture_shade_context;
  });
  worker.join();
  return result;
}
}  // namespace

// A stop thrown through secondary rays (as on a worker thread) leaves
// the thread shading its own context, as it was, however deep it was
// made.
TEST(SecondaryContextThreads, AStopThrownThroughRaysLeavesTheThreadsOwnContextShaded) {
  start_run();
  const struct {
    stop_place place;
    const char *message;
  } cases[] = {
      {stop_place::in_nested_ray, "Error - stopped in a ray\n"},
      {stop_place::entering_past_limit, "Error - shader stack overflow\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    thread_stop_result r = stop_inside_rays(c.place);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_TRUE(r.own_context_shaded_after);
    EXPECT_TRUE(r.own_state_kept);
  }
  EXPECT_EQ(scene_thread.shading_context, &picture_shade_context);
}

// A scene of one declaration (a unit sphere at x = 3 and a plane at
// z = -1) as the top-level instance.
class Walks : public ::testing::Test {
 protected:
  void SetUp() override {
    start_run();
    ray_object_decl *decl = new_ray_object_decl();
    sphere = add_sphere(make_coord_axes(trans{vec3_make(3, 0, 0), vec3_x, vec3_y, vec3_z}));
    plane = new_ray_object_inst();
    plane->kind = int(primitive_kind::plane);
    plane->object_frame = make_coord_axes(trans{vec3_make(0, 0, -1), vec3_x, vec3_y, vec3_z});
    plane->master = plane;
    add_ray_object_inst(plane);
    end_ray_object_decl();
    ray_database_generation++;
    new_decl_inst(decl, identity_coord_axes, attributes{}, identity_coord_axes);
  }
  // The hits of a ray along x on the sphere and of a ray down on the
  // plane.
  void hit_sphere_and_plane(ray_hit &on_sphere, ray_hit &on_plane) {
    clear_ray_hit(on_sphere);
    clear_ray_hit(on_plane);
    ASSERT_LT(ray_first_hit(on_sphere, ray{vec3_make(-5, 0, 0), vec3_x}), infinity);
    ASSERT_LT(ray_first_hit(on_plane, ray{vec3_make(-20, 20, 5), vec3_make(0, 0, -1)}), infinity);
    ASSERT_EQ(on_sphere.inst, sphere);
    ASSERT_EQ(on_plane.inst, plane);
  }
  ray_object_inst *sphere = nullptr;
  ray_object_inst *plane = nullptr;
};

TEST_F(Walks, TheNearestHitNamesThePrimitiveAndItsPath) {
  ray_hit hit;
  clear_ray_hit(hit);
  float t = ray_first_hit(hit, ray{vec3_make(-5, 0, 0), vec3_x});
  EXPECT_NEAR(t, 7, 1e-4);
  EXPECT_EQ(hit.inst, sphere);
  ASSERT_EQ(hit.path_count, 1);
  EXPECT_EQ(hit.path[0], top_ray_object_inst);
}

TEST_F(Walks, APlaneOutsideTheBoxIsFound) {
  // The declaration's box is -1..1; the ray starts far outside it and
  // never enters it.
  ray_hit hit;
  clear_ray_hit(hit);
  float t = ray_first_hit(hit, ray{vec3_make(-20, 20, 5), vec3_make(0, 0, -1)});
  EXPECT_NEAR(t, 6, 1e-4);
  EXPECT_EQ(hit.inst, plane);
}

TEST_F(Walks, NothingBelowTheLimitIsInfinityNotTheLimit) {
  ray_hit from, hit;
  clear_ray_hit(from);
  clear_ray_hit(hit);
  EXPECT_EQ(ray_hit_before(hit, from, ray{vec3_make(-5, 0, 0), vec3_x}, 2), infinity);
}

TEST_F(Walks, ACachedMissBelowOneLimitIsNotAHitBelowALargerOne) {
  ray_hit hit, from;
  clear_ray_hit(from);
  clear_ray_hit(hit);
  ray r{vec3_make(-5, 0, 0), vec3_x};
  EXPECT_EQ(ray_hit_before(hit, from, r, 2), infinity);
  clear_ray_hit(hit);
  EXPECT_NEAR(ray_hit_before(hit, from, r, 100), 7, 1e-4);
  EXPECT_EQ(hit.inst, sphere);
}

TEST_F(Walks, ARepeatedRayGivesTheSameHitAndObjectRay) {
  ray r{vec3_make(-5, 0.5, 0), vec3_x};
  ray_hit first, again;
  clear_ray_hit(first);
  clear_ray_hit(again);
  float t1 = ray_first_hit(first, r);
  float t2 = ray_first_hit(again, r);
  EXPECT_EQ(t1, t2);
  EXPECT_TRUE(same_hit_object(first, again));
  expect_near(again.object_ray.origin, first.object_ray.origin);
  expect_near(again.object_ray.direction, first.object_ray.direction);
}

TEST_F(Walks, AStaleCacheIsNotRead) {
  ray r{vec3_make(-5, 0, 0), vec3_x};
  ray_hit hit;
  clear_ray_hit(hit);
  ray_first_hit(hit, r);
  // The database is built again and the sphere moved away.
  sphere->object_frame = make_coord_axes(trans{vec3_make(3, 10, 0), vec3_x, vec3_y, vec3_z});
  ray_database_generation++;
  clear_ray_hit(hit);
  EXPECT_EQ(ray_first_hit(hit, r), infinity);
}

// A sphere in a declaration instanced at x = 3 inside the top-level one:
// the nested instance's cached miss below a small limit does not hide
// the sphere from a larger limit, and the miss comes back again for the
// small one.
TEST(WalkNested, ACachedMissOfANestedInstanceHoldsOnlyBelowItsLimit) {
  start_run();
  ray_object_decl *inner = new_ray_object_decl();
  ray_object_inst *sphere = add_sphere(identity_coord_axes);
  end_ray_object_decl();
  ray_object_decl *outer = new_ray_object_decl();
  ray_object_inst *nested =
      new_decl_inst(inner, make_coord_axes(trans{vec3_make(3, 0, 0), vec3_x, vec3_y, vec3_z}),
                    attributes{}, identity_coord_axes);
  end_ray_object_decl();
  ray_database_generation++;
  new_decl_inst(outer, identity_coord_axes, attributes{}, identity_coord_axes);
  ray r{vec3_make(-5, 0, 0), vec3_x};
  ray_hit from, hit;
  clear_ray_hit(from);
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    clear_ray_hit(hit);
    EXPECT_EQ(ray_hit_before(hit, from, r, 2), infinity);
    EXPECT_EQ(hit.inst, nullptr);
    clear_ray_hit(hit);
    EXPECT_NEAR(ray_hit_before(hit, from, r, 100), 7, 1e-4);
    EXPECT_EQ(hit.inst, sphere);
    ASSERT_EQ(hit.path_count, 2);
    EXPECT_EQ(hit.path[0], top_ray_object_inst);
    EXPECT_EQ(hit.path[1], nested);
  }
}

// Declarations of several planes below a sphere, the top-level instance
// being the last one made: a ray from far outside the box meets the
// highest plane, the first made among equals, however many planes there
// are; the database built again with other planes answers anew.
TEST(WalkPlanes, PlanesOutsideTheBoxAreFoundByDistanceThenMemberOrder) {
  struct scene_case {
    int planes;
    float height_step;  // 0: every plane at z = -1
  };
  const scene_case cases[] = {{1, 1}, {3, 1}, {8, 1}, {9, 1}, {12, 0.5f}, {2, 0}, {10, 0}};
  for (const scene_case &c : cases) {
    SCOPED_TRACE(c.planes);
    start_run();
    for (int pass = 0; pass < 2; pass++) {
      // The second pass makes the planes in the other order of heights.
      ray_object_decl *decl = new_ray_object_decl();
      add_sphere(make_coord_axes(trans{vec3_make(0, 0, 0.5f), vec3_x, vec3_y, vec3_z}));
      std::vector<ray_object_inst *> planes;
      for (int i = 0; i < c.planes; i++) {
        int rank = pass == 0 ? i : c.planes - 1 - i;
        ray_object_inst *plane = new_ray_object_inst();
        plane->kind = int(primitive_kind::plane);
        plane->object_frame = make_coord_axes(
            trans{vec3_make(0, 0, -1 - c.height_step * float(rank)), vec3_x, vec3_y, vec3_z});
        plane->master = plane;
        add_ray_object_inst(plane);
        planes.push_back(plane);
      }
      end_ray_object_decl();
      ray_database_generation++;
      new_decl_inst(decl, identity_coord_axes, attributes{}, identity_coord_axes);
      ray_hit hit;
      clear_ray_hit(hit);
      float t = ray_first_hit(hit, ray{vec3_make(-20, 20, 5), vec3_make(0, 0, -1)});
      EXPECT_NEAR(t, 6, 1e-4);
      ray_object_inst *want = c.height_step == 0 || pass == 0 ? planes.front() : planes.back();
      EXPECT_EQ(hit.inst, want) << "pass " << pass;
    }
  }
}

TEST_F(Walks, ResolvingMergesThePathAttributesAndStacksTheFrames) {
  attributes coloured = *top_ray_object_inst->attributes;
  set_color_attribute(coloured, vec3_make(0.1f, 0.2f, 0.3f));
  set_inst_attributes(top_ray_object_inst, coloured);
  ray_hit hit;
  clear_ray_hit(hit);
  ray_first_hit(hit, ray{vec3_make(-5, 0, 0), vec3_x});
  const attributes &merged = resolve_hit_object(hit);
  expect_near(merged.color, vec3_make(0.1f, 0.2f, 0.3f));
  // The instance itself keeps its own attributes.
  EXPECT_FALSE(hit.inst->attributes->defined[color_attributes]);
  coord_stack *objects = nullptr, *normals = nullptr;
  int level = -1;
  const coord_axes *frame = nullptr, *normal_frame = nullptr;
  resolve_hit_frames(objects, normals, hit, level, frame, normal_frame);
  EXPECT_EQ(level, 0);
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(coord_stack_level(objects), 2);
  expect_near(top_coords(objects).trans.origin, vec3_make(3, 0, 0));
}
// Resolving the same hit again reuses what was made for it; another hit,
// or the same one in a database built again, is resolved anew.
TEST_F(Walks, AResolutionIsMadeAgainForAnotherHitOrANewDatabase) {
  ray_hit on_sphere, on_plane;
  hit_sphere_and_plane(on_sphere, on_plane);
  auto top_origin = [](const ray_hit &hit) {
    coord_stack *objects = nullptr, *normals = nullptr;
    int level = -1;
    const coord_axes *frame = nullptr, *normal_frame = nullptr;
    resolve_hit_frames(objects, normals, hit, level, frame, normal_frame);
    return top_coords(objects).trans.origin;
  };
  expect_near(top_origin(on_sphere), vec3_make(3, 0, 0));
  expect_near(top_origin(on_sphere), vec3_make(3, 0, 0));
  expect_near(top_origin(on_plane), vec3_make(0, 0, -1));
  expect_near(top_origin(on_sphere), vec3_make(3, 0, 0));
  EXPECT_FALSE(resolve_hit_object(on_sphere).defined[color_attributes]);
  // The database built again, the sphere moved and coloured.
  sphere->object_frame = make_coord_axes(trans{vec3_make(3, 0, 0.5f), vec3_x, vec3_y, vec3_z});
  attributes coloured = *sphere->attributes;
  set_color_attribute(coloured, vec3_make(0.4f, 0.5f, 0.6f));
  set_inst_attributes(sphere, coloured);
  ray_database_generation++;
  expect_near(top_origin(on_sphere), vec3_make(3, 0, 0.5f));
  const attributes &merged = resolve_hit_object(on_sphere);
  ASSERT_TRUE(merged.defined[color_attributes]);
  expect_near(merged.color, vec3_make(0.4f, 0.5f, 0.6f));
}
}  // namespace

// A context holds the frames of its hit: the walk resolving the hit of a
// child ray, on another instance, or the walk's frames made again for
// another hit, changes nothing of the parent's conversions.
TEST_F(Walks, AContextsFramesAreItsOwnWhateverTheWalkResolvesAfter) {
  ray_hit on_sphere, on_plane;
  clear_ray_hit(on_sphere);
  clear_ray_hit(on_plane);
  const ray to_sphere{vec3_make(-5, 0, 0), vec3_x};
  const ray to_plane{vec3_make(-20, 20, 5), vec3_make(0, 0, -1)};
  const float t_sphere = ray_first_hit(on_sphere, to_sphere);
  const float t_plane = ray_first_hit(on_plane, to_plane);
  ASSERT_EQ(on_sphere.inst, sphere);
  ASSERT_EQ(on_plane.inst, plane);
  shade_context &c = *scene_thread.own_context;
  c.frames.face_forward = 0;
  begin_hit_sample(c, to_sphere, on_sphere, t_sphere, to_sphere.direction);
  expect_near(get_sample_location(c, primitive_coords), vec3_make(-1, 0, 0));
  {
    secondary_ray_context child_ray(c);
    shade_context &child = child_ray.child;
    prepare_secondary_shading(child_ray);
    begin_hit_sample(child, to_plane, on_plane, t_plane, to_plane.direction);
    expect_near(get_sample_location(child, primitive_coords), vec3_make(-20, 20, 0));
  }
  coord_stack *objects = nullptr, *normals = nullptr;
  int level = -1;
  const coord_axes *frame = nullptr, *normal_frame = nullptr;
  resolve_hit_frames(objects, normals, on_plane, level, frame, normal_frame);
  // A new location is carried through the parent's own frames.
  clear_sample_location();
  set_sample_location(world_coords, vec3_make(3, 2, 1));
  expect_near(get_sample_location(primitive_coords), vec3_make(0, 2, 1));
  // The database built again, the sphere moved: the frames are made again.
  sphere->object_frame = make_coord_axes(trans{vec3_make(3, 0, 0.5f), vec3_x, vec3_y, vec3_z});
  ray_database_generation++;
  begin_hit_sample(c, to_sphere, on_sphere, t_sphere, to_sphere.direction);
  clear_sample_location();
  set_sample_location(world_coords, vec3_make(3, 2, 1));
  expect_near(get_sample_location(primitive_coords), vec3_make(0, 2, 0.5f));
}

// The attributes a context holds with a hit's frames are the hit's
// resolution: kept while the context holds the frames, whatever the walk
// resolves meanwhile, and made again for another hit or a database built
// again.
// A child context starts from its parent's held frames only when they
// are those of the hit it shades: one made without them shades the hit
// with the same bits in every system as one made with them.
TEST_F(Walks, AChildShadesItsHitAlikeWithOrWithoutItsParentsHeldFrames) {
  ray_hit on_sphere, on_plane;
  hit_sphere_and_plane(on_sphere, on_plane);
  const ray to_sphere{vec3_make(-5, 0, 0), vec3_x};
  const ray to_plane{vec3_make(-20, 20, 5), vec3_make(0, 0, -1)};
  shade_context &c = *scene_thread.own_context;
  c.frames.face_forward = 1;
  begin_hit_sample(c, to_sphere, on_sphere, 4, to_sphere.direction);
  EXPECT_TRUE(holds_hit_frames(c.frames.held, on_sphere));
  EXPECT_FALSE(holds_hit_frames(c.frames.held, on_plane));
  auto same_bits = [](vec3 a, vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const ray_hit *hit : {&on_sphere, &on_plane}) {
    const ray &r = hit == &on_sphere ? to_sphere : to_plane;
    const float t = hit == &on_sphere ? 4 : 6;
    auto shaded = std::make_unique<shade_context>();
    auto fresh = std::make_unique<shade_context>();
    for (shade_context *child : {shaded.get(), fresh.get()}) {
      child->sample = c.sample;
      copy_coords_frames(child->frames, c.frames, child == shaded.get());
      EXPECT_EQ(child->frames.held.made, child == shaded.get());
      child->frames.face_forward = 1;
      begin_hit_sample(*child, r, *hit, t, r.direction);
    }
    for (int kind : {world_coords, object_coords, shader_coords, primitive_coords, camera_coords}) {
      SCOPED_TRACE(kind);
      EXPECT_TRUE(same_bits(get_sample_location(*shaded, kind), get_sample_location(*fresh, kind)));
      EXPECT_TRUE(same_bits(get_sample_normal(*shaded, kind), get_sample_normal(*fresh, kind)));
    }
    EXPECT_TRUE(holds_hit_frames(fresh->frames.held, *hit));
  }
  // Frames of an older database are not this hit's.
  ray_database_generation++;
  EXPECT_FALSE(holds_hit_frames(c.frames.held, on_sphere));
}

TEST_F(Walks, TheHeldAttributesAreTheHitsResolution) {
  attributes coloured = *sphere->attributes;
  set_color_attribute(coloured, vec3_make(0.1f, 0.2f, 0.3f));
  set_inst_attributes(sphere, coloured);
  ray_hit on_sphere, on_plane;
  hit_sphere_and_plane(on_sphere, on_plane);
  shade_context &c = *scene_thread.own_context;
  auto same = [](const attributes &a, const attributes &b) {
    return a.color.x == b.color.x && a.color.y == b.color.y && a.color.z == b.color.z &&
           a.defined[color_attributes] == b.defined[color_attributes] && a.shader == b.shader &&
           a.shadows == b.shadows;
  };
  const attributes &held = set_hit_frames(c, on_sphere);
  EXPECT_TRUE(same(held, resolve_hit_object(on_sphere)));
  ASSERT_TRUE(held.defined[color_attributes]);
  expect_near(held.color, vec3_make(0.1f, 0.2f, 0.3f));
  // The walk resolves the plane; the context still holds the sphere's.
  EXPECT_FALSE(resolve_hit_object(on_plane).defined[color_attributes]);
  EXPECT_TRUE(set_hit_frames(c, on_sphere).defined[color_attributes]);
  EXPECT_FALSE(set_hit_frames(c, on_plane).defined[color_attributes]);
  EXPECT_TRUE(set_hit_frames(c, on_sphere).defined[color_attributes]);
  // The database built again, the sphere coloured otherwise.
  set_color_attribute(coloured, vec3_make(0.4f, 0.5f, 0.6f));
  set_inst_attributes(sphere, coloured);
  ray_database_generation++;
  expect_near(set_hit_frames(c, on_sphere).color, vec3_make(0.4f, 0.5f, 0.6f));
  EXPECT_TRUE(same(set_hit_frames(c, on_sphere), resolve_hit_object(on_sphere)));
}

// Each walk takes the hit its ray leaves as it is called: a ray just
// above the plane going down meets the plane when it leaves no surface or
// leaves the sphere, and passes it when it leaves the plane itself,
// whatever walks ran before and in whichever order.
TEST_F(Walks, EachWalkTakesTheHitItsRayLeavesAsItIsCalled) {
  ray_hit on_sphere, on_plane;
  hit_sphere_and_plane(on_sphere, on_plane);
  const ray down{vec3_make(0.25f, 0.5f, -0.9f), vec3_make(0, 0, -1)};
  auto from_no_surface = [&] {
    ray_hit hit;
    clear_ray_hit(hit);
    EXPECT_NEAR(ray_first_hit(hit, down), 0.1f, 1e-4);
    EXPECT_EQ(hit.inst, plane);
  };
  auto leaving_the_sphere = [&] {
    ray_hit hit;
    clear_ray_hit(hit);
    EXPECT_NEAR(ray_hit_before(hit, on_sphere, down, 1), 0.1f, 1e-4);
    EXPECT_EQ(hit.inst, plane);
    EXPECT_TRUE(ray_blocked_before(on_sphere, down, 1));
  };
  auto leaving_the_plane = [&] {
    ray_hit hit;
    clear_ray_hit(hit);
    EXPECT_EQ(ray_hit_before(hit, on_plane, down, 1), infinity);
    EXPECT_EQ(hit.inst, nullptr);
    EXPECT_FALSE(ray_blocked_before(on_plane, down, 1));
  };
  const std::function<void()> walks[] = {from_no_surface, leaving_the_sphere, leaving_the_plane};
  for (int first = 0; first < 3; first++) {
    for (int k = 0; k < 3; k++) {
      SCOPED_TRACE(first * 3 + k);
      walks[(first + k) % 3]();
    }
  }
  for (int k = 2; k >= 0; k--) walks[k]();
}
