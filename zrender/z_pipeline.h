// The polygon pipeline: what the renderers hand to clipping, projection
// and scan conversion.
//
// A renderer describes its output as polygons, polylines and point sets of
// z_vertex records in camera coordinates, in four lists of z_polygon
// records: polygons to fill, polylines, one point set, and hole loops that
// wait to be merged into the head of the polygon list. New vertices go to
// the current polygon and take the current vertex values. Clipping and
// projection rewrite the lists in place; the scan converters consume and
// free them. Records are recycled through two free lists.
#pragma once

#include "base/vectors.h"

#include <cstdint>

struct z_vertex {
  float x, y, z;  // camera space; pixel x, pixel y and depth once projected
  vec3 color;     // per-vertex vector of colour kind 2 (e.g. the normal)
  vec3 location;  // world location
  vec3 parametric;
  vec3 surface_vector1, surface_vector2;
  std::uint8_t convex;    // triangulator work fields
  float edge_dx, edge_dy;
  z_vertex *next;
};

// Closed implicitly from last to first; a polyline is open.
struct z_polygon {
  std::uint8_t orientation;  // 1 when its left turns outweigh the right ones
  int color_kind;            // z_color_kind
  int count;
  z_vertex *first, *last;
  z_polygon *next;
};

// 0 one colour for the whole list (its head's first vertex), 1 clamped
// colours per vertex, 2 exact per-vertex values (all five vectors
// interpolated).
enum z_color_kind : int { one_color, vertex_colors, exact_values };

extern z_polygon *z_polygon_list;
extern z_polygon *z_line_list;
extern z_polygon *z_point_list;
extern z_polygon *z_hole_list;
extern z_polygon *current_z_polygon;

// Run start: empty lists, default vertex values, free lists forgotten.
void init_z_pipeline();

z_polygon *new_z_polygon(int color_kind);
z_vertex *new_z_vertex();  // kept without a caller: nothing calls it yet

// Each makes a new polygon of colour kind 0 the head of its list (the
// head is replaced, not chained) and the current polygon.
z_polygon *begin_z_polygon();
z_polygon *begin_z_points();
z_polygon *begin_z_lines();
// A new hole loop on the front of the hole list, the current polygon.
z_polygon *begin_z_hole();

// The colour new vertices take: module state of z_pipeline.cpp, here so
// that set_z_color inlines into the renderers' per-vertex loops.
extern vec3 z_vertex_color;
inline float z_clamp_unit(float c) { return c < 0 ? 0 : c > 1 ? 1 : c; }

// Current vertex values, kept until changed.
inline void set_z_color(float r, float g, float b) {  // clamped to 0..1
  z_vertex_color = vec3{z_clamp_unit(r), z_clamp_unit(g), z_clamp_unit(b)};
  if (z_polygon_list && z_polygon_list->first) z_polygon_list->color_kind = vertex_colors;
}
void set_z_color_exact(vec3 v);
// The colour new vertices take.
vec3 get_z_color();
void set_z_parametric(vec3 v);
void set_z_location(vec3 v);
void set_z_surface_vectors(vec3 u, vec3 v);

// Appends a vertex with the current values to the current polygon.
void add_z_vertex(float x, float y, float z);
// Links the vertex record itself at the end of the polygon and counts it.
void append_z_vertex(z_polygon *p, z_vertex *v);
// Appends a copy of every field of values but its link.
void add_z_vertex_full(z_polygon *polygon, const z_vertex &values);
z_vertex *copy_z_vertex(const z_vertex *v);

// A polygon of p's colour kind holding copies of p's vertices; its count
// stays 0 until a clipper rebuilds it.
z_polygon *copy_z_polygon(const z_polygon *p);
// Exchanges everything but the list links.
void swap_z_polygons(z_polygon *a, z_polygon *b);
// Frees the polygon the holder points to with its vertices and empties
// the holder; the polygon's next is not followed.
void free_z_polygon(z_polygon *&holder);
// Frees the whole chain from the holder.
void free_z_polygons(z_polygon *&holder);
void free_z_vertex(z_vertex *&holder);

// A pixel coordinate truncated from a vertex coordinate, held within int
// range (not a number gives 0).
int z_pixel_of(float v);

// Outlines every polygon of the chain that has vertices in the colour of
// its first vertex, without a z buffer (pixel x and y truncated).
void draw_z_polygons(const z_polygon *chain);  // kept without a caller: nothing calls it yet

void print_z_polygon(const z_polygon *p);  // kept without a caller: a debugging aid
