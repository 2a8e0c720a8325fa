#include "base/trans.h"
#include "display/picture_geometry.h"
#include "scene/geometry/coord_axes.h"
#include "scene/coords.h"
#include "scene/project.h"
#include "scene/ray_objects.h"
#include "scene/state_vars.h"
#include "zrender/textures.h"
#include "ray_inst_support.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The frames of the context being shaded: the stacks given, with the
// shader's frames and the primitive as they are.
void use_stacks(const coord_stack *positions, const coord_stack *normals, int object_level) {
  coords_frames &f = scene_thread.shading_context->frames;
  use_stack_frames(f, positions, normals, object_level, f.shader_axes, f.shader_normal_axes,
                   f.primitive);
}

// A level more on the position and normal stacks, with these frames.
void push_position_and_normal(coord_stack *positions, coord_stack *normals, const trans &position,
                              const trans &normal) {
  push_coords(positions);
  set_top_coords(positions, make_coord_axes(position));
  push_coords(normals);
  set_top_coords(normals, make_coord_axes(normal));
}

// A new sample in the stacks' frames, seen along a fixed direction, whose
// normal is given in primitive coordinates, and a second one after it
// when given.
void start_primitive_normal_sample(const coord_stack *positions, const coord_stack *normals,
                                   int object_level, vec3 normal, const vec3 *second) {
  clear_sample();
  use_stacks(positions, normals, object_level);
  set_sample_direction(world_coords, vec3{0.3f, 0.9f, -0.2f});
  set_sample_normal(primitive_coords, normal);
  if (second) set_sample_normal(primitive_coords, *second);
}

// The stacks' frames, from the world's to their top level, held in the
// context being shaded as a ray hit's are, with their plan made anew or
// kept as it is.
void hold_stack_frames(const coord_stack *positions, const coord_stack *normals, int object_level,
                       bool plan_anew) {
  coords_frames &f = scene_thread.shading_context->frames;
  held_hit_frames &h = f.held;
  h.made = true;
  h.level = positions->level;
  h.shader_level = object_level;
  for (int l = 1; l <= h.level; l++) {
    h.positions[l] = positions->levels[l];
    h.normals[l] = normals->levels[l];
  }
  if (plan_anew) plan_normal_carries(h);
  f.source = hit_frames;
  f.object_level = object_level;
  f.primitive_level = h.level;
}

// A 320 x 240 perspective picture; the camera sits at (0, -10, 0) looking
// along +y, so that world and camera coordinates differ by a shift.
class Coords : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_trans();
    init_coord_axes();
    init_coord_stack();
    reset_state_vars();
    reset_picture_geometry();
    reset_project();
    picture_width = 320;
    picture_height = 240;
    picture_center_x = 160;
    picture_center_y = 120;
    render_state.aspect_ratio = 0.75f;
    render_state.projection = perspective;
    render_state.field_of_view = 90;
    set_projection();
    init_coords();
    trans world_to_camera = identity_trans;
    world_to_camera.origin = vec3{0, 10, 0};
    set_coords_camera_axes(make_coord_axes(world_to_camera));
  }
};

TEST_F(Coords, WorldLocationReachesDisplayOnceAndIsRemembered) {
  clear_sample();
  set_sample_location(world_coords, vec3{1, 0, 2});
  vec3 display = get_sample_location(display_coords);
  vec3 expected = project_point_depth(vec3{1, 10, 2});
  expect_near(display, expected, 1e-3);
  expect_near(get_sample_location(camera_coords), vec3{1, 10, 2});
  expect_near(get_sample_location(screen_coords), display_to_screen(expected), 1e-5);

  // Every link is remembered: a new camera changes nothing of this sample.
  set_coords_camera_axes(identity_coord_axes);
  expect_near(get_sample_location(display_coords), expected, 1e-3);
  expect_near(get_sample_location(camera_coords), vec3{1, 10, 2});

  // A new sample converts again.
  clear_sample();
  set_sample_location(world_coords, vec3{1, 0, 2});
  expect_near(get_sample_location(camera_coords), vec3{1, 0, 2});
}

TEST_F(Coords, DisplayLocationComesBackToWorld) {
  clear_sample();
  vec3 display = project_point_depth(vec3{1, 10, 2});
  set_sample_location(display_coords, display);
  expect_near(get_sample_location(world_coords), vec3{1, 0, 2}, 1e-3);
}

