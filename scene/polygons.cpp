// Kind data of polygons, shaded polygons, meshes, points and lines.
#include "scene/polygons.h"

#include "scene/linked_lists.h"

// One list for each record type. A record must go back to the list it was taken from, which is why
// the free functions below name the list for each kind of record.
static record_list<polygon> polygon_records;
static record_list<polygon_vertex> polygon_vertex_records;
static record_list<shaded_polygon> shaded_polygon_records;
static record_list<shaded_polygon_vertex> shaded_polygon_vertex_records;
static record_list<mesh> mesh_records;
static record_list<mesh_vertex> mesh_vertex_records;
static record_list<mesh_edge> mesh_edge_records;
static record_list<mesh_face> mesh_face_records;
static record_list<mesh_edge_index> mesh_edge_index_records;
static record_list<points> points_records;
static record_list<point_vertex> point_vertex_records;
static record_list<lines> lines_records;
static record_list<line_vertex> line_vertex_records;

// All the lists above are reset together; a list added there needs its own line here.
void reset_polygons() {
  polygon_records.reset();
  polygon_vertex_records.reset();
  shaded_polygon_records.reset();
  shaded_polygon_vertex_records.reset();
  mesh_records.reset();
  mesh_vertex_records.reset();
  mesh_edge_records.reset();
  mesh_face_records.reset();
  mesh_edge_index_records.reset();
  points_records.reset();
  point_vertex_records.reset();
  lines_records.reset();
  line_vertex_records.reset();
}

// Pushes a fresh vertex at the head of a loop's list and counts it.
template <class Loop, class Vertex>
static Vertex *push_vertex(record_list<Vertex> &records, Loop *loop, int &count) {
  // Pushing at the head means that the list runs from the newest vertex to the oldest, so loops,
  // points and lines are held in the reverse of the order in which they were added. The count is
  // passed by reference because the loop types name that field differently.
  Vertex *v = records.take();
  v->next = loop->vertices;
  loop->vertices = v;
  count++;
  return v;
}

polygon *new_polygon() { return polygon_records.take(); }

void add_polygon_vertex(polygon *p, vec3 position, vec3 parametric) {
  polygon_vertex *v = push_vertex(polygon_vertex_records, p, p->vertex_count);
  v->position = position;
  v->parametric = parametric;
}

// Frees the loop and the loops chained after it through next, and leaves the caller's pointer
// null. A null pointer is accepted and does nothing.
void free_polygon(polygon *&p) {
  while (p) {
    // The link is read before the record is given back, since p must not be used after that.
    polygon *next_loop = p->next;
    give_list(polygon_vertex_records, p->vertices);
    polygon_records.give(p);
    p = next_loop;
  }
}

shaded_polygon *new_shaded_polygon() { return shaded_polygon_records.take(); }

// The new vertex is returned, so the caller can still reach it after its fields are set.
shaded_polygon_vertex *add_shaded_polygon_vertex(shaded_polygon *p, vec3 position,
                                                 vec3 normal, vec3 parametric) {
  shaded_polygon_vertex *v =
      push_vertex(shaded_polygon_vertex_records, p, p->vertex_count);
  v->position = position;
  v->normal = normal;
  v->parametric = parametric;
  return v;
}

void free_shaded_polygon(shaded_polygon *&p) {
  while (p) {
    shaded_polygon *next_loop = p->next;
    give_list(shaded_polygon_vertex_records, p->vertices);
    shaded_polygon_records.give(p);
    p = next_loop;
  }
}

mesh *new_mesh() { return mesh_records.take(); }

// Mesh vertices are appended, unlike those of a polygon, so list order matches the numbers
// returned: the first vertex is 1, the second 2.
int add_mesh_vertex(mesh *m, vec3 position, vec3 parametric) {
  mesh_vertex *v = mesh_vertex_records.take();
  v->position = position;
  v->parametric = parametric;
  append_to_list(m->vertices, m->vertices_tail, v);
  return ++m->vertex_count;
}

// Numbered from 1 in list order, like the vertices. The two vertex numbers are stored as given,
// without a check that such vertices exist.
int add_mesh_edge(mesh *m, int first_vertex, int second_vertex) {
  mesh_edge *e = mesh_edge_records.take();
  e->first_vertex = first_vertex;
  e->second_vertex = second_vertex;
  append_to_list(m->edges, m->edges_tail, e);
  return ++m->edge_count;
}

// The new face goes to the tail and becomes the one that add_mesh_face_edge fills, so a face's
// edges must be added before the next face is begun.
void add_mesh_face(mesh *m) {
  append_to_list(m->faces, m->faces_tail, mesh_face_records.take());
  m->face_count++;
}

void add_mesh_face_edge(mesh *m, int edge) {
  // An edge given before any face opens the first face itself.
  if (!m->faces_tail) add_mesh_face(m);
  mesh_face *f = m->faces_tail;
  mesh_edge_index *index = mesh_edge_index_records.take();
  index->edge = edge;
  append_to_list(f->first_edge, f->last_edge, index);
  f->edge_count++;
}

void free_mesh(mesh *&m) {
  if (!m) return;
  give_list(mesh_vertex_records, m->vertices);
  give_list(mesh_edge_records, m->edges);
  // The edge index lists hang from the faces, so they are given back while the face records can
  // still be walked; only then do the faces go.
  for (mesh_face *f = m->faces; f; f = f->next) give_list(mesh_edge_index_records, f->first_edge);
  give_list(mesh_face_records, m->faces);
  mesh_records.give(m);
  m = nullptr;
}

points *new_points() { return points_records.take(); }

void add_point_vertex(points *p, double x, double y, double z) {
  point_vertex *v = push_vertex(point_vertex_records, p, p->count);
  // Coordinates arrive as double and are kept as float.
  v->x = float(x);
  v->y = float(y);
  v->z = float(z);
}

void free_points(points *&p) {
  // Unlike polygons, points and lines form no chain of loops, so one record and its vertices are
  // released.
  if (!p) return;
  give_list(point_vertex_records, p->vertices);
  points_records.give(p);
  p = nullptr;
}

lines *new_lines() { return lines_records.take(); }

void add_line_vertex(lines *l, double x, double y, double z) {
  line_vertex *v = push_vertex(line_vertex_records, l, l->count);
  v->x = float(x);
  v->y = float(y);
  v->z = float(z);
}

void free_lines(lines *&l) {
  if (!l) return;
  give_list(line_vertex_records, l->vertices);
  lines_records.give(l);
  l = nullptr;
}
