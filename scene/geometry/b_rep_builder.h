// The B-rep builder: the one way topologies and geometries are filled.
//
// It keeps a current surface, geometry, topology, cycle and the last
// directed edge of that cycle, so a shape is emitted as a flat sequence
// of calls. A topology is built as: begin_topology; every point; every
// vertex; every edge; then each face as begin_face, its outer cycle's
// directed edges in boundary order, and begin_hole with the directed
// edges of each hole. Edges may also follow a begun face (duplicate edges
// are interleaved with the faces of some shapes), but every point an edge
// marks must be in place before the first face, which decides
// has_interior_points. A geometry is built as begin_geometry and one
// record per point, vertex and face, in id order.
//
// One topology or geometry is finished before the next is begun; what is
// built belongs to the caller.
#pragma once

#include "scene/geometry/b_rep.h"

// Run start: nothing current.
void reset_b_rep_builder();

// A new geometry (topology), made current.
geometry *begin_geometry();
topology *begin_topology();
// A new surface with a new geometry and topology, all made current.
// Kept without a caller: nothing calls it yet.
surface *begin_surface(enum similarity similarity, enum closure closure,
                       enum smoothness smoothness);

point_geometry *add_point_geometry(double x, double y, double z);
vertex_geometry *add_vertex_geometry(double nx, double ny, double nz, double u, double v, double w,
                                     double ux, double uy, double uz, double vx, double vy,
                                     double vz);
face_geometry *add_face_geometry(double nx, double ny, double nz);

// A point (vertex on a point) with the next id of the current topology.
point *add_point();
vertex *add_vertex(point *p);
// An edge from first to second, listed on both points (a duplicate_edge
// as the edge it duplicates). None, and nothing added, when the two are
// one vertex, either is none, they stand on one point or either stands on
// no point.
edge *add_edge(vertex *first, vertex *second, enum edge_kind kind, edge *duplicated);

// Starts a face with its outer cycle, made current. The first face of a
// topology marks its interior points.
face *begin_face();
// Starts a further cycle, a hole, of the current face.
cycle *begin_hole();
// Appends a use of the edge to the current cycle and records the face on
// the edge (on the edge it duplicates, for a duplicate). A none edge, as a
// collapsed side gives, is skipped.
void add_directed_edge(edge *e, unsigned char orientation);

// has_interior_points of the current topology: 1 when some vertex's point
// has neither a real nor a pseudo edge.
void mark_interior_points();

// Appends copies of every record of the source's list to the
// destination's, in order.
// Kept without a caller: nothing calls it yet.
void copy_point_geometries(const geometry *source, geometry *destination);
// Kept without a caller: nothing calls it yet.
void copy_vertex_geometries(const geometry *source, geometry *destination);
// Kept without a caller: nothing calls it yet.
void copy_face_geometries(const geometry *source, geometry *destination);
