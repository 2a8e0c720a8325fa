// Per-object work arrays of a surface being drawn.
//
// One work record per point, vertex, edge and face of the surface's
// topology, at the element's id, in four arrays that are reused from
// surface to surface and only grow. Before any of them is read, the
// instance's geometry is bound to the shared topology: each point, vertex
// and face is pointed at its record of the geometry's lists.
#pragma once

#include "base/trans.h"
#include "scene/geometry/b_rep.h"

struct point_data {
  float x, y, z;                    // position
  float saved_x, saved_y, saved_z;  // a copy of the world position
  unsigned char silhouette;         // an end of a silhouette edge
  unsigned char projected;
  int screen_x, screen_y;
  float projected_x, projected_y, depth;
  float r, g, b;  // colour computed at the point
};

struct vertex_data {
  vec3 normal;
  vec3 surface_vector_1;  // u tangent
  vec3 surface_vector_2;  // v tangent
  vec3 shading_1;         // filled by the shading passes
  vec3 shading_2;
};

struct edge_data {
  unsigned char silhouette;
  vec3 color_1;
  vec3 color_2;
};

struct face_data {
  vec3 normal;
  vec3 color;
  unsigned char front_facing;
};

// Run start: all four arrays empty, capacities 0.
void reset_xform_b_rep();

// Each makes room for n records (the old records are lost when the array
// must grow) and sets the count to n.
void size_point_data(int n);
void size_vertex_data(int n);
void size_edge_data(int n);
void size_face_data(int n);

int point_data_count();  // kept without a caller: a test entry
int vertex_data_count();  // kept without a caller: a test entry
int edge_data_count();  // kept without a caller: a test entry
int face_data_count();  // kept without a caller: a test entry

// Make the geometry the surface's current one and point the n-th point
// (vertex, face) of its topology at the n-th record of the geometry's
// list. Elements beyond the end of the list are left with none.
void bind_point_geometries(surface *s, geometry *g);
void bind_vertex_geometries(surface *s, geometry *g);
void bind_face_geometries(surface *s, geometry *g);

// Each sizes its array to the topology's element count and copies the
// bound geometry in: positions with both flags 0; normals and tangents;
// silhouette flag 0 and black colours; face normals, front-facing.
void load_point_data(const topology *t);
void load_vertex_data(const topology *t);
// load_vertex_data for a renderer that reads no surface vectors: the
// normals only, the surface vectors left as they were.
void load_vertex_normals(const topology *t);
void load_edge_data(const topology *t);
void load_face_data(const topology *t);

// One of the four arrays: count records loaded, room for capacity. Only
// xform_b_rep.cpp sizes and clears them; they are here so that the
// accessors below inline into the renderers' loops.
template <class T>
struct work_array {
  T *records = nullptr;
  int count = 0;
  int capacity = 0;

  void size(int n);
  void clear();
};

extern work_array<point_data> point_records;
extern work_array<vertex_data> vertex_records;
extern work_array<edge_data> edge_records;
extern work_array<face_data> face_records;

// Stops the run: a renderer read an array it did not load (or loaded for
// a smaller surface).
[[noreturn]] void work_array_read_outside();

template <class T>
inline T &work_record_at(work_array<T> &array, int id) {
  if (id < 0 || id >= array.count) [[unlikely]]
    work_array_read_outside();
  return array.records[id];
}

// The work record of an element; an id beyond the loaded count stops the
// run.
inline point_data &point_data_of(const point *p) { return work_record_at(point_records, p->id); }
inline vertex_data &vertex_data_of(const vertex *v) { return work_record_at(vertex_records, v->id); }
inline edge_data &edge_data_of(const edge *e) { return work_record_at(edge_records, e->id); }
inline face_data &face_data_of(const face *f) { return work_record_at(face_records, f->id); }

// Positions, normals (renormalised) and surface vectors (not) through t;
// normals and surface vectors by its normal transformation.
void transform_point_data(trans t);
void transform_vertex_normals(trans t);
void transform_vertex_surface_vectors(trans t);
void transform_face_normals(trans t);  // kept without a caller: nothing calls it yet
// The same for the faces marked front-facing only: what the shaded
// renderers read of the others is their flag.
void transform_front_face_normals(trans t);
// One vertex normal through n, the normal transformation of a trans
// (normal_trans), renormalised: one step of transform_vertex_normals.
void transform_vertex_normal(vertex_data &d, const trans &n);
// The vertex normals of the topology's vertices at silhouette points only.
void transform_silhouette_vertex_normals(const topology *top, trans t);

// t carries the object's frame to camera coordinates. A face is front-
// facing when it turns towards the eye (perspective: from the eye to a
// point of the face; parallel: along the view direction); an eye inside
// the unit box leaves every face front-facing.
void mark_front_faces_perspective(surface *s, trans t);
void mark_front_faces_parallel(surface *s, trans t);
// An edge between a front-facing and a back-facing face (the first two of
// its list) is a silhouette edge; its end points are marked too.
void mark_silhouette_edges(surface *s);
