// Marching-cubes tables.
//
// For each of the 256 ways the eight corners of a lattice cell can lie
// inside or outside an isosurface, the polygons that separate them, each a
// cycle of cube edge numbers. The table is not typed in: make_cube_cases
// generates it once per run by walking across the cube's faces from each
// crossed edge. Corners, edges and faces are numbered from 1.
#pragma once

// The fixed cube topology. Corner c sits at cube_corner_offsets[c] (its
// 0/1 offsets along x, y and z from the cell's first corner).
constexpr int cube_corner_count = 8;
constexpr int cube_edge_count = 12;
constexpr int cube_face_count = 6;
constexpr int cube_case_count = 256;

struct cube_edge {
  int corners[2];  // first and second corner
  int faces[2];    // first and second face; the order steers the walk
};

struct cube_face {
  int edges[4];  // the edge cycle
  int corners[4];
};

extern const int cube_corner_offsets[cube_corner_count + 1][3];
extern const cube_edge cube_edges[cube_edge_count + 1];
extern const cube_face cube_faces[cube_face_count + 1];

// One polygon of a case: its cube edges in walking order.
struct voxel_vertex {
  int edge;  // 1..12
  voxel_vertex *next;
};

struct voxel_polygon {
  voxel_vertex *first;
  voxel_vertex *last;
  voxel_polygon *next;
};

// The polygons of each case, newest first; empty for cases 0 and 255.
// Filled by make_cube_cases.
extern voxel_polygon *cube_case_table[cube_case_count];

// Run start: the table and its records are forgotten; the next
// make_cube_cases builds them again.
void reset_cubes();

// Sum of 2^(i-1) over the corners i whose flag is set; flags[0] belongs to
// corner 1.
int cube_case_index(const unsigned char flags[cube_corner_count]);

// Fills cube_case_table unless it is built already this run.
void make_cube_cases();

// The polygon list of one case (flags[0] for corner 1), newest first.
voxel_polygon *cube_case_polygons(const unsigned char flags[cube_corner_count]);
