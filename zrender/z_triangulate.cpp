// Triangulation of the polygons of the z pipeline.
#include "zrender/z_triangulate.h"

#include "scene/geometry/triangles.h"

#include <vector>

namespace {

// The vertices of the loops being worked on, by the indices of their
// plane loops.
std::vector<z_vertex *> loop_vertices;
std::vector<unsigned char> vertex_kept;
std::vector<plane_triangle> cut_triangles;

int chain_length(const z_polygon *p) {
  int n = 0;
  for (const z_vertex *v = p->first; v; v = v->next) n++;
  return n;
}

plane_loop *plane_loop_of(const z_polygon *p) {
  plane_loop *loop = new_plane_loop();
  for (z_vertex *v = p->first; v; v = v->next) {
    add_plane_vertex(loop, int(loop_vertices.size()), z_vertex_xy(v));
    loop_vertices.push_back(v);
  }
  return loop;
}

void start_loops() {
  loop_vertices.clear();
  vertex_kept.clear();
}

void empty_chain(z_polygon *p) {
  p->first = p->last = nullptr;
  p->count = 0;
}

// Takes a loop vertex into p: the record itself the first time, a copy
// after that.
void keep_vertex(z_polygon *p, int index) {
  std::size_t i = std::size_t(index);
  if (vertex_kept.size() < loop_vertices.size()) vertex_kept.resize(loop_vertices.size(), 0);
  z_vertex *v = loop_vertices[i];
  if (vertex_kept[i]) v = copy_z_vertex(v);
  vertex_kept[i] = 1;
  append_z_vertex(p, v);
}

// Frees every loop vertex that no polygon took.
void free_unkept_vertices() {
  vertex_kept.resize(loop_vertices.size(), 0);
  for (std::size_t i = 0; i < loop_vertices.size(); i++)
    if (!vertex_kept[i]) free_z_vertex(loop_vertices[i]);
}

z_polygon *triangle_of(int color_kind, const plane_triangle &t) {
  z_polygon *p = new_z_polygon(color_kind);
  for (int index : {t.a, t.b, t.c}) add_z_vertex_full(p, *loop_vertices[std::size_t(index)]);
  return p;
}

}  // namespace

vec2 z_vertex_xy(const z_vertex *v) { return vec2{v->x, v->y}; }

void z_polygon_orientation(z_polygon *p) {
  start_loops();
  plane_loop *loop = plane_loop_of(p);
  orient_plane_loop(loop);
  p->orientation = loop->counterclockwise;
  const plane_vertex *w = loop->first;
  for (z_vertex *v = p->first; v; v = v->next, w = w->next) {
    v->convex = w->convex;
    v->edge_dx = w->direction.x;
    v->edge_dy = w->direction.y;
  }
  free_plane_loops(loop);
}

void z_reverse_polygon(z_polygon *p) {
  z_vertex *previous = nullptr, *v = p->first;
  while (v) {
    z_vertex *next = v->next;
    v->next = previous;
    previous = v;
    v = next;
  }
  p->last = p->first;
  p->first = previous;
  p->orientation = !p->orientation;
}

void z_merge_holes() {
  z_polygon *holes = z_hole_list;
  if (!holes) return;
  z_hole_list = nullptr;
  z_polygon *outer = z_polygon_list;
  if (!outer || chain_length(outer) < 3) {
    free_z_polygons(holes);
    return;
  }
  start_loops();
  plane_loop *loop = plane_loop_of(outer);
  plane_loop *tail = loop;
  // The holes in the order of the list (the last begun first); one of
  // fewer than three vertices bounds nothing.
  for (z_polygon *h = holes; h; h = h->next) {
    if (chain_length(h) < 3) continue;
    tail->next = plane_loop_of(h);
    tail = tail->next;
    empty_chain(h);
  }
  free_z_polygons(holes);

  merge_plane_holes(loop);
  empty_chain(outer);
  for (const plane_vertex *v = loop->first; v; v = v->next) keep_vertex(outer, v->index);
  outer->orientation = loop->counterclockwise;
  free_unkept_vertices();
  free_plane_loops(loop);
}

void split_quad(z_polygon *p) {
  z_vertex *q[4];
  vec2 xy[4];
  z_vertex *v = p->first;
  for (int i = 0; i < 4; i++, v = v->next) {
    q[i] = v;
    xy[i] = z_vertex_xy(v);
  }
  int s = plane_quad_concave_at_b_or_d(xy) ? 1 : 0;
  z_vertex *a = q[s], *b = q[(s + 1) % 4], *c = q[(s + 2) % 4], *d = q[(s + 3) % 4];
  // The second triangle (c, d, a) takes d's record itself.
  z_polygon *t = new_z_polygon(p->color_kind);
  add_z_vertex_full(t, *c);
  append_z_vertex(t, d);
  add_z_vertex_full(t, *a);
  empty_chain(p);
  append_z_vertex(p, a);
  append_z_vertex(p, b);
  append_z_vertex(p, c);
  t->next = p->next;
  p->next = t;
}

void ear_clip_polygon(z_polygon *p) {
  if (chain_length(p) < 3) return;
  start_loops();
  plane_loop *loop = plane_loop_of(p);
  cut_triangles.clear();
  clip_plane_ears(loop, cut_triangles);
  p->orientation = loop->counterclockwise;
  free_plane_loops(loop);

  // Each triangle cut goes in front of those cut before it, right after p.
  for (std::size_t i = 0; i + 1 < cut_triangles.size(); i++) {
    z_polygon *t = triangle_of(p->color_kind, cut_triangles[i]);
    t->next = p->next;
    p->next = t;
  }
  const plane_triangle &rest = cut_triangles.back();
  empty_chain(p);
  for (int index : {rest.a, rest.b, rest.c}) keep_vertex(p, index);
  free_unkept_vertices();
}

void triangulate_z_polygon(z_polygon *p) {
  int n = chain_length(p);
  if (n <= 3) return;
  if (n == 4)
    split_quad(p);
  else
    ear_clip_polygon(p);
}

void z_triangulate_polygons() {
  for (z_polygon *p = z_polygon_list; p;) {
    z_polygon *after = p->next;
    triangulate_z_polygon(p);
    p = after;
  }
}
