// What one shaded point is: its sample (the values the shader reads, in
// every coordinate system), the frames of the instance it lies on, the
// hit, and the state of the ray that reached it (kind, weight, depths,
// limits) with the attributes it is shaded with.
//
// The renderers fill the picture's context for each point they shade.
// A secondary ray cast from a shader gets a fresh context of its own on
// the native stack, made from the one it leaves, and the shading goes
// back to that one when the ray is done: nothing is saved or restored.
// The shading built-ins and the sample's functions (scene/coords.h) read
// the running context through one pointer.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/attributes.h"
#include "scene/coord_axes.h"
#include "scene/ray_objects.h"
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

// The frames of the instance being shaded (set_coords_stack and the rest
// of scene/coords.h), with the camera axes and the face-forward rule: the
// other part of a shading context that those functions use.
struct coords_frames {
  const coord_stack *positions;
  const coord_stack *normals;
  int object_level;
  int primitive_level;
  coord_axes shader_axes, shader_normal_axes;
  const ray_object_inst *primitive;
  coord_axes camera_axes;
  int face_forward;
};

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
  float ray_length_limit;
  float last_ray_length;
  int reflection_depth;
  int refraction_depth;
  // Set while the ray travels inside a refracting object.
  unsigned char inside_glass;
  // Set in a shadow ray and everything it shades: no ambient light counts
  // there, so ambient_color reads as black.
  bool no_ambient;
  // Secondary rays between this context and the picture's.
  int ray_depth;
  // The context this one's ray was cast from; none for the picture's.
  shade_context *parent;
  // Whether this context's ray shades a hit.
  bool shades_hit;
};

// The running thread's context: the picture's (on a worker thread the
// worker's own copy of it) unless a secondary ray is being shaded.
extern thread_local constinit shade_context *shading_context;
// The picture's context on the main thread, where every renderer shades
// its points.
extern shade_context picture_shade_context;
