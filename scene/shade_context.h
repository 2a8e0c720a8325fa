// What one shaded point is: its sample (the values the shader reads, in
// every coordinate system), the frames of the instance it lies on, the
// hit, and the state of the ray that reached it (kind, weight, depths,
// limits) with the attributes it is shaded with.
//
// A renderer builds the context of each point it shades in its thread's
// own context (scene_thread.own_context) and passes it to the shading. The
// context holds what it needs by value: a ray hit's frames are copied
// into it, so nothing of it lies in a walk's state, and a copy of it (a
// worker's, handed back to the main thread) is whole on any thread. A
// secondary ray cast from a shader gets a fresh context of its own on the
// native stack, made from the one it leaves by a scoped object
// (prims/shading.h), and the shading goes back to that one when the ray
// is done: nothing is saved or restored. The shading built-ins and the
// sample's functions (scene/coords.h) read the context being shaded
// through one pointer, scene_thread.shading_context.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/coord_axes.h"
#include "scene/attributes.h"
#include "scene/ray_objects.h"
#include "scene/scene_thread_state.h"
#include "scene/stacks.h"

// The nine coordinate systems of a shaded point.
enum coords_kind : int {
  display_coords,     // window pixels, y down, plus depth
  screen_coords,      // 0..1 across the picture, y up, plus depth
  camera_coords,      // x right, y forward, z up
  world_coords,
  object_coords,      // the frame of the instance holding the primitive
  shader_coords,      // the object's frame carried by its shader transformation
  surface_coords,     // the surface frame at the sample
  primitive_coords,   // the primitive's own unit-shape frame
  parametric_coords,  // the primitive's surface parameters
};
constexpr int coords_kind_count = 9;

// Everything known of the sample in every system, with its tangents and
// surface frame: the part of a shading context that the sample's
// functions (scene/coords.h) fill and read.
struct coords_sample {
  vec3 slots[4][coords_kind_count];
  bool valid[4][coords_kind_count];
  // Slots whose conversion is under way, so that the search of the chain
  // never comes back to them.
  bool busy[4][coords_kind_count];
  float distance;
  bool distance_set;
  bool normal_set, normal_changed, geometric_faced;
  bool surface_tangents_given, shader_tangents_given;
  bool surface_frame_made, surface_frame_in_progress, surface_trans_made;
  vec3 surface_u, surface_v;  // primitive coordinates
  vec3 shader_u, shader_v;    // shader coordinates
  trans surface_frame, surface_trans;
};

// The levels a context holds of a ray hit's frames: level 0 (the world)
// and one for each instance of the deepest path and the primitive.
constexpr int held_frame_levels = ray_hit_path_size + 2;

// How a normal is carried out from the primitive's level of held frames
// to the world's (plan_normal_carries): the levels of normals whose
// frames carry it as something other than the identity, innermost first,
// the first object_count of them inside the shader's level; and whether
// a level carrying it as the identity follows the last of them on the way
// to the shader's level and on the way on to the world's, which makes a
// zero of either sign +0 (carry_as_identity) and changes nothing else.
//
// The plan also remembers the last normal it carried, of each kind (0 the
// geometric normal, 1 the shading normal, normalised after each step): a
// normal of the same bits comes out as the same bits again, so a flat
// face's points share one carry.
struct normal_carry_plan {
  int levels[held_frame_levels];
  int object_count;
  int count;
  bool object_zeros_made_positive, world_zeros_made_positive;
  bool carried[2];
  vec3 carried_from[2], carried_to_object[2], carried_to_world[2];
};

// A ray hit's frames from the world to the primitive (levels 1 to
// level), copied from their resolution with the attributes the hit is
// shaded with, and what they were made for: the instance through its
// path, in the database generation named.
struct held_hit_frames {
  bool made;
  unsigned generation;
  const ray_object_inst *inst;
  int path_count;
  ray_object_inst *path[ray_hit_path_size];
  int level;
  int shader_level;
  coord_axes positions[held_frame_levels];
  coord_axes normals[held_frame_levels];
  ::attributes attributes;
  normal_carry_plan normal_plan;
};

// Where the frames of the instance being shaded lie.
enum frames_source : int {
  no_frames,     // none: only the systems of the world and the screen
  stack_frames,  // a renderer's stacks, which last while it shades (the z buffer's)
  hit_frames,    // the ray hit's, held in the context
};

// The frames of the instance being shaded, with the camera axes and the
// face-forward rule: the other part of a shading context that the
// sample's functions use.
struct coords_frames {
  int source;  // frames_source
  const coord_stack *positions;  // stack_frames
  const coord_stack *normals;
  int object_level;
  int primitive_level;
  coord_axes shader_axes, shader_normal_axes;
  const ray_object_inst *primitive;
  coord_axes camera_axes;
  int face_forward;
  held_hit_frames held;
};

// to := from, copying only the held levels in use.
void copy_coords_frames(coords_frames &to, const coords_frames &from);
// The same, or without what goes with a ray hit's held frames (they and
// the shader's frames, which holding a hit's frames makes again): to
// then holds none.
void copy_coords_frames(coords_frames &to, const coords_frames &from, bool with_held);

enum ray_kind : int { shader_ray, shadow_ray };

struct shade_context {
  coords_sample sample;
  coords_frames frames;
  // The hit being shaded; a secondary ray starts from it.
  ray_hit hit;
  hit_records records;
  ::attributes attributes;
  int ray_kind;  // ray_kind
  vec3 ray_weight;
  // In a shadow ray: the light it brings from the lamp where nothing
  // stands in its way; each glass surface on the way weighs it once.
  vec3 shadow_light;
  // In a shadow ray: how much farther the light lies from where the
  // ray started, and how far the ray went to the hit being shaded.
  float ray_length_limit;
  float last_ray_length;
  int reflection_depth;
  int refraction_depth;
  // Set while the ray travels inside a refracting object.
  unsigned char inside_glass;
  // Set in a shadow ray and everything it shades: no ambient light counts
  // there, so ambient_color reads as black.
  bool no_ambient;
  // Secondary rays between this context and its thread's own.
  int ray_depth;
};

// The running thread's own context and the one it shades are in its
// scene record (scene/scene_thread_state.h).
// The picture's context on the main thread.
extern shade_context picture_shade_context;

// Makes a context the one being shaded for its lifetime, and the one
// before it again as it ends, however it ends (a stop thrown on a worker
// included).
struct shading_context_scope {
  shade_context *before;
  explicit shading_context_scope(shade_context &c) : before(scene_thread.shading_context) {
    scene_thread.shading_context = &c;
  }
  ~shading_context_scope() { scene_thread.shading_context = before; }
  shading_context_scope(const shading_context_scope &) = delete;
  shading_context_scope &operator=(const shading_context_scope &) = delete;
};
