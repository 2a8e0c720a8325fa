// Boundary representations of tessellated shapes.
//
// A B-rep is split in two. A topology holds the connectivity (points,
// vertices, edges, faces and their boundary cycles) and no coordinates,
// so one topology can serve every shape of a kind at one resolution. A
// geometry holds one shape's coordinates: one point geometry per point,
// one vertex geometry per vertex and one face geometry per face, the n-th
// record of each list belonging to the element with id n. A surface joins
// a topology and a geometry and says which of the two it owns.
//
// The geometry references in points, vertices and faces are not owned:
// whoever reads them first binds them to the lists of the geometry in
// hand, since a shared topology serves many geometries.
//
// Records come from per-kind free lists; the small element kinds are
// taken from blocks of 512. The B-rep builder fills them.
#pragma once

#include "base/vectors.h"

#include <vector>

// What a surface owns: a self_similar surface is a shared unit shape that
// owns nothing and is never counted or released; a topo_similar one owns
// its geometry over a shared topology; a dissimilar one owns both.
enum similarity : int { self_similar, topo_similar, dissimilar };
// Whether the surface bounds a solid.
enum class closure : int { open, closed };
// Whether normals are interpolated across faces.
enum smoothness : int { flat, smooth };
enum perimeter_kind : int { perimeter, non_perimeter };
// A border or crease; an inner edge on a feature line of the shape; any
// other inner tessellation edge; the second record of an edge where a
// closed grid meets itself.
enum edge_kind : int { real_edge, pseudo_edge, fake_edge, duplicate_edge };

extern const char *const similarity_names[3];
extern const char *const closure_names[2];
extern const char *const smoothness_names[2];
extern const char *const perimeter_kind_names[2];
extern const char *const edge_kind_names[4];

struct edge;
struct face;
struct cycle;

struct point_geometry {
  float x, y, z;
  point_geometry *next;
};

struct vertex_geometry {
  vec3 normal;
  int normal_agrees = 1;  // positive dot with every face normal at its point
  vec3 parametric;        // u, v and 1
  vec3 u_tangent;
  vec3 v_tangent;
  vertex_geometry *next;
};

struct face_geometry {
  vec3 normal;
  face_geometry *next;
};

// A point knows the last edge added at it (edges_at_points lists them
// all); a duplicate edge counts as the edge it duplicates.
struct point {
  point_geometry *geometry;  // bound by the reader
  struct edge *newest_edge;  // none: no edge yet
  unsigned char has_real_edge;
  unsigned char has_pseudo_edge;
  int id;
  point *next;
};

// Several vertices may stand on one point: each side of a seam or crease
// has its own normal and parametric coordinates.
struct vertex {
  vertex_geometry *geometry;  // bound by the reader
  struct point *point;
  int id;
  vertex *next;
};

// The kind and the id side by side, so that neither pads the record. An
// edge knows the last two faces whose cycles used it (faces_at_edges
// lists them all); the uses of a duplicate edge count on the edge it
// duplicates.
struct edge {
  vertex *first_vertex;
  vertex *second_vertex;
  enum edge_kind edge_kind;
  int id;
  edge *duplicated;          // the edge a duplicate_edge stands for
  struct face *newest_face;  // none: no use yet
  struct face *second_face;  // the use before it; none: fewer than two
  edge *next;
};

// The edge whose adjacency an edge's own counts on: the one a duplicate
// edge duplicates, or the edge itself.
template <class any_edge>  // edge or const edge
any_edge *listing_edge(any_edge *e) {
  return e->edge_kind == duplicate_edge && e->duplicated ? e->duplicated : e;
}

// One use of an edge by a cycle, which lists its directed edges in
// boundary order; the cycle is known from where the walk began, so the
// record does not name it (a mesh has three for every triangle).
struct directed_edge {
  unsigned char orientation;  // 1: first vertex to second; 0: reversed
  struct edge *edge;          // a duplicate keeps its own record here
  directed_edge *next;
};

