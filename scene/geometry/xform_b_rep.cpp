// Per-object work arrays of a surface being drawn.
#include "scene/geometry/xform_b_rep.h"

#include "base/error_stops.h"
#include "base/trans.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/coord_axes.h"

#include <cmath>
#include <cstddef>
#include <new>

// Each array's room grows with new records; the old ones are not kept.
template <class T>
void work_array<T>::size(int n) {
  if (capacity < n) {
    delete[] records;
    records = new (std::nothrow) T[static_cast<std::size_t>(n)];
    if (!records) FAILED_MALLOC();
    capacity = n;
  }
  count = n;
}

template <class T>
void work_array<T>::clear() {
  delete[] records;
  records = nullptr;
  count = 0;
  capacity = 0;
}

work_array<point_data> point_records;
work_array<vertex_data> vertex_records;
work_array<edge_data> edge_records;
work_array<face_data> face_records;

namespace {

work_array<point_data> &points = point_records;
work_array<vertex_data> &vertices = vertex_records;
work_array<edge_data> &edges = edge_records;
work_array<face_data> &faces = face_records;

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
  size_point_data(t->next_point_id);
  for (const point *p = t->points; p; p = p->next) {
    point_data &d = points.records[p->id];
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

void load_vertex_normals(const topology *t) {
  size_vertex_data(t->next_vertex_id);
  for (const vertex *v = t->vertices; v; v = v->next) vertices.records[v->id].normal = v->geometry->normal;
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

// Every element of a topology has an id below the topology's next id for
// its kind (the builder numbers them so), and refers only to elements of
// its own topology: once the arrays are known to hold that many records,
// a pass over the topology reads them without testing each id.
void work_array_read_outside() { error_stop("Error - work array read outside its loaded records\n"); }

// The sums of xform_point, in its order and in double, in one loop with
// the frame's terms widened once. Each coordinate is rounded to float as
// it is stored and nothing reads the double sums after: the rounding that
// the pictures depend on (trans.cpp) stays where it was.
void transform_point_data(trans t) {
  const double ox = t.origin.x, oy = t.origin.y, oz = t.origin.z;
  const double xx = t.X_axis.x, xy = t.X_axis.y, xz = t.X_axis.z;
  const double yx = t.Y_axis.x, yy = t.Y_axis.y, yz = t.Y_axis.z;
  const double zx = t.Z_axis.x, zy = t.Z_axis.y, zz = t.Z_axis.z;
  point_data *d = points.records, *end = points.records + points.count;
  for (; d < end; d++) {
    const double x = d->x, y = d->y, z = d->z;
    d->x = float(ox + x * xx + y * yx + z * zx);
    d->y = float(oy + x * xy + y * yy + z * zy);
    d->z = float(oz + x * xz + y * yz + z * zz);
  }
}

// The carried normal is rounded to float before it is normalised, and
// the vertex colours depend on those bits: an inline carry that let the
// compiler normalise the double sums instead changes pictures (trans.cpp).
void transform_vertex_normal(vertex_data &d, const trans &n) {
  xform_vector(d.normal, n);
  d.normal = vec3_normalize(d.normal);
}

void transform_vertex_normals(trans t) {
  trans n = normal_trans(t);
  for (int i = 0; i < vertices.count; i++) transform_vertex_normal(vertices.records[i], n);
}

void transform_silhouette_vertex_normals(const topology *top, trans t) {
  trans n = normal_trans(t);
  if (points.count < top->next_point_id || vertices.count < top->next_vertex_id) [[unlikely]]
    work_array_read_outside();
  for (const vertex *v = top->vertices; v; v = v->next)
    if (points.records[v->point->id].silhouette) transform_vertex_normal(vertices.records[v->id], n);
}

void transform_vertex_surface_vectors(trans t) {
  trans n = normal_trans(t);
  for (int i = 0; i < vertices.count; i++) {
    xform_vector(vertices.records[i].surface_vector_1, n);
    xform_vector(vertices.records[i].surface_vector_2, n);
  }
}

void transform_face_normals(trans t) {
  trans n = normal_trans(t);
  for (int i = 0; i < faces.count; i++) {
    vec3 &normal = faces.records[i].normal;
    xform_vector(normal, n);
    normal = vec3_normalize(normal);
  }
}

void transform_front_face_normals(trans t) {
  trans n = normal_trans(t);
  for (int i = 0; i < faces.count; i++) {
    face_data &d = faces.records[i];
    if (!d.front_facing) continue;
    xform_vector(d.normal, n);
    d.normal = vec3_normalize(d.normal);
  }
}

// The object-space position of a point on the face: the first point of
// the edge that its outer cycle's first directed edge uses.
static bool face_point(const face *f, vec3 &p) {
  if (!f->cycles || !f->cycles->directed_edges) return false;
  const point_geometry *g = f->cycles->directed_edges->edge->first_vertex->point->geometry;
  p = vec3{g->x, g->y, g->z};
  return true;
}

// Front-facing when the dot product is below 0 or not a number.
static unsigned char facing(float dot) { return std::isnan(dot) || dot < 0 ? 1 : 0; }

void mark_front_faces_perspective(surface *s, trans t) {
  coord_axes axes = make_coord_axes(t);
  vec3 eye_point = vec3_zero;
  axes_unxform_point(eye_point, axes);
  if (extent_contains(unit_extent_box, eye_point)) return;
  const topology *top = s->topology;
  if (faces.count < top->next_face_id) [[unlikely]]
    work_array_read_outside();
  for (face *f = top->faces; f; f = f->next) {
    vec3 p;
    if (!face_point(f, p)) continue;
    float dot = vec3_dot(vec3_subtract(p, eye_point), f->geometry->normal);
    faces.records[f->id].front_facing = facing(dot);
  }
}

void mark_front_faces_parallel(surface *s, trans t) {
  coord_axes axes = make_coord_axes(t);
  vec3 d = vec3_y;
  axes_unxform_vector(d, axes);
  for (face *f = s->topology->faces; f; f = f->next)
    face_data_of(f).front_facing = facing(vec3_dot(d, f->geometry->normal));
}

void mark_silhouette_edges(surface *s) {
  const topology *t = s->topology;
  if (edges.count < t->next_edge_id || faces.count < t->next_face_id) [[unlikely]]
    work_array_read_outside();
  face_data *face_at = faces.records;
  for (edge *e = t->edges; e; e = e->next) {
    edge_data &d = edges.records[e->id];
    d.silhouette = 0;
    if (!e->second_face) continue;
    bool a = face_at[e->newest_face->id].front_facing;
    bool b = face_at[e->second_face->id].front_facing;
    if (a == b) continue;
    d.silhouette = 1;
    point_data_of(e->first_vertex->point).silhouette = 1;
    point_data_of(e->second_vertex->point).silhouette = 1;
  }
}
