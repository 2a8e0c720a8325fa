// The tessellated surfaces of the primitive kinds, in the coordinates of
// each kind's unit shape.
//
// Full shapes whose geometry depends only on the grid resolution (sphere,
// cylinder, paraboloid, plane, disk) and the fixed unit shapes (triangle,
// parallelogram, block) are built once and shared as self_similar
// surfaces. Shapes with partial sweeps or kind parameters get a
// topo_similar surface with a geometry of their own on a cached template;
// polygons other than lone triangles and quads, meshes, volumes, blobs,
// points and lines are dissimilar. Surfaces that are not cached belong to
// the caller, who releases them.
//
// A sweep is full when it is exactly 0..360 (a sphere's latitude band
// when it is exactly -90..90), as the values are passed.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/geometry/polygons.h"

struct metaball;
struct volume;

// Run start: the grid (made once for the run) and the nine cache slots
// emptied. Calling it again keeps the grid.
void reset_prim_b_reps();
// Before a change of resolution, once nothing holds the surfaces: frees
// the templates and the resolution-dependent cached surfaces.
void free_cached_b_reps();

surface *sphere_b_rep(double u_start, double u_end, double v_start, double v_end);
surface *cylinder_b_rep(double u_start, double u_end);
surface *cone_b_rep(double ratio, double u_start, double u_end);
surface *paraboloid_b_rep(double u_start, double u_end);
surface *hyperboloid1_b_rep(double ratio, double u_start, double u_end);
surface *hyperboloid2_b_rep(double shape, double u_start, double u_end);
surface *plane_b_rep();
surface *disk_b_rep(double u_start, double u_end);
surface *ring_b_rep(double ratio, double u_start, double u_end);
surface *torus_b_rep(double tube_radius, double u_start, double u_end, double v_start,
                     double v_end);
surface *triangle_b_rep();
surface *parallelogram_b_rep();
surface *block_b_rep();
// The unit shape that stands for an item drawn as its bounds: the unit
// square for planar bounds, the unit box for the others, none (null) for
// infinite ones.
surface *bounding_shape_b_rep(int bounding_kind);
surface *shaded_triangle_b_rep(const vec3 normals[3]);
surface *polygon_b_rep(const polygon *outline);
surface *shaded_polygon_b_rep(const shaded_polygon *outline);
// Edges are pseudo for a smooth mesh (its borders then made real) and
// real for a flat one.
surface *mesh_b_rep(const mesh *m, bool smooth, bool checking);
surface *points_b_rep(const points *p);
// The volume's isosurface as a mesh surface, smooth by the volume's flag.
surface *volume_b_rep(const volume *v);
// One smooth mesh surface per metaball, sampled over the ball's box at 2n
// samples an axis and put into the blob's unit frame; chained through
// next, the last metaball's first. The centres are relative to the blob's
// box centre and the scales are its half sizes.
surface *blob_b_rep(const metaball *metaballs, double threshold, vec3 axis_scales);
surface *lines_b_rep(const lines *l);