struct cycle {
  directed_edge *directed_edges;  // in boundary order
  struct face *face;
  cycle *next;  // the face's further cycles: its holes
};

struct face {
  cycle *cycles;            // the first is the outer boundary
  face_geometry *geometry;  // bound by the reader
  int id;
  face *next;
};

// Lists with heads and tails; ids are 0-based positions in their list.
struct topology {
  point *points;
  vertex *vertices;
  struct edge *edges;
  struct face *faces;
  point *points_tail;
  vertex *vertices_tail;
  struct edge *edges_tail;
  struct face *faces_tail;
  int next_point_id;
  int next_vertex_id;
  int next_edge_id;
  int next_face_id;
  int has_interior_points;  // some vertex's point lies on no real or pseudo edge
  topology *next;
};

struct geometry {
  point_geometry *point_geometries;
  point_geometry *point_geometries_tail;
  vertex_geometry *vertex_geometries;
  vertex_geometry *vertex_geometries_tail;
  face_geometry *face_geometries;
  face_geometry *face_geometries_tail;
  unsigned char face_normals_valid;
  unsigned char vertex_normals_valid;
  unsigned char tangents_valid;
  geometry *next;
};

struct surface {
  enum similarity similarity;
  enum closure closure;
  enum smoothness smoothness;
  struct topology *topology;
  struct geometry *geometry;
  int reference_count = 1;
  surface *next;  // the other surfaces of one primitive
};

// Run start: every free list emptied and every block forgotten; records
// handed out before are forgotten, not freed.
void init_b_rep();

// A surface with reference count 1 and no topology, geometry or next.
surface *new_surface(enum similarity similarity, enum closure closure, enum smoothness smoothness);
// One more reference, except to a self_similar surface; returns it.
surface *add_surface_reference(surface *s);
// Drops the holder's reference. A self_similar surface, or one still
// referenced elsewhere, leaves the reference set; at the last release the
// surface frees what it owns and the reference is cleared.
void release_surface(surface *&s);

topology *new_topology();
geometry *new_geometry();
point_geometry *new_point_geometry();
vertex_geometry *new_vertex_geometry();
face_geometry *new_face_geometry();
point *new_point();
vertex *new_vertex();
edge *new_edge();
directed_edge *new_directed_edge();
cycle *new_cycle();
face *new_face();

// The edges at every point of a topology, newest first, a duplicate edge
// listed as the edge it duplicates: those at the point with id n are
// edges[starts[n]] up to edges[starts[n + 1]]. Made when asked for, from
// the topology's edges, and held by the caller.
struct point_edge_table {
  std::vector<int> starts;
  std::vector<const struct edge *> edges;
};
point_edge_table edges_at_points(const topology *t);
// The faces whose cycles use each edge, newest first, the uses of a
// duplicate edge listed on the edge it duplicates: those of the edge with
// id n are faces[starts[n]] up to faces[starts[n + 1]]. Made from the
// faces' cycles when asked for, and held by the caller.
struct edge_face_table {
  std::vector<int> starts;
  std::vector<const struct face *> faces;
};
edge_face_table faces_at_edges(const topology *t);

// Each returns everything the record owns to the free lists and clears
// the reference; an empty reference is left alone.
void free_geometry(geometry *&g);
void free_topology(topology *&t);

// Console counts of the lists; "nil topology\n" and so on for none.
void print_topology(const topology *t);
void print_geometry(const geometry *g);
void print_surface(const surface *s);  // kept without a caller: a debugging aid

// The value's name, without a newline; a value without a name is a case
// not handled.
void print_edge_kind(int kind);  // kept without a caller: a debugging aid
void print_similarity(int value);  // kept without a caller: a debugging aid
void print_perimeter_kind(int kind);  // kept without a caller: a debugging aid
void print_closure(int value);  // kept without a caller: a debugging aid
void print_smoothness(int value);  // kept without a caller: a debugging aid