TEST_F(Coords, FaceForwardTurnsTheWorldNormalToTheViewer) {
  set_face_forward(1);
  clear_sample();
  set_sample_direction(world_coords, vec3{0, 1, 0});
  set_sample_normal(world_coords, vec3{0, 1, 0});
  expect_near(get_sample_normal(world_coords), vec3{0, -1, 0});
  expect_near(get_sample_geometric_normal(world_coords), vec3{0, -1, 0});

  // Without facing the normal stays as it was given, facing away.
  set_face_forward(0);
  clear_sample();
  set_sample_direction(world_coords, vec3{0, 1, 0});
  set_sample_normal(world_coords, vec3{0, 2, 0});
  expect_near(get_sample_normal(world_coords), vec3{0, 1, 0});
}

TEST_F(Coords, SecondNormalKeepsTheGeometricNormal) {
  clear_sample();
  set_sample_direction(world_coords, vec3{0, 0, 1});
  set_sample_normal(world_coords, vec3{0, 0, 3});
  set_sample_normal(world_coords, vec3{1, 0, 1});
  expect_near(get_sample_geometric_normal(world_coords), vec3{0, 0, 1});
  // A changed normal is faced even without face_forward: towards the
  // geometric normal, itself turned against the direction.
  float h = float(std::sqrt(0.5));
  expect_near(get_sample_normal(world_coords), vec3{-h, 0, -h});
  expect_near(get_sample_geometric_normal(world_coords), vec3{0, 0, -1});
}

TEST_F(Coords, NormalsFollowThePositionAndNormalStacks) {
  coord_stack *positions = new_coord_stack();
  coord_stack *normals = new_coord_stack();
  // Level 1 scales x by 2 and moves by (5, 0, 0); level 2 (the
  // primitive) moves by (0, 0, 1).
  trans t = identity_trans;
  t.origin = vec3{5, 0, 0};
  t.X_axis = vec3{2, 0, 0};
  push_coords(positions);
  set_top_coords(positions, make_coord_axes(t));
  push_coords(normals);
  set_top_coords(normals, make_coord_axes(normal_trans(t)));
  trans p = identity_trans;
  p.origin = vec3{0, 0, 1};
  push_coords(positions);
  set_top_coords(positions, make_coord_axes(p));
  push_coords(normals);
  set_top_coords(normals, identity_coord_axes);

  clear_sample();
  use_stacks(positions, normals, 1);
  set_sample_location(world_coords, vec3{7, 0, 3});
  set_sample_normal(world_coords, vec3{1, 1, 0});
  expect_near(get_sample_location(object_coords), vec3{1, 0, 3});
  expect_near(get_sample_location(primitive_coords), vec3{1, 0, 2});
  vec3 n = get_sample_normal(object_coords);
  EXPECT_NEAR(vec3_length(n), 1, 1e-6);
  EXPECT_GT(n.x, n.y);  // the normal leans towards the stretched axis
  // Shader coordinates equal object coordinates with identity shader axes.
  expect_near(get_sample_location(shader_coords), vec3{1, 0, 3});
  free_coord_stack(positions);
  free_coord_stack(normals);
}

// Normals and directions given in camera, world or primitive coordinates
// reach the others along the chain; the camera frame here turns a
// quarter about z as well as shifting, so every step shows.
TEST_F(Coords, NormalsAndDirectionsReachEverySystemOfTheChainFromEitherSide) {
  trans turn = make_trans(0, 10, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1);  // world to camera
  coord_axes camera = make_coord_axes(turn);
  set_coords_camera_axes(camera);
  coord_stack *positions = new_coord_stack();
  coord_stack *normals = new_coord_stack();
  trans scale = make_trans(1, 2, 3, 2, 0, 0, 0, 1, 0, 0, 0, 1);  // the primitive, level 1
  push_coords(positions);
  set_top_coords(positions, make_coord_axes(scale));
  push_coords(normals);
  set_top_coords(normals, make_coord_axes(normal_trans(scale)));

  const vec3 n_world = vec3_normalize(vec3{1, 2, 2});
  vec3 n_camera = n_world;
  axes_xform_vector(n_camera, camera);
  // The step from object to primitive coordinates does not normalise.
  vec3 n_primitive_raw = n_world;
  axes_unxform_vector(n_primitive_raw, make_coord_axes(normal_trans(scale)));
  const vec3 n_primitive = vec3_normalize(n_primitive_raw);

  struct given {
    int kind;
    vec3 value;
  };
  const given cases[] = {{camera_coords, n_camera}, {world_coords, n_world},
                         {primitive_coords, n_primitive}};
  for (const given &g : cases) {
    SCOPED_TRACE(g.kind);
    clear_sample();
    use_stacks(positions, normals, 0);
    set_sample_normal(g.kind, g.value);
    set_sample_direction(g.kind, g.value);
    expect_near(get_sample_normal(world_coords), n_world, 1e-5);
    expect_near(get_sample_normal(camera_coords), n_camera, 1e-5);
    expect_near(get_sample_normal(primitive_coords),
                g.kind == primitive_coords ? n_primitive : n_primitive_raw, 1e-5);
    expect_near(get_sample_geometric_normal(world_coords), n_world, 1e-5);
    // Directions follow the position frames and keep their length.
    vec3 d_world = g.value;
    if (g.kind == primitive_coords) axes_xform_vector(d_world, make_coord_axes(scale));
    if (g.kind == camera_coords) axes_unxform_vector(d_world, camera);
    expect_near(get_sample_direction(world_coords), d_world, 1e-5);
  }
  free_coord_stack(positions);
  free_coord_stack(normals);
}

