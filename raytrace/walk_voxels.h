// The nearest-hit walks: what a ray meets first in the scene, below a
// limit, and through which chain of object instances.
//
// A walk starts at the top-level instance and goes down through kind-0
// instances of declarations, each walked through its object octree or,
// without one, member by member, to the primitives. Each instance keeps
// the last ray tested against it, so a repeated ray costs one comparison;
// the cache is stale once the database is built again. A hit is then
// turned into what shading needs: the instance with the attributes of its
// whole path merged, and the frames from the world to the primitive.
#pragma once

#include "base/vectors.h"
#include "scene/coord_axes.h"
#include "scene/ray_objects.h"
#include "scene/stacks.h"

struct voxel;

// The resolved hit instance and the two frame stacks of the last
// resolved hit.
extern ray_object_inst *resolved_hit_inst;
// The hit the current secondary ray leaves.
extern ray_hit ray_origin_hit;
// 1 while a ray leaving a surface is traced.
extern unsigned char same_origin_rule;

// Run start.
void init_walk_voxels();

// The nearest hit over the scene; infinity (the hit untouched) when none.
float ray_first_hit(ray_hit &hit, ray r);
// The nearest hit closer than limit of a ray that leaves the surface of
// from; infinity when nothing is closer.
float ray_hit_before(ray_hit &hit, const ray_hit &from, ray r, double limit);

// The instance named by hit.inst, with the ray in the space it lives in;
// a distance of limit or more means nothing was found below limit.
float ray_hit_inst(ray_hit &hit, const ray &r, double limit);
float ray_hit_primitive(ray_hit &hit, const ray &r);
float ray_hit_decl_inst(ray_hit &hit, const ray &r, double limit);
// Leaves from start along the ray (declaration space) testing each
// leaf's members with copies of the template.
float walk_object_voxels(voxel *start, ray_hit &out, const ray &r, const ray_hit &path,
                         double limit);
// Every member of the kind-0 instance path.inst's declaration, in order.
float walk_decl_members(ray_hit &out, const ray_hit &path, ray r, double limit);

bool same_inst_path(const ray_hit &a, const ray_hit &b);
bool same_hit_object(const ray_hit &a, const ray_hit &b);

// resolved_hit_inst = the hit instance with the attributes of its path
// merged, innermost first.
void resolve_hit_object(ray_object_inst *&inst, const ray_hit &hit);
// The object and normal frame stacks from the world to the primitive,
// and the level and frames of the innermost instance with a shader.
void resolve_hit_frames(coord_stack *&objects, coord_stack *&normals, const ray_hit &hit,
                        int &shader_level, coord_axes &shader_frame,
                        coord_axes &shader_normal_frame);

// The secondary ray hook's walk: from the given hit, below limit.
bool secondary_ray_hit(const ray_hit &from, ray r, float limit, ray_hit &hit, float &t);
