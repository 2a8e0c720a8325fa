// Meshes as the ray tracer reads them, without a B-rep.
//
// A ray-traced mesh needs only its triangles and what they name: the
// vertices with their points, normals, parametric coordinates and
// tangents, and the faces with their normals. A traced mesh holds those
// records in tables of its own, filled straight from the mesh with the
// numbers the B-rep of the same mesh would compute (its face normals,
// vertex normals and tangents summed in the same order, its faces cut
// into the same triangles), and holds no edges, cycles or directed
// edges: the B-rep's connectivity is used only while it is filled.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/geometry/polygons.h"

#include <vector>

struct triangle;

// A face of a traced mesh: the face record that its triangles and hits
// name, which has no geometry, and the face's normal beside it, which a
// hit reaches from the face record without a table.
struct traced_face {
  struct face face;  // first, so that a traced face's record leads to it
  vec3 normal;
};

// The records of one mesh, element n of each table for the mesh's vertex
// (face) n + 1; each vertex record's geometry and point refer into the
// tables.
struct traced_mesh {
  std::vector<point> points;
  std::vector<vertex> vertices;
  std::vector<traced_face> faces;
  std::vector<point_geometry> point_geometries;
  std::vector<vertex_geometry> vertex_geometries;
  traced_mesh *next;  // the free list
};

// The normal of a face of a traced mesh, from its face record.
inline vec3 traced_face_normal(const struct face *f) {
  return reinterpret_cast<const traced_face *>(f)->normal;
}

// Run start: the free list forgotten.
void reset_traced_meshes();

// The traced records of the mesh, checked as a preview's B-rep is (a
// number out of range stops the run with the same message), and its
// triangles, listed as triangulate_surface lists those of the B-rep:
// the last face's first.
traced_mesh *make_traced_mesh(const mesh *m, triangle *&triangles);

// The records back to the free list (the triangles that name them are
// freed by their holder); the reference is cleared.
void free_traced_mesh(traced_mesh *&t);
