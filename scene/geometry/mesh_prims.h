// Topologies of the primitive kinds.
//
// The curved kinds are quad meshes over the tessellation grid, made from
// seventeen templates. A template's topology depends only on the template
// and the grid resolution, so each is built once per resolution, cached
// and shared by every surface of its kind. The triangle, parallelogram and
// block topologies do not depend on the resolution and live for the run.
// Polygons, points and lines get a topology of their own each.
//
// A template with C = 2n columns and R rows has nodes (c, r), c = 0 .. C,
// r = 0 .. R, made in this order, so ids follow it: points and then
// vertices row by row and, in a row, column by column; u edges row by row
// ((c, r) to (c + 1, r)); v edges column by column ((c, r) to (c, r + 1));
// faces row by row, face r C + c. A node shares the point of another on a
// pole row (one point for the row), on a seam ((C, r) with (0, r)) and on
// a closing row ((c, R) with (c, 0)); whoever fills a template's geometry
// emits a record for exactly the nodes quad_node_has_point and
// quad_node_has_vertex name.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/geometry/polygons.h"

enum class quad_template : int {
  sphere,
  sphere_sweep,
  cylinder,
  cylinder_sweep,
  paraboloid,
  paraboloid_sweep,
  hyperboloid,
  hyperboloid_sweep,
  plane,
  disk,
  disk_sweep,
  ring,
  ring_sweep,
  torus,
  torus_u_sweep,
  torus_v_sweep,
  torus_uv_sweep,
};
constexpr int quad_template_count = 17;
extern const char *const quad_template_names[quad_template_count];

// Run start: every cache slot emptied (the records were forgotten with the
// B-rep pools).
void reset_topologies();

// The template's topology at the current resolution, built on first use.
topology *quad_template_topology(quad_template t);
int quad_template_columns(quad_template t);
int quad_template_rows(quad_template t);
// Whether node (c, r) of the template has a point (vertex) of its own.
bool quad_node_has_point(quad_template t, int c, int r);
bool quad_node_has_vertex(quad_template t, int c, int r);

topology *make_sphere_topology();  // kept without a caller: nothing calls it yet
topology *make_sphere_sweep_topology();  // kept without a caller: nothing calls it yet
topology *make_cylinder_topology();  // kept without a caller: nothing calls it yet
topology *make_cylinder_sweep_topology();  // kept without a caller: nothing calls it yet
topology *make_hyperboloid_topology();  // kept without a caller: nothing calls it yet
topology *make_torus_topology();  // kept without a caller: nothing calls it yet

// Cached for the run.
topology *make_triangle_topology();
topology *make_parallelogram_topology();
topology *make_block_topology();

// A new topology of one face: the first loop its outer cycle, each
// further loop a hole; real edges around every loop.
topology *make_polygon_topology(const polygon *outline);
topology *make_shaded_polygon_topology(const shaded_polygon *outline);
// count points with a vertex each; no edges.
topology *make_point_topology(int count);
// count points and vertices joined by real edges in an open chain.
topology *make_line_topology(int count);

// Frees the seventeen templates; the fixed topologies stay.
void free_topologies();