TEST_F(Coords, SurfaceLocationIsCarriedToShaderCoordinates) {
  clear_sample();
  set_object_tangents(vec3{0, 2, 0}, vec3{0, 0, 1});
  // The surface frame's origin is the shader location; set it first so
  // that the frame can be made, then learn only the surface location.
  set_sample_location(shader_coords, vec3{1, 1, 1});
  vec3 s = get_sample_location(surface_coords);
  expect_near(s, vec3{0, 0, 0});
  clear_sample_location();
  set_sample_location(surface_coords, vec3{1, 2, 0});
  // The frame is kept for the sample: axes y, z and x.
  expect_near(get_sample_location(shader_coords), vec3{1, 2, 3});
}

TEST_F(Coords, UnreachableSlotsKeepTheirContent) {
  clear_sample();
  set_sample_normal(world_coords, vec3{0, 0, 1});
  // No link carries normals to screen coordinates: the stale slot (zero
  // since the reset) is returned.
  expect_near(get_sample_normal(screen_coords), vec3_zero);
  EXPECT_EQ(get_sample_distance(), 0);
  set_sample_distance(2.5);
  EXPECT_FLOAT_EQ(get_sample_distance(), 2.5f);
  clear_sample_distance();
  EXPECT_EQ(get_sample_distance(), 0);
}

TEST_F(Coords, ParametricCoordinatesComeFromTheTexturesOfThePrimitive) {
  ray_object_inst sphere{};
  sphere.kind = 1;
  set_full_sweeps(sphere);
  clear_sample();
  set_sample_location(primitive_coords, vec3{0, 1, 0});
  set_parametric_coords_hook(nullptr);
  expect_near(get_sample_location(parametric_coords), vec3_zero);  // no way there yet
  register_textures();
  scene_thread.shading_context->frames.primitive = &sphere;
  clear_sample();
  set_sample_location(primitive_coords, vec3{0, 1, 0});
  expect_near(get_sample_location(parametric_coords), vec3{0.25f, 0.5f, 1});
}

TEST_F(Coords, SystemsOutsideTheChainStop) {
  for (int kind : {-1, 9}) {
    stop_result r = run_to_stop([kind] { get_sample_location(kind); });
    EXPECT_EQ(r.status, 255) << kind;
    EXPECT_EQ(r.output.rfind("Error - ", 0), 0u) << r.output;
  }
}

TEST_F(Coords, FacedWorldNormalIsWhatTheSampleGivesForItsWorldValues) {
  // Normals not of unit length, directions with and against them, both
  // face-forward settings, and a normal across the direction.
  const vec3 normals[] = {{0, -3, 0}, {0.2f, 0.9f, -0.4f}, {1, 0, 0}, {-0.3f, -0.3f, 2}};
  const vec3 directions[] = {{0, 1, 0}, {0, -0.6f, 0.8f}, {0, 1, 0}, {0.1f, 0.2f, -0.97f}};
  for (int face_forward : {0, 1}) {
    set_face_forward(face_forward);
    for (vec3 n : normals)
      for (vec3 d : directions) {
        clear_sample();
        set_sample_location(world_coords, vec3{1, 2, 3});
        set_sample_normal(world_coords, n);
        set_sample_direction(world_coords, d);
        vec3 expected = get_sample_normal(world_coords);
        vec3 faced = faced_world_normal(n, d);
        EXPECT_EQ(faced.x, expected.x);
        EXPECT_EQ(faced.y, expected.y);
        EXPECT_EQ(faced.z, expected.z);
      }
  }
  set_face_forward(0);
}

