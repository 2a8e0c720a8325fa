// Triangulation of the polygons of the z pipeline.
//
// Works on the x and y of the vertices as they stand: z_merge_holes joins
// the hole list into the head of the polygon list before clipping (camera
// or pixel x and y), z_triangulate_polygons cuts the clipped and projected
// polygons into triangles for the gouraud and phong scan converters, whose
// interpolation is exact only on triangles. Both run the plane-loop
// triangulation that the faces of surfaces use.
#pragma once

#include "base/vectors.h"
#include "zrender/z_pipeline.h"

// The turning direction of the loop into its orientation flag, and each
// vertex's convex flag and unit edge direction to the next vertex.
void z_polygon_orientation(z_polygon *p);  // kept without a caller: nothing calls it yet
// Reverses the vertex order and flips the orientation flag.
void z_reverse_polygon(z_polygon *p);  // kept without a caller: nothing calls it yet

// Bridges every hole of the hole list into the head of the polygon list,
// which grows by each hole's count + 2 (the two ends of the bridge stand
// twice). A hole that no outline vertex sees, even after the others are
// joined, is left out and freed, as is every hole when the list has no
// outline of three vertices. The hole list ends empty.
void z_merge_holes();

// Cuts every polygon of the polygon list with more than three vertices
// into triangles, which follow it in the list.
void z_triangulate_polygons();
void triangulate_z_polygon(z_polygon *p);
// The quad a, b, c, d becomes (a, b, c) with (c, d, a) inserted after it;
// one concave at b or d becomes (b, c, d) with (d, a, b) after it.
void split_quad(z_polygon *p);
// p keeps the last three vertices; the triangles cut follow it, in p's
// colour kind.
void ear_clip_polygon(z_polygon *p);

vec2 z_vertex_xy(const z_vertex *v);
