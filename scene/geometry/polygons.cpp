// Kind data of polygons, shaded polygons, meshes, points and lines.
#include "scene/geometry/polygons.h"

#include "scene/geometry/linked_lists.h"

static record_list<polygon> polygon_records;
static record_list<polygon_vertex> polygon_vertex_records;
static record_list<shaded_polygon> shaded_polygon_records;
static record_list<shaded_polygon_vertex> shaded_polygon_vertex_records;
static record_list<mesh> mesh_records;
static record_list<points> points_records;
static record_list<point_vertex> point_vertex_records;
static record_list<lines> lines_records;
static record_list<line_vertex> line_vertex_records;

// Vertex records are reset along with their owners, because each owner holds a list of them;
// pointers taken before the reset must not be freed afterwards.
void reset_polygons() {
  polygon_records.reset();
  polygon_vertex_records.reset();
  shaded_polygon_records.reset();
  shaded_polygon_vertex_records.reset();
  mesh_records.reset();
  points_records.reset();
  point_vertex_records.reset();
  lines_records.reset();
  line_vertex_records.reset();
}

// Pushes a fresh vertex at the head of a loop's list and counts it.
template <class Loop, class Vertex>
static Vertex *push_vertex(record_list<Vertex> &records, Loop *loop, int &count) {
  // The list ends up newest first: adding A, B and C leaves C, B, A. The count is passed by
  // reference because the owners name that field differently. It relies on a new owner starting
  // with an empty list and a count of 0.
  Vertex *v = records.take();
  v->next = loop->vertices;
  loop->vertices = v;
  count++;
  return v;
}

// A vertex that is only a position.
template <class Loop, class Vertex>
static void push_position(record_list<Vertex> &records, Loop *loop, int &count, double x, double y,
                          double z) {
  // Coordinates are narrowed to float, which keeps about seven significant digits.
  Vertex *v = push_vertex(records, loop, count);
  v->x = float(x);
  v->y = float(y);
  v->z = float(z);
}

// A record and its vertex list back to their free lists.
template <class Record, class Vertex>
static void free_record(record_list<Record> &records, record_list<Vertex> &vertices, Record *&r) {
  // A null record is accepted. The vertices go back first, while the record still holds the head
  // of their list, and the caller's pointer ends up null.
  if (!r) return;
  give_list(vertices, r->vertices);
  records.give(r);
  r = nullptr;
}

// Every loop of a chain (an outline and its holes) and their vertices.
template <class Loop, class Vertex>
static void free_loops(record_list<Loop> &loops, record_list<Vertex> &vertices, Loop *&first) {
  while (first) {
    // Read before the record is given back, because free_record also clears first. Pass the head
    // of the chain: starting at a hole would leave the loop before it pointing at a freed record.
    Loop *next_loop = first->next;
    free_record(loops, vertices, first);
    first = next_loop;
  }
}

polygon *new_polygon() { return polygon_records.take(); }

void add_polygon_vertex(polygon *p, vec3 position, vec3 parametric) {
  polygon_vertex *v = push_vertex(polygon_vertex_records, p, p->vertex_count);
  v->position = position;
  v->parametric = parametric;
}

void free_polygon(polygon *&p) { free_loops(polygon_records, polygon_vertex_records, p); }

shaded_polygon *new_shaded_polygon() { return shaded_polygon_records.take(); }

shaded_polygon_vertex *add_shaded_polygon_vertex(shaded_polygon *p, vec3 position, vec3 normal,
                                                 vec3 parametric) {
  shaded_polygon_vertex *v = push_vertex(shaded_polygon_vertex_records, p, p->vertex_count);
  v->position = position;
  v->normal = normal;
  v->parametric = parametric;
  return v;
}

void free_shaded_polygon(shaded_polygon *&p) {
  free_loops(shaded_polygon_records, shaded_polygon_vertex_records, p);
}

mesh *new_mesh() { return mesh_records.take(); }

void reserve_mesh(mesh *m, std::size_t vertices, std::size_t edges, std::size_t faces,
                  std::size_t face_edges) {
  // Only capacity is set aside; the tables stay the same size, so numbering is unaffected.
  m->vertices.reserve(vertices);
  m->edges.reserve(edges);
  m->faces.reserve(faces);
  m->face_edges.reserve(face_edges);
}

int add_mesh_vertex(mesh *m, vec3 position, vec3 parametric) {
  m->vertices.push_back({position, parametric});
  // The size after the push is the new vertex's number, so the first is 1, as mesh_to_topology
  // expects.
  return int(m->vertices.size());
}

int add_mesh_edge(mesh *m, int first_vertex, int second_vertex) {
  m->edges.push_back({first_vertex, second_vertex});
  // Numbered from 1 like the vertices, which leaves the sign free to give direction in a face. The
  // vertex numbers are stored unchecked.
  return int(m->edges.size());
}

// Notes where the face's edge numbers will start. After a first face of 3 edges the next one
// starts at 3 with a count of 0.
void add_mesh_face(mesh *m) { m->faces.push_back({int(m->face_edges.size()), 0}); }

void add_mesh_face_edge(mesh *m, int edge) {
  // An edge number given before any face opens the first one. Numbers always go to the last face,
  // so each face must be completed before the next begins, or its range would not be contiguous.
  if (m->faces.empty()) add_mesh_face(m);
  m->face_edges.push_back(edge);
  m->faces.back().edge_count++;
}

void free_mesh(mesh *&m) {
  if (!m) return;
  *m = mesh{};  // the tables' storage goes back to the heap now, not at reuse
  // Given back only after it is cleared, since from here on the record belongs to the free list.
  mesh_records.give(m);
  m = nullptr;
}

points *new_points() { return points_records.take(); }

void add_point_vertex(points *p, double x, double y, double z) {
  push_position(point_vertex_records, p, p->count, x, y, z);
}

void free_points(points *&p) { free_record(points_records, point_vertex_records, p); }

lines *new_lines() { return lines_records.take(); }

void add_line_vertex(lines *l, double x, double y, double z) {
  push_position(line_vertex_records, l, l->count, x, y, z);
}

void free_lines(lines *&l) { free_record(lines_records, line_vertex_records, l); }
