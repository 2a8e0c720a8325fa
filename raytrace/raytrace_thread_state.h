// The ray tracer's per-thread record.
#pragma once

#include "scene/geometry/coord_axes.h"
#include "scene/attributes.h"
#include "scene/ray_objects.h"
#include "scene/stacks.h"

// The kinds of ray counted (raytrace/ray_counts.h).
enum class counted_ray : int { camera, shadow, other };
constexpr int counted_ray_kinds = 3;

struct face_test;       // face_voxels.cpp
struct metaball_pools;  // torus_blob.cpp
struct count_block;     // ray_counts.cpp
// The main thread's metaball hit pools (torus_blob.cpp).
extern metaball_pools main_metaball_pools;

// What the walks and the resolutions made for their last hit were made
// for: the hit, in the database generation named. Hits in a row on the
// same instance through the same path (most neighbouring pixels) need
// nothing made again: within a generation instances keep their frames
// and attributes.
struct walk_resolution {
  bool made;
  unsigned generation;
  ray_hit hit;
};

// The members of a declaration that a ray may meet outside the
// declaration's box, in member order, kept per declaration for the
// database generation they were listed in (walk_voxels.cpp).
constexpr int beyond_box_list_size = 8;
constexpr int beyond_box_list_count = 64;
struct beyond_box_list {
  const ray_object_decl *decl;
  unsigned generation;
  const ray_object_inst *first;
  const ray_object_inst *last;
  int member_count;
  int count;  // -1: more than the list holds
  ray_object_inst *members[beyond_box_list_size];
};

// What a thread that traces rays rewrites as it traces them: the walks'
// frames, path, ray numbers and lists, the resolutions of the last hit,
// where the face tests and the metaball hits are kept, and
// the ray counts' current kind and block. Defined in walk_voxels.cpp.
// The main thread's is made by init_walk_voxels (at run start) and by the
// makings of the face and metaball records; a worker's by the
// thread-state list's make as the worker starts (begin_walker_thread),
// which points the tests' rows and pools at the worker's own storage
// (kept apart: it has destructors). Nothing is reset as a worker ends:
// its next make remakes the walks' part, and the ray counts' kind is set
// before each ray counted and their block kept for the thread's life.
struct raytrace_thread_state {
  // Set while a query asks only whether anything lies below its limit:
  // the walk ends at the first hit found, which need not be the nearest.
  // First: the walks' loops read it after each member tested.
  bool first_hit_ends_walk;
  coord_stack object_frames[1];
  coord_stack normal_frames[1];
  // The attributes of the last resolved hit.
  attributes resolved_attributes;
  walk_resolution attributes_resolution;
  // The shader level of the frames' resolution.
  int resolved_shader_level;
  walk_resolution frames_resolution;
  // The shader frames of the frames' resolution.
  coord_axes resolved_shader_frame, resolved_shader_normal_frame;
  // The kind-0 instances the walk has entered, outermost first: the path
  // of whatever it meets now. A hit found copies them; nothing else does.
  ray_hit walk_path;
  // The last test of each face node, by serial: the main thread's rows or
  // a worker's own.
  face_test *face_test_rows;
  // The last walk ray number; 0 is no ray's.
  unsigned walk_ray_count;
  // The metaball hit pools: main_metaball_pools or a worker's own.
  metaball_pools *pools;
  // The kind of the ray traced now, and the block counted into (null
  // until the thread's first count).
  counted_ray current_counted_ray;
  count_block *own_block;
  beyond_box_list beyond_box_lists[beyond_box_list_count];
};
extern thread_local constinit raytrace_thread_state raytrace_thread;
