// Shader calls for the points the z-buffer renderer draws.
//
// Each call loads the shaded-point sample with the point's world
// location, normal, direction and distance from the eye, its parametric
// coordinates and tangents, names the frames of the item being drawn,
// and asks the shading for the colour of the item with the current
// attributes and the render hit. Under the built-in shading (attributes
// without a shader) the sample is not loaded: the shading takes the world
// location and the normal as the sample would give it straight from the
// call (call_builtin_shading). Per face the colour lands in the face
// data, per vertex in the vertex data's two colour slots (first: the
// normal turned to the viewer, or reversed at silhouette points; second:
// the vertex's own normal at silhouette points), or in the point data
// when a second shader colours the points.
//
// Whether the normal is turned to the viewer is the sample's face-forward
// flag of the thread's own context (set_face_forward); the vertex shading
// leaves it as the last vertex set it.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/b_rep.h"
#include "scene/ray_objects.h"

void shade_faces(surface *s);
// Every visible vertex; when to_world is given, each vertex normal is
// first carried from object to world coordinates by it (the others keep
// theirs untouched), else the normals are in world coordinates already.
void shade_vertices(surface *s, const trans *to_world);
// Only when the current attributes define a second shader.
void shade_surface_vertices(surface *s);
void shade_vertex(const vertex *v);
// The colour at one pixel; tangents in object coordinates.
vec3 shade_pixel(vec3 location, vec3 normal, vec3 direction, vec3 parametric, vec3 tangent_u,
                 vec3 tangent_v, float distance);
// The same on the hit given in place of the render hit.
vec3 shade_hit_pixel(const ray_hit &hit, vec3 location, vec3 normal, vec3 direction,
                     vec3 parametric, vec3 tangent_u, vec3 tangent_v, float distance);
vec3 shade_line_pixel(vec3 location, vec3 normal, vec3 direction, vec3 parametric,
                      vec3 tangent_u, vec3 tangent_v, float distance);
