// What the line passes of point plot and wireframe pictures share.
//
// A line pass draws one surface straight onto the display: its points or
// edges, taken from the work arrays in camera coordinates, clipped when
// the item may cross the view's border, else from their pixels.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/xform_b_rep.h"

// Which points a pass needs in camera coordinates.
enum class pass_points : int { all, outline_points, silhouette_points };

// Binds the surface's point geometries, loads the point data and sets the
// display colour.
void begin_line_pass(surface *s, vec3 color);
// Further loads the edge and face data (computing face normals not yet
// valid) and marks the faces turned towards the eye through t (object
// to camera coordinates), the silhouette edges and their points.
void mark_surface_silhouette(surface *s, trans t);

// A point on a real or pseudo edge or on the silhouette; one on a real
// edge or on the silhouette.
bool is_outline_point(const point *p);
bool is_silhouette_point(const point *p);
// The chosen points (every point when the topology has no interior
// points) carried by t, or projected to their pixels.
void transform_pass_points(const topology *t, trans to_camera, pass_points choice);
void project_pass_points(const topology *t, pass_points choice);
// The same to float pixels and depth, for the z passes.
void project_pass_points_depth(const topology *t, pass_points choice);
// The chosen points' present positions become their saved locations.
void save_pass_point_locations(const topology *t, pass_points choice);
bool is_pass_point(const topology *t, const point *p, pass_points choice);

// Which edges an outline or silhouette pass draws (line or z-buffered).
// Both draw a surface's form edges: its real edges and the edges on its
// silhouette; the outline pass first draws its pseudo edges off the
// silhouette, in half the edge colour, underneath.
struct edge_filter {
  pass_points points;  // the points the pass needs: outline or silhouette
  bool half_edges;     // the pseudo edges off the silhouette drawn first
};
extern const edge_filter outline_edges;
extern const edge_filter silhouette_edges;
// Not a duplicate edge, and a real edge or one on the silhouette.
inline bool is_form_edge(const edge *e) {
  if (e->edge_kind == duplicate_edge) return false;
  return e->edge_kind == real_edge || edge_data_of(e).silhouette;
}
// A pseudo edge off the silhouette.
inline bool is_half_edge(const edge *e) {
  return e->edge_kind == pseudo_edge && !edge_data_of(e).silhouette;
}

// One edge between its end points: clipped in camera coordinates, else
// between their pixels.
void show_edge(const edge *e, bool clip);
// Every point of the topology: clipped with show_point, else plotted at
// its pixel (projected here).
void show_surface_points(const topology *t, bool clip);
