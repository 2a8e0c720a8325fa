// Kind data of the primitives given by lists of points: polygons, shaded
// polygons, meshes, points and lines.
//
// Polygon, shaded polygon, point and line vertices are pushed at the head
// of their list, so a list holds its vertices in the reverse of the order
// they were given; every reader takes them in list order. Mesh vertices,
// edges, faces and face edge numbers are appended to the mesh's tables,
// so their numbers are their positions from 1.
//
// Every record type has its own free list.
#pragma once

#include "base/vectors.h"

#include <cstddef>
#include <vector>

struct polygon_vertex {
  vec3 position;
  vec3 parametric;
  polygon_vertex *next;
};

// One loop of a polygon. A polygon's first loop is its outline; the loops
// that follow it through next are its holes.
struct polygon {
  int vertex_count;
  polygon_vertex *vertices;  // most recently added first
  polygon *next;
};

struct shaded_polygon_vertex {
  vec3 position;
  vec3 normal;
  vec3 parametric;
  shaded_polygon_vertex *next;
};

struct shaded_polygon {
  int vertex_count;
  shaded_polygon_vertex *vertices;  // most recently added first
  shaded_polygon *next;             // holes, as for polygon
};

// A mesh is held in four tables, each entry a few numbers: vertex n
// (from 1, in order of addition) at vertices[n - 1], edge n at
// edges[n - 1], the faces in order, and the signed edge numbers of every
// face one after another. A face names its run of those numbers; a
// negative number uses the edge from its second vertex to its first.
struct mesh_vertex {
  vec3 position;
  vec3 parametric;
};

// An edge between two vertex numbers.
struct mesh_edge {
  int first_vertex;
  int second_vertex;
};

// The face's edge numbers are face_edges[first_edge .. first_edge +
// edge_count - 1].
struct mesh_face {
  int first_edge;
  int edge_count;
};

struct mesh {
  std::vector<mesh_vertex> vertices;
  std::vector<mesh_edge> edges;
  std::vector<mesh_face> faces;
  std::vector<int> face_edges;
};

struct point_vertex {
  float x, y, z;
  point_vertex *next;
};

struct points {
  int count;
  point_vertex *vertices;  // most recently added first
  points *next;
};

struct line_vertex {
  float x, y, z;
  line_vertex *next;
};

struct lines {
  int count;
  line_vertex *vertices;  // most recently added first
  lines *next;
};

// Run start: the free lists emptied; records on them are forgotten.
void reset_polygons();

polygon *new_polygon();
void add_polygon_vertex(polygon *p, vec3 position, vec3 parametric);
// Every loop (outline and holes) and all their vertices; clears the
// reference.
void free_polygon(polygon *&p);

shaded_polygon *new_shaded_polygon();
shaded_polygon_vertex *add_shaded_polygon_vertex(shaded_polygon *p, vec3 position, vec3 normal,
                                                 vec3 parametric);
void free_shaded_polygon(shaded_polygon *&p);

mesh *new_mesh();
// Room for that many of each, so that a mesh whose size is known is
// filled without growing its tables.
void reserve_mesh(mesh *m, std::size_t vertices, std::size_t edges, std::size_t faces,
                  std::size_t face_edges);
// Each returns the new count, the number of what it added.
int add_mesh_vertex(mesh *m, vec3 position, vec3 parametric);
int add_mesh_edge(mesh *m, int first_vertex, int second_vertex);
// Appends an empty face.
void add_mesh_face(mesh *m);
// Appends a signed edge number to the last face; a mesh with no face
// gets one first.
void add_mesh_face_edge(mesh *m, int edge);
// Everything the mesh holds and the mesh itself; clears the reference.
void free_mesh(mesh *&m);

points *new_points();
void add_point_vertex(points *p, double x, double y, double z);
void free_points(points *&p);

lines *new_lines();
void add_line_vertex(lines *l, double x, double y, double z);
void free_lines(lines *&l);
