// The nearest-hit walks: what a ray meets first in the scene, below a
// limit, and through which chain of object instances.
//
// A walk starts at the top-level instance and goes down through kind-0
// instances of declarations, each walked through its object octree or,
// without one, member by member, to the primitives. Each ray carried into
// a declaration's space is a walk ray with a number of its own; an
// instance's mailbox (scene_thread.ray_mailboxes, by the instance's serial: the
// instances themselves are only read) keeps the number of the last walk
// ray tested against it, so an instance that several leaves list is
// tested once per walk ray. Members are tested against the best distance
// so far, and only a strictly nearer hit is written out: of equal ones the
// first tested stays. A hit is then turned into what shading needs: the
// attributes of the instance merged with its whole path's, and the frames
// from the world to the primitive.
#pragma once

#include "base/vectors.h"
#include "scene/geometry/coord_axes.h"
#include "scene/ray_objects.h"
#include "scene/stacks.h"

// Where a walk's ray starts: the hit it leaves, whose primitive, reached
// through the hit's path, is tested as a ray leaving its surface, from
// the hit's face and B-rep point; none for a ray that leaves no surface.
struct ray_origin {
  const ray_hit *leaves;
};

// Run start: the running thread's walk state.
void init_walk_voxels();
// On a worker thread, before it traces a picture: walk state, instance
// caches and face and triangle tests of its own.
void begin_walker_thread();
// Registers the ray tracer's per-thread record (raytrace_thread) with the
// thread-state list: made by begin_walker_thread as a worker starts.
void register_raytrace_thread_state();

// The nearest hit over the scene; infinity (the hit untouched) when none.
float ray_first_hit(ray_hit &hit, ray r);
// The nearest hit closer than limit of a ray that leaves the surface of
// from; infinity (the hit untouched) when nothing is closer.
float ray_hit_before(ray_hit &hit, const ray_hit &from, ray r, double limit);

// Whether a ray that leaves the surface of from meets anything closer
// than limit: exactly when ray_hit_before finds a hit, but the walk ends
// at the first one found, nearest or not.
bool ray_blocked_before(const ray_hit &from, ray r, double limit);

// The instance named by hit.inst, reached through hit's path, with the
// ray (which leaves no surface) in the space it lives in: the distance of
// its nearest hit below limit, hit then naming what was hit, where and
// through which path; infinity (hit untouched) when nothing is below
// limit.
float ray_hit_inst(ray_hit &hit, const ray &r, double limit);

bool same_inst_path(const ray_hit &a, const ray_hit &b);
bool same_hit_object(const ray_hit &a, const ray_hit &b);

// The attributes the hit is shaded with: the hit instance's own merged
// with those of its path, innermost first. The record is the running
// thread's, made again by its next resolution of another hit.
const attributes &resolve_hit_object(const ray_hit &hit);
// The object and normal frame stacks from the world to the primitive,
// and the level and frames of the innermost instance with a shader. The
// stacks and the frames are the running thread's, made again by its next
// resolution of another hit. Both resolutions of the hit resolved last
// (the same instance through the same path, in the same database
// generation) are used again as they are.
void resolve_hit_frames(coord_stack *&objects, coord_stack *&normals, const ray_hit &hit,
                        int &shader_level, const coord_axes *&shader_frame,
                        const coord_axes *&shader_normal_frame);

// The secondary ray hook's walk: from the given hit, below limit; what
// ray_hit_before finds, but for a miss hit is left as the walk left it.
bool secondary_ray_hit(const ray_hit &from, ray r, float limit, ray_hit &hit, float &t);
