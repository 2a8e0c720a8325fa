// The one point being shaded (the sample): its location, shading normal,
// geometric normal, direction from the eye and distance along the ray.
//
// A renderer stores what it knows in whichever coordinate system it has
// it; a shader asks for any value in any of nine systems. Values are
// converted on demand, one link of the chain of frames at a time, and
// every result is remembered until the next sample, so each link is
// computed at most once per sample. The functions without a context work
// on the one being shaded (scene_thread.shading_context,
// scene/scene_thread_state.h), as the shading built-ins do; a renderer builds its point's context through
// the ones that take it. The chain runs display - screen -
// camera - world - object - shader - surface, and from object also
// object - primitive - parametric.
#pragma once

#include "base/vectors.h"
#include "scene/geometry/coord_axes.h"
#include "scene/shade_context.h"
#include "scene/stacks.h"


void print_coords_kind(int kind);  // kept without a caller: a debugging aid

// Run-start reset: a cleared sample, zero vectors, no frames.
void init_coords();

// Registers the layer's per-thread state with the thread-state list: the
// thread's context pointers in its scene record (own_context,
// shading_context), which its reset, as a worker ends and on the main thread at a run's
// start, sets back to the picture's context.
void register_scene_thread_state();

// Starts a new sample: nothing known, every flag cleared.
void clear_sample();
void clear_sample_location();
void clear_sample_normal();
void clear_sample_direction();
void clear_sample_distance();

// 1: world normals are turned towards the viewer.
void set_face_forward(int face_forward);
int get_face_forward();

// The frames of the instance being drawn, in a renderer's stacks that
// last while it shades: the position and normal stacks (the position
// stack's current level is the primitive's), the level of the instance
// holding the shader and the shader's frames, and the primitive.
void use_stack_frames(coords_frames &f, const coord_stack *positions, const coord_stack *normals,
                      int object_level, const coord_axes &shader_axes,
                      const coord_axes &shader_normal_axes, const ray_object_inst *primitive);
// Makes the plan of held frames h for carrying a normal out from the
// primitive's level (h.level) to the world's, past the shader's level
// (h.shader_level), once h.normals hold the frames.
void plan_normal_carries(held_hit_frames &h);
// The picture's camera axes, in the context being shaded.
void set_coords_camera_axes(const coord_axes &camera_axes);

// Tangents of the surface, in shader coordinates.
void set_object_tangents(vec3 u, vec3 v);

// A coordinate system outside 0..8 stops the run with an "Error - "
// message.
void set_sample_location(int kind, vec3 value);
// Normalised; the first normal of a sample is also its geometric normal,
// a later one marks the normal changed.
void set_sample_normal(int kind, vec3 value);
void set_sample_direction(int kind, vec3 value);
void set_sample_distance(double t);
// A new sample for a ray's hit in c, as clear_sample and the setters
// above would make it: its point in world and primitive coordinates, its
// first normal in primitive coordinates, the direction in world
// coordinates and the distance.
void start_hit_sample(shade_context &c, vec3 world_point, vec3 primitive_point,
                      vec3 primitive_normal, vec3 direction, double t);
// start_hit_sample, then get_sample_normal (c, world_coords) with what it
// leaves in the sample: the faced world normal of a hit whose frames c
// holds, carried out without the chain's choices.
vec3 start_lit_hit_sample(shade_context &c, vec3 world_point, vec3 primitive_point,
                          vec3 primitive_normal, vec3 direction, double t);
// A new sample for a drawn point in c, as clear_sample and the setters
// above would make it: its location, first normal and direction in world
// coordinates, its parametric coordinates, its distance, and its tangents
// in primitive coordinates (primitive_tangents) or in shader coordinates.
void start_drawn_sample(shade_context &c, vec3 location, vec3 normal, vec3 direction,
                        vec3 parametric, double distance, vec3 u, vec3 v,
                        bool primitive_tangents);

vec3 get_sample_location(shade_context &c, int kind);
vec3 get_sample_normal(shade_context &c, int kind);
vec3 get_sample_direction(shade_context &c, int kind);
float get_sample_distance(const shade_context &c);
vec3 get_sample_location(int kind);
vec3 get_sample_geometric_normal(int kind);  // kept without a caller: nothing calls it yet
vec3 get_sample_normal(int kind);
vec3 get_sample_direction(int kind);
// What get_sample_normal (world_coords) gives for a sample whose first
// normal and whose direction were set in world coordinates: the normal
// normalised and, when face-forward is 1, turned against the direction.
vec3 faced_world_normal(vec3 normal, vec3 direction);
vec3 faced_world_normal(const shade_context &c, vec3 normal, vec3 direction);
// 0 until the sample's distance is set.
float get_sample_distance();

// How a point of a primitive's unit shape maps to its parametric
// coordinates; registered by the layer that owns texture coordinates.
// Until then parametric coordinates are not reachable.
using parametric_coords_hook = vec3 (*)(const ray_object_inst *inst, const hit_records &records,
                                        vec3 point);
void set_parametric_coords_hook(parametric_coords_hook hook);
