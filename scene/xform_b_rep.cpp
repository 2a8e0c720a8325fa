// Per-object work arrays of a surface being drawn.
#include "scene/xform_b_rep.h"

#include <cstddef>
#include <new>

#include "base/error_stops.h"

namespace {

// A growable array whose contents are not kept when it grows.
template <class T>
struct work_array {
  // Holds room for capacity elements, the first count of them in use; it is null while capacity is
  // 0.
  T *records = nullptr;
  int count = 0;
  int capacity = 0;

  void size(int n) {
    // Storage only grows: after size(10), size(4) leaves capacity 10 and count 4, with the old
    // values still in place. A load must therefore write every field its readers rely on.
    if (capacity < n) {
      // Growing replaces the array, so references handed out earlier by the _data_of functions
      // dangle from here on.
      delete[] records;
      records = new (std::nothrow) T[static_cast<std::size_t>(n)];
      if (!records) FAILED_MALLOC();
      capacity = n;
    }
    count = n;
  }

  void clear() {
    delete[] records;
    records = nullptr;
    count = 0;
    capacity = 0;
  }
};

work_array<point_data> points;
work_array<vertex_data> vertices;
work_array<edge_data> edges;
work_array<face_data> faces;

}  // namespace

void reset_xform_b_rep() {
  points.clear();
  vertices.clear();
  edges.clear();
  faces.clear();
}

void size_point_data(int n) { points.size(n); }
void size_vertex_data(int n) { vertices.size(n); }
void size_edge_data(int n) { edges.size(n); }
void size_face_data(int n) { faces.size(n); }

int point_data_count() { return points.count; }
int vertex_data_count() { return vertices.count; }
int edge_data_count() { return edges.count; }
int face_data_count() { return faces.count; }

// Walks an element list and its geometry list side by side.
template <class Element, class Geometry>
static void bind_list(Element *element, Geometry *g) {
  // The element list drives the walk: elements beyond the end of the geometry list get null, and
  // surplus geometries are ignored. A null g thus clears the binding of every element.
  for (; element; element = element->next) {
    element->geometry = g;
    if (g) g = g->next;
  }
}

void bind_point_geometries(surface *s, geometry *g) {
  s->geometry = g;
  bind_list(s->topology->points, g ? g->point_geometries : nullptr);
}

void bind_vertex_geometries(surface *s, geometry *g) {
  s->geometry = g;
  bind_list(s->topology->vertices, g ? g->vertex_geometries : nullptr);
}

void bind_face_geometries(surface *s, geometry *g) {
  s->geometry = g;
  bind_list(s->topology->faces, g ? g->face_geometries : nullptr);
}

void load_point_data(const topology *t) {
  // Records are indexed by id, so the size is the next free id and not the number of points. With
  // ids 0, 1 and 5 and next id 6 there are six records, and 2 to 4 are not written here.
  size_point_data(t->next_point_id);
  for (const point *p = t->points; p; p = p->next) {
    point_data &d = points.records[p->id];
    // Needs a geometry bound to every point, so bind_point_geometries comes first, with a list at
    // least as long as the points.
    d.x = p->geometry->x;
    d.y = p->geometry->y;
    d.z = p->geometry->z;
    d.silhouette = 0;
    d.projected = 0;
  }
}

void load_vertex_data(const topology *t) {
  size_vertex_data(t->next_vertex_id);
  for (const vertex *v = t->vertices; v; v = v->next) {
    vertex_data &d = vertices.records[v->id];
    d.normal = v->geometry->normal;
    d.surface_vector_1 = v->geometry->u_tangent;
    d.surface_vector_2 = v->geometry->v_tangent;
  }
}

void load_edge_data(const topology *t) {
  size_edge_data(t->next_edge_id);
  for (const edge *e = t->edges; e; e = e->next) {
    edge_data &d = edges.records[e->id];
    d.silhouette = 0;
    d.color_1 = vec3{0, 0, 0};
    d.color_2 = vec3{0, 0, 0};
  }
}

void load_face_data(const topology *t) {
  size_face_data(t->next_face_id);
  for (const face *f = t->faces; f; f = f->next) {
    face_data &d = faces.records[f->id];
    d.normal = f->geometry->normal;
    d.front_facing = 1;
  }
}

// The index is the bare id: the array must have been sized for this element's topology, and the
// reference lasts until the array grows or is reset.
point_data &point_data_of(const point *p) { return points.records[p->id]; }
vertex_data &vertex_data_of(const vertex *v) { return vertices.records[v->id]; }
edge_data &edge_data_of(const edge *e) { return edges.records[e->id]; }
face_data &face_data_of(const face *f) { return faces.records[f->id]; }
