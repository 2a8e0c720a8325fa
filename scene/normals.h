// The exact normal and the surface axes of a traced primitive at a point
// of its unit shape, in its primitive coordinates.
//
// Normals are neither normalised nor oriented: the callers normalise them
// and turn them against the ray or toward the eye.
#pragma once

#include "base/vectors.h"

struct hit_records;
struct ray_object_inst;

// By the instance's kind; the mesh-like kinds read the corner records and
// the face normal that their hit keeps in records. A kind without a
// surface is a case not handled.
vec3 normal_at_point(const ray_object_inst *inst, const hit_records &records, vec3 p);
// The two axes u and v of the surface at p with normal n.
void surface_axes_at_point(const ray_object_inst *inst, const hit_records &records, vec3 p, vec3 n,
                           vec3 &u, vec3 &v);
