// Shader calls for the points the z-buffer renderer draws.
//
// Each call fills a shade request in world coordinates from the work
// arrays and asks for the colour of the item being drawn with the
// current attributes and the render hit. Per face the colour lands in the
// face data, per vertex in the vertex data's two colour slots (first: the
// normal turned to the viewer, or reversed at silhouette points; second:
// the vertex's own normal at silhouette points), or in the point data
// when a second shader colours the points.
#pragma once

#include "base/vectors.h"
#include "scene/b_rep.h"

// Whether the normal is turned to face the viewer before shading.
void set_shading_face_forward(int on);
int get_shading_face_forward();

void shade_faces(surface *s);
void shade_vertices(surface *s);
// Only when the current attributes define a second shader.
void shade_surface_vertices(surface *s);
void shade_vertex(const vertex *v);
// The colour at one pixel; tangents in object coordinates.
vec3 shade_pixel(vec3 location, vec3 normal, vec3 direction, vec3 parametric, vec3 tangent_u,
                 vec3 tangent_v, float distance);
vec3 shade_line_pixel(vec3 location, vec3 normal, vec3 direction, vec3 parametric,
                      vec3 tangent_u, vec3 tangent_v, float distance);

// Run start: normals turned to the viewer.
void reset_shade_calls();
