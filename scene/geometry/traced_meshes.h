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

#include <cstddef>
#include <vector>

struct triangle;

// The records of one mesh, element n of each table for the mesh's vertex
// (face) n + 1; each vertex record's geometry and point refer into the
// tables. A face record stands for its face only (a hit names it) and
// has no geometry: its normal is in face_normals, by its id.
struct traced_mesh {
  std::vector<point> points;
  std::vector<vertex> vertices;
  std::vector<struct face> faces;
  std::vector<point_geometry> point_geometries;
  std::vector<vertex_geometry> vertex_geometries;
  std::vector<vec3> face_normals;
  traced_mesh *next;  // the free list
};

// The normal of one of the traced mesh's faces.
inline vec3 traced_face_normal(const traced_mesh *t, const struct face *f) {
  return t->face_normals[std::size_t(f->id)];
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