// The world normal of a normal given in primitive coordinates, as the ray
// tracer gives it, comes out bit for bit as the walk of the chain through
// object coordinates gives it, in both normal arrays, with a second
// normal or without, through levels that carry as the identity (a group
// placed where it is declared, one only moved) and levels that do not.
TEST_F(Coords, WorldNormalFromPrimitiveMatchesTheWalkThroughObjectCoordinates) {
  coord_stack *positions = new_coord_stack();
  coord_stack *normals = new_coord_stack();
  const trans levels[] = {make_trans(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1),
                          make_trans(5, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1),
                          make_trans(3, -2, 7, 1, 0, 0, 0, 1, 0, 0, 0, 1),
                          make_trans(0, 1, 0, 0, 1, 0, -3, 0, 0, 0, 0, 1),
                          make_trans(0, 0, 1, 0.5f, 0, 0.5f, 0, 1, 0, -0.5f, 0, 1)};
  for (const trans &t : levels) push_position_and_normal(positions, normals, t, normal_trans(t));
  for (int object_level : {1, 2, 3, 4, 5})
    for (bool second : {false, true})
      for (int face_forward : {0, 1}) {
        set_face_forward(face_forward);
        vec3 got[2][2];
        for (int walk = 0; walk < 2; walk++) {
          const vec3 second_normal{0.6f, 0.1f, 0.3f};
          start_primitive_normal_sample(positions, normals, object_level, {0.2f, -0.7f, 0.4f},
                                        second ? &second_normal : nullptr);
          if (walk) get_sample_normal(object_coords);
          got[walk][0] = get_sample_normal(world_coords);
          got[walk][1] = get_sample_geometric_normal(world_coords);
        }
        for (int k = 0; k < 2; k++) {
          EXPECT_EQ(got[0][k].x, got[1][k].x) << object_level << second << face_forward << k;
          EXPECT_EQ(got[0][k].y, got[1][k].y);
          EXPECT_EQ(got[0][k].z, got[1][k].z);
        }
        EXPECT_NEAR(vec3_length(got[0][0]), 1, 1e-6);
      }
  set_face_forward(0);
  free_coord_stack(positions);
  free_coord_stack(normals);
}

// Frames of the held frames' chains: the identity, a move only, a tiny
// scale that rounds products to zeros, and a turn.
const trans identity = make_trans(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1);
const trans moved = make_trans(3, -2, 7, 1, 0, 0, 0, 1, 0, 0, 0, 1);
const trans tiny = make_trans(0, 0, 0, 1e-30f, 0, 0, 0, 1, 0, 0, 0, 1e-30f);
const trans turned = make_trans(0, 1, 0, 0, 1, 0, -3, 0, 0, 0, 0, 1);

// Held frames carry a normal out by their plan, past the levels that
// carry it as the identity: the very bits the walk through the same
// levels in stacks gives, zeros of either sign included (an identity
// level after the last other one makes them +0, as does a carry that
// rounds a tiny product to -0 and is followed by an identity level).
TEST_F(Coords, HeldFramesCarryNormalsAsTheStacksDo) {
  const trans scaled = make_trans(5, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 4);
  const std::vector<std::vector<trans>> chains = {
      {identity},
      {scaled},
      {identity, moved, identity},
      {identity, tiny, moved, scaled},
      {tiny, identity, scaled, moved},
      {scaled, identity, tiny, identity, turned},
      {moved, turned, identity, tiny, identity},
  };
  const vec3 normals_given[] = {{0.2f, -0.7f, 0.4f}, {-0.0f, 0.6f, -0.8f}, {0, -0.0f, 1},
                                {-1e-20f, 0.6f, 0.8f}, {3e-25f, -0.0f, -1}};
  for (const std::vector<trans> &chain : chains) {
    coord_stack *positions = new_coord_stack();
    coord_stack *normals = new_coord_stack();
    // The normal frames are given as they are, not made from the
    // positions: identity levels for normals and not for points.
    for (const trans &t : chain) push_position_and_normal(positions, normals, t, t);
    const int top = int(chain.size());
    for (int object_level = 0; object_level < top; object_level++)
      for (vec3 given : normals_given)
        for (bool second : {false, true})
          for (int face_forward : {0, 1}) {
            set_face_forward(face_forward);
            vec3 got[2][3];
            for (int held = 0; held < 2; held++) {
              const vec3 second_normal{given.z, given.x, given.y};
              start_primitive_normal_sample(positions, normals, object_level, given,
                                            second ? &second_normal : nullptr);
              if (held) hold_stack_frames(positions, normals, object_level, true);
              got[held][0] = get_sample_normal(world_coords);
              got[held][1] = get_sample_geometric_normal(world_coords);
              got[held][2] = get_sample_normal(object_coords);
            }
            for (int k = 0; k < 3; k++) {
              const vec3 a = got[0][k], b = got[1][k];
              EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                  << top << " " << object_level << " " << second << face_forward << " " << k
                  << ": " << a.x << " " << a.y << " " << a.z << " / " << b.x << " " << b.y
                  << " " << b.z;
            }
          }
    set_face_forward(0);
    free_coord_stack(positions);
    free_coord_stack(normals);
  }
}

