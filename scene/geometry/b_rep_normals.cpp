#include "scene/geometry/b_rep_normals.h"

#include "scene/geometry/bounds.h"

#include <vector>

void make_border_edges_real(topology *t) {
  for (edge *e = t->edges; e; e = e->next) {
    if (e->edge_kind == duplicate_edge) continue;
    if (!e->second_face) e->edge_kind = real_edge;
  }
}

namespace {

vec3 position_of(const vertex *v) {
  const point_geometry *g = v->point->geometry;
  return {g->x, g->y, g->z};
}

vec3 start_of(const directed_edge *d) {
  return position_of(d->orientation ? d->edge->first_vertex : d->edge->second_vertex);
}
vec3 end_of(const directed_edge *d) {
  return position_of(d->orientation ? d->edge->second_vertex : d->edge->first_vertex);
}

// The edges at the vertex's point, newest first.
template <class visit>
void edges_around(const point_edge_table &table, const vertex *v, visit each) {
  const size_t id = size_t(v->point->id);
  for (int i = table.starts[id]; i < table.starts[id + 1]; i++) each(table.edges[size_t(i)]);
}

// The faces around the vertex's point: every face that uses every edge at
// it, newest first.
template <class visit>
void faces_around(const point_edge_table &edges, const edge_face_table &faces, const vertex *v,
                  visit each) {
  edges_around(edges, v, [&](const edge *e) {
    const size_t id = size_t(e->id);
    for (int i = faces.starts[id]; i < faces.starts[id + 1]; i++) each(faces.faces[size_t(i)]);
  });
}

}  // namespace

void compute_face_normals(surface *s) {
  for (face *f = s->topology->faces; f; f = f->next) {
    const directed_edge *first = f->cycles ? f->cycles->directed_edges : nullptr;
    vec3 normal = cycle_normal([first](auto visit) {
      for (const directed_edge *d = first; d; d = d->next) visit(start_of(d), end_of(d));
    });
    if (f->geometry) f->geometry->normal = normal;
  }
  s->geometry->face_normals_valid = 1;
}

void compute_vertex_normals(surface *s) {
  topology *t = s->topology;
  // By face id: set while the face is not yet counted at the vertex in
  // hand. A byte a face, let go at the end: the z renderer's face work
  // array, which a mesh of many faces would leave grown, is not needed.
  std::vector<unsigned char> uncounted(size_t(t->next_face_id), 1);
  const point_edge_table around = edges_at_points(t);
  const edge_face_table users = faces_at_edges(t);
  for (vertex *v = t->vertices; v; v = v->next) {
    vec3 sum = vec3_zero;
    faces_around(around, users, v, [&](const face *f) {
      unsigned char &mark = uncounted[size_t(f->id)];
      if (!mark) return;
      sum = vec3_add(sum, f->geometry->normal);
      mark = 0;
    });
    vec3 normal = vec3_normalize(sum);
    int agrees = 1;
    faces_around(around, users, v, [&](const face *f) {
      if (agrees && !vec3_same_side(f->geometry->normal, normal)) agrees = 0;
      uncounted[size_t(f->id)] = 1;
    });
    if (v->geometry) {
      v->geometry->normal = normal;
      v->geometry->normal_agrees = agrees;
    }
  }
  s->geometry->vertex_normals_valid = 1;
}

void compute_vertex_tangents(surface *s) {
  topology *t = s->topology;
  // By edge id: the edge's vector times its change in u and in v, let go
  // at the end (as the face marks above).
  struct edge_changes {
    vec3 along_u, along_v;
  };
  std::vector<edge_changes> changes(size_t(t->next_edge_id), edge_changes{vec3_zero, vec3_zero});
  for (edge *e = t->edges; e; e = e->next) {
    vec3 dp = vec3_subtract(position_of(e->second_vertex), position_of(e->first_vertex));
    vec3 a = e->first_vertex->geometry->parametric;
    vec3 b = e->second_vertex->geometry->parametric;
    edge_changes &d = changes[size_t(e->id)];
    d.along_u = vec3_scale(dp, double(b.x) - a.x);
    d.along_v = vec3_scale(dp, double(b.y) - a.y);
  }
  const point_edge_table around = edges_at_points(t);
  for (vertex *v = t->vertices; v; v = v->next) {
    vec3 u = vec3_zero, w = vec3_zero;
    edges_around(around, v, [&](const edge *e) {
      const edge_changes &d = changes[size_t(e->id)];
      u = vec3_add(u, d.along_u);
      w = vec3_add(w, d.along_v);
    });
    if (v->geometry) {
      v->geometry->u_tangent = u;
      v->geometry->v_tangent = w;
    }
  }
  s->geometry->tangents_valid = 1;
}

void normalize_to_extent(surface *first, trans &frame) {
  extent_box box;
  init_extent_box(box);
  for (surface *s = first; s; s = s->next)
    for (point_geometry *p = s->geometry->point_geometries; p; p = p->next)
      extent_add_point(box, p->x, p->y, p->z);
  frame = extent_axes(box);
  if (frame.X_axis.x < 1e-6f) frame.X_axis.x = 1e-6f;
  if (frame.Y_axis.y < 1e-6f) frame.Y_axis.y = 1e-6f;
  if (frame.Z_axis.z < 1e-6f) frame.Z_axis.z = 1e-6f;
  vec3 c = frame.origin;
  vec3 half = {frame.X_axis.x, frame.Y_axis.y, frame.Z_axis.z};
  for (surface *s = first; s; s = s->next)
    for (point_geometry *p = s->geometry->point_geometries; p; p = p->next) {
      vec3 q = vec3_divide(vec3_subtract({p->x, p->y, p->z}, c), half);
      p->x = q.x;
      p->y = q.y;
      p->z = q.z;
    }
}
