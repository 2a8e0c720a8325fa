// Tessellation grids: the resolution of the curved primitive kinds and the
// sampling of their unit shapes on a regular parameter grid.
//
// At resolution n every curved kind is drawn with 2n steps around its
// axis. A filler writes, for each node (column c, row r) of the grid, the
// position on the unit shape, its normal, its parametric coordinates
// (u, v, 1) and its two tangents; normals and tangents are not normalised.
#pragma once

#include "base/vectors.h"

constexpr int max_grid_resolution = 32;
// Nodes along one side of the largest grid: columns and rows 0 .. 2n.
constexpr int grid_side = 2 * max_grid_resolution + 1;

struct grid {
  int u_count;  // columns are 0 .. u_count
  int v_count;  // rows are 0 .. v_count
  unsigned char closed_in_u;
  unsigned char closed_in_v;
  vec3 *points;       // grid_side * grid_side each, node (c, r) at grid_node(c, r)
  vec3 *normals;
  vec3 *parametrics;  // (u, v, 1)
  vec3 *u_tangents;
  vec3 *v_tangents;
};

inline int grid_node(int column, int row) { return column * grid_side + row; }

// Run start: resolution 1, angle tables not built.
void init_grid_resolution();
// Clamps n to 1..32; the tables follow when it changes.
void set_grid_resolution(int n);
// Called when the resolution is about to change, before the new one takes
// effect: what the ray tracer keeps of surfaces made at the old one (which
// the previews then free with the cached unit surfaces) lies above the
// scene model and registers its release here. None: nothing is called.
void set_grid_resolution_change_hook(void (*before_change)());
int grid_resolution();
// Rebuilds the angle tables when the resolution differs from theirs.
void build_angle_tables();

grid *new_grid();
void free_grid(grid *&g);  // kept without a caller: nothing calls it yet

// Sweep angles are in degrees. A sweep whose end is below its start runs
// on through 360; it is full only when it is exactly 0..360.
void fill_sphere_grid(grid *g, double u_start, double u_end, double v_start, double v_end);
void fill_cylinder_grid(grid *g, double u_start, double u_end);
void fill_paraboloid_grid(grid *g, double u_start, double u_end);
void fill_disk_grid(grid *g, double u_start, double u_end);
void fill_cone_grid(grid *g, double ratio, double u_start, double u_end);
void fill_hyperboloid1_grid(grid *g, double ratio, double u_start, double u_end);
void fill_ring_grid(grid *g, double ratio, double u_start, double u_end);
void fill_hyperboloid2_grid(grid *g, double shape, double u_start, double u_end);
void fill_torus_grid(grid *g, double tube_radius, double u_start, double u_end, double v_start,
                     double v_end);
void fill_plane_grid(grid *g);