// The held frames of the stacks in context c, as hold_stack_frames holds
// them in the context being shaded, with their plan made anew.
void hold_stack_frames_in(shade_context &c, const coord_stack *positions,
                          const coord_stack *normals, int object_level) {
  shading_context_scope scope(c);
  hold_stack_frames(positions, normals, object_level, true);
}

// Whether two samples hold the same: the same slots known, of the same
// bits, with the same flags and distance.
void expect_same_samples(const coords_sample &a, const coords_sample &b, const char *what) {
  for (int array = 0; array < 4; array++)
    for (int kind = 0; kind < coords_kind_count; kind++) {
      ASSERT_EQ(a.valid[array][kind], b.valid[array][kind]) << what << " " << array << " " << kind;
      if (!a.valid[array][kind]) continue;
      EXPECT_EQ(std::memcmp(&a.slots[array][kind], &b.slots[array][kind], sizeof(vec3)), 0)
          << what << " " << array << " " << kind;
    }
  EXPECT_EQ(a.normal_set, b.normal_set) << what;
  EXPECT_EQ(a.normal_changed, b.normal_changed) << what;
  EXPECT_EQ(a.geometric_faced, b.geometric_faced) << what;
  EXPECT_EQ(a.surface_tangents_given, b.surface_tangents_given) << what;
  EXPECT_EQ(a.shader_tangents_given, b.shader_tangents_given) << what;
  EXPECT_EQ(a.surface_frame_made, b.surface_frame_made) << what;
  EXPECT_EQ(a.surface_frame_in_progress, b.surface_frame_in_progress) << what;
  EXPECT_EQ(a.surface_trans_made, b.surface_trans_made) << what;
  EXPECT_EQ(a.distance_set, b.distance_set) << what;
  EXPECT_EQ(std::memcmp(&a.distance, &b.distance, sizeof a.distance), 0) << what;
}

shade_context general_context, lit_context;

// Every slot known and every flag set, as a sample left half made might
// leave them, but for the slots under conversion.
void dirty_sample(coords_sample &s) {
  std::memset(s.valid, 1, sizeof s.valid);
  s.distance_set = s.normal_set = s.normal_changed = s.geometric_faced = true;
  s.surface_tangents_given = s.shader_tangents_given = true;
  s.surface_frame_made = s.surface_frame_in_progress = s.surface_trans_made = true;
}

// The lit hit sample is start_hit_sample and then get_sample_normal in
// world coordinates: the same normal, and the same sample left behind
// (the slots the walk made known included), for normals of any length
// and signed zeros, directions with, against and across them, both
// face-forward settings, slots whose conversion is under way, and held
// frames or the stacks' own; one sample after another, so that the
// plan's remembered carry is met and missed.
TEST_F(Coords, LitHitSampleIsTheHitSampleAndItsWorldNormal) {
  const trans scaled = make_trans(5, 0, 0, 0.8f, 0, 0, 0, 0.8f, 0, 0, 0, 0.8f);
  const std::vector<std::vector<trans>> chains = {
      {identity}, {scaled}, {identity, moved, scaled}, {tiny, identity, turned, moved}};
  const vec3 normals_given[] = {{0.2f, -0.7f, 0.4f}, {0.2f, -0.7f, 0.4f}, {-0.0f, 0.6f, -0.8f},
                                {0, -0.0f, 1},       {3e-25f, -0.0f, -1}, {0, 0, 0},
                                {-1.25f, 0, 0}};
  const vec3 directions[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0.3f, 0.9f, -0.2f}};
  for (const std::vector<trans> &chain : chains) {
    coord_stack *positions = new_coord_stack();
    coord_stack *normals = new_coord_stack();
    for (const trans &t : chain) push_position_and_normal(positions, normals, t, normal_trans(t));
    const int top = int(chain.size());
    for (int object_level = 0; object_level < top; object_level++)
      for (int source : {int(hit_frames), int(stack_frames)})
        for (int busy = 0; busy < 3; busy++) {
          shade_context *contexts[] = {&general_context, &lit_context};
          for (shade_context *c : contexts) {
            hold_stack_frames_in(*c, positions, normals, object_level);
            if (source == stack_frames) {
              coords_frames &f = c->frames;
              use_stack_frames(f, positions, normals, object_level, f.shader_axes,
                               f.shader_normal_axes, f.primitive);
            }
            std::memset(c->sample.busy, 0, sizeof c->sample.busy);
            if (busy) c->sample.busy[1][busy == 1 ? world_coords : object_coords] = true;
          }
          for (int face_forward : {1, 0})
            for (vec3 given : normals_given)
              for (vec3 d : directions) {
                general_context.frames.face_forward = face_forward;
                lit_context.frames.face_forward = face_forward;
                // What the last sample left counts for nothing.
                for (shade_context *c : contexts) dirty_sample(c->sample);
                const vec3 world{1, -2, 3}, primitive{0.5f, 0.25f, -0.0f};
                start_hit_sample(general_context, world, primitive, given, d, 2.5);
                vec3 expected = get_sample_normal(general_context, world_coords);
                vec3 got = start_lit_hit_sample(lit_context, world, primitive, given, d, 2.5);
                EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                    << top << " " << object_level << " " << source << " " << busy << " "
                    << face_forward << ": " << got.x << " " << got.y << " " << got.z << " / "
                    << expected.x << " " << expected.y << " " << expected.z;
                expect_same_samples(lit_context.sample, general_context.sample, "sample");
              }
        }
    free_coord_stack(positions);
    free_coord_stack(normals);
  }
}

// The held frames' plan remembers its last carry of each normal: samples
// one after another, the same normal again or another, a zero of the
// other sign, a second normal or none, each give what the walk through
// the stacks gives.
TEST_F(Coords, HeldFramesRememberTheLastCarryByItsBits) {
  coord_stack *positions = new_coord_stack();
  coord_stack *normals = new_coord_stack();
  push_position_and_normal(positions, normals, make_trans(0, 0, 0, 4.8f, 0, 0, 0, 4.8f, 0, 0, 0, 2),
                           make_trans(0, 0, 0, 4.8f, 0, 0, 0, 4.8f, 0, 0, 0, 23.04f));
  push_position_and_normal(positions, normals, make_trans(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1),
                           make_trans(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1));
  push_position_and_normal(positions, normals, make_trans(1, 2, 0, 0.8f, 0, 0, 0, 0.8f, 0, 0, 0, 0.8f),
                           make_trans(0, 0, 0, 0.208333f, 0, 0, 0, 0.208333f, 0, 0, 0, 0.0434028f));
  struct step {
    vec3 normal;
    bool second;
  };
  const step steps[] = {{{0, 0, 1}, false},        {{0, 0, 1}, false},     {{-0.0f, 0, 1}, false},
                        {{0.6f, 0, 0.8f}, false},  {{0, 0, 1}, true},      {{0, 0, 1}, false},
                        {{0.6f, 0, 0.8f}, true},   {{0.6f, 0, 0.8f}, true}, {{0, -0.0f, -1}, false},
                        {{0, -0.0f, -1}, false}};
  for (int object_level : {0, 1, 2})
    for (int face_forward : {0, 1}) {
      set_face_forward(face_forward);
      bool planned = false;
      for (const step &st : steps) {
        const vec3 second_normal{st.normal.z, st.normal.y, st.normal.x};
        vec3 got[2][3];
        for (int held = 0; held < 2; held++) {
          start_primitive_normal_sample(positions, normals, object_level, st.normal,
                                        st.second ? &second_normal : nullptr);
          if (held) hold_stack_frames(positions, normals, object_level, !planned);
          got[held][0] = get_sample_normal(world_coords);
          got[held][1] = get_sample_geometric_normal(world_coords);
          got[held][2] = get_sample_geometric_normal(object_coords);
        }
        planned = true;
        for (int k = 0; k < 3; k++) {
          const vec3 a = got[0][k], b = got[1][k];
          EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << object_level << face_forward << k;
        }
      }
    }
  set_face_forward(0);
  free_coord_stack(positions);
  free_coord_stack(normals);
}

}  // namespace
