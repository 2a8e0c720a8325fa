// Triangulation of the faces of a surface, and of plane loops.
#include "scene/geometry/triangles.h"

#include "base/console.h"
#include "scene/geometry/linked_lists.h"
#include "scene/geometry/xform_b_rep.h"

#include <cmath>

namespace {

record_pool<triangle> triangle_records;
record_list<plane_loop> loop_records;
record_list<plane_vertex> loop_vertex_records;

// The vertices of the face being triangulated, by the indices of its loops.
std::vector<vertex *> face_vertices;
std::vector<plane_triangle> face_triangles;

vec3 vertex_position(const vertex *v) {
  const point_geometry *g = v->point->geometry;
  return vec3{g->x, g->y, g->z};
}

}  // namespace

void init_triangles() {
  triangle_records.reset();
  loop_records.reset();
  loop_vertex_records.reset();
}

namespace {
trans edge_frame_inverse(vec3 p1, vec3 p2, vec3 p3) {
  trans frame;
  frame.origin = p2;
  frame.X_axis = vec3_subtract(p3, p2);
  frame.Y_axis = vec3_subtract(p1, p2);
  frame.Z_axis = vec3_cross(frame.X_axis, frame.Y_axis);
  return invert_trans(frame);
}

vec3 on_plane_z0(vec3 p) { return vec3{p.x, p.y, 0}; }
}  // namespace

triangle *new_triangle(vertex *v1, vertex *v2, vertex *v3, face *f) {
  triangle *t = triangle_records.take();
  t->inverse = edge_frame_inverse(vertex_position(v1), vertex_position(v2), vertex_position(v3));
  t->vertices[0] = v1;
  t->vertices[1] = v2;
  t->vertices[2] = v3;
  t->face = f;
  t->next = nullptr;
  return t;
}

void flatten_triangle_frames(triangle *list) {
  for (triangle *t = list; t; t = t->next)
    t->inverse = edge_frame_inverse(on_plane_z0(vertex_position(t->vertices[0])),
                                    on_plane_z0(vertex_position(t->vertices[1])),
                                    on_plane_z0(vertex_position(t->vertices[2])));
}

void free_triangles(triangle *&list) {
  give_list(triangle_records, list);
  list = nullptr;
}

int projection_dropped_axis(vec3 n) {
  if (std::fabs(n.z) > std::fabs(n.y)) return 2;
  if (std::fabs(n.y) > std::fabs(n.x)) return 1;
  return 0;
}

// Plane loops.

plane_loop *new_plane_loop() { return loop_records.take(); }

void add_plane_vertex(plane_loop *loop, int index, vec2 position) {
  plane_vertex *v = loop_vertex_records.take();
  v->index = index;
  v->position = position;
  append_to_list(loop->first, loop->last, v);
  loop->count++;
}

static plane_vertex *copy_plane_vertex(const plane_vertex *v) {
  plane_vertex *copy = loop_vertex_records.take();
  *copy = *v;
  copy->next = nullptr;
  return copy;
}

// Returns a loop and its vertices to the free lists, whether it is a list
// or a ring.
static void free_plane_loop(plane_loop *loop) {
  plane_vertex *v = loop->first;
  for (int i = 0; i < loop->count; i++) {
    plane_vertex *next = v->next;
    loop_vertex_records.give(v);
    v = next;
  }
  loop_records.give(loop);
}

void free_plane_loops(plane_loop *&chain) {
  while (chain) {
    plane_loop *next = chain->next;
    free_plane_loop(chain);
    chain = next;
  }
}

static void close_ring(plane_loop *loop) { loop->last->next = loop->first; }

// The successor of a vertex of a loop that may still be open.
static plane_vertex *loop_next(const plane_loop *loop, const plane_vertex *v) {
  return v->next ? v->next : loop->first;
}

// Orientation.

static double cross_2d(vec2 a, vec2 b) { return double(a.x) * b.y - double(a.y) * b.x; }

// The unit vector from a to b; the zero vector when they coincide.
static vec2 unit_direction(vec2 a, vec2 b) {
  double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return vec2{0, 0};
  return vec2{float(dx / length), float(dy / length)};
}

// Convex with respect to the loop's own direction: the turn from edge
// direction a to edge direction b goes the loop's way.
static unsigned char convex_turn(const plane_loop *loop, vec2 a, vec2 b) {
  double c = cross_2d(a, b);
  return loop->counterclockwise ? c > 0 : c < 0;
}

void orient_plane_loop(plane_loop *loop) {
  plane_vertex *v = loop->first;
  for (int i = 0; i < loop->count; i++, v = v->next)
    v->direction = unit_direction(v->position, loop_next(loop, v)->position);

  double left = 0, right = 0;
  plane_vertex *r = loop->last;
  v = loop->first;
  for (int i = 0; i < loop->count; i++, r = v, v = v->next) {
    double d = double(r->direction.x) * v->direction.x + double(r->direction.y) * v->direction.y;
    if (d > 1) d = 1;
    if (d < -1) d = -1;
    double c = cross_2d(r->direction, v->direction);
    if (c > 0)
      left += std::acos(d);
    else
      right += std::acos(d);
  }
  loop->counterclockwise = right < left;

  r = loop->last;
  v = loop->first;
  for (int i = 0; i < loop->count; i++, r = v, v = v->next)
    v->convex = convex_turn(loop, r->direction, v->direction);
}

void reverse_plane_loop(plane_loop *loop) {
  plane_vertex *previous = nullptr, *v = loop->first;
  for (int i = 0; i < loop->count; i++) {
    plane_vertex *next = v->next;
    v->next = previous;
    previous = v;
    v = next;
  }
  loop->last = loop->first;
  loop->first = previous;
  if (loop->last) loop->last->next = nullptr;
  loop->counterclockwise = !loop->counterclockwise;
}

// Crossing tests.

bool plane_segments_cross(vec2 p1, vec2 p2, vec2 q1, vec2 q2, bool inclusive) {
  double ox = double(p2.x) - p1.x, oy = double(p2.y) - p1.y;
  double tx = double(q2.x) - q1.x, ty = double(q2.y) - q1.y;
  double ux = double(p1.x) - q1.x, uy = double(p1.y) - q1.y;
  double den = ox * ty - oy * tx;
  if (den == 0) return false;
  double r = (uy * tx - ux * ty) / den;
  double s =
      std::fabs(tx) > std::fabs(ty) ? (p1.x + r * ox - q1.x) / tx : (p1.y + r * oy - q1.y) / ty;
  if (inclusive) return r >= 0 && r <= 1 && s >= 0 && s <= 1;
  return r > 0 && r < 1 && s > 0 && s < 1;
}

static bool same_place(const plane_vertex *a, const plane_vertex *b) {
  return a->position.x == b->position.x && a->position.y == b->position.y;
}

// Whether an edge of the ring that touches neither a nor b crosses the
// diagonal a-b; ends touching count when a is not convex. The copies that
// bridging makes stand where their originals do: an edge from a copy of a
// or b can only meet the diagonal at that end, so it does not block.
static bool diagonal_blocked(const plane_vertex *ring, const plane_vertex *a,
                             const plane_vertex *b) {
  bool inclusive = !a->convex;
  const plane_vertex *c = ring;
  do {
    const plane_vertex *d = c->next;
    if (!same_place(c, a) && !same_place(c, b) && !same_place(d, a) && !same_place(d, b) &&
        plane_segments_cross(a->position, b->position, c->position, d->position, inclusive))
      return true;
    c = d;
  } while (c != ring);
  return false;
}

// Whether q lies strictly to the left of the line from a to b, for a
// loop that runs the way of sign (1 counterclockwise, -1 clockwise): on
// the side where the loop's inside is.
static bool inside_of(double sign, vec2 a, vec2 b, vec2 q) {
  return sign * ((double(b.x) - a.x) * (double(q.y) - a.y) -
                 (double(b.y) - a.y) * (double(q.x) - a.x)) >
         0;
}

static double loop_sign(const plane_loop *loop) { return loop->counterclockwise ? 1 : -1; }

// Whether a vertex of the ring other than v, n and m lies strictly inside
// the triangle (v, n, m). Where a hole is bridged in, a run of the ring
// can start at a copy of n and lie inside the triangle without crossing
// its diagonal; one of its vertices is then inside.
static bool vertex_inside_ear(const plane_loop *loop, const plane_vertex *v,
                              const plane_vertex *n, const plane_vertex *m) {
  double sign = loop_sign(loop);
  for (const plane_vertex *q = m->next; q != v; q = q->next)
    if (inside_of(sign, v->position, n->position, q->position) &&
        inside_of(sign, n->position, m->position, q->position) &&
        inside_of(sign, m->position, v->position, q->position))
      return true;
  return false;
}

// Whether the direction from at toward q leaves at into the inside of the
// loop, between the edges from prev and to next.
static bool inside_corner(double sign, vec2 prev, vec2 at, vec2 next, vec2 q) {
  if (inside_of(sign, prev, at, next))
    return inside_of(sign, prev, at, q) && inside_of(sign, at, next, q);
  return inside_of(sign, prev, at, q) || inside_of(sign, at, next, q);
}

// Merging holes.

static bool bridge_blocked(const plane_loop *outer, const plane_loop *holes,
                           const plane_vertex *h, const plane_vertex *w) {
  if (diagonal_blocked(outer->first, h, w)) return true;
  for (const plane_loop *k = holes; k; k = k->next)
    if (diagonal_blocked(k->first, h, w)) return true;
  return false;
}

// Splices the first hole into the outer ring through a bridge from its
// first vertex to the first outer vertex that sees it; false when no
// outer vertex does.
static bool bridge_hole(plane_loop *outer, plane_loop *holes) {
  plane_loop *hole = holes;
  plane_vertex *h = hole->first;
  plane_vertex *p = outer->last, *w = outer->first;
  double sign = loop_sign(outer);
  do {
    // Once a hole is bridged to w, copies of w stand at one place, each
    // with its own corner of the angle at w: the bridge goes to the copy
    // whose corner it leaves from, and into the region at h.
    if (inside_corner(sign, p->position, w->position, w->next->position, h->position) &&
        inside_corner(sign, hole->last->position, h->position, h->next->position, w->position) &&
        !bridge_blocked(outer, holes, h, w)) {
      plane_vertex *w_copy = copy_plane_vertex(w), *h_copy = copy_plane_vertex(h);
      p->next = w_copy;
      w_copy->next = h;
      hole->last->next = h_copy;
      h_copy->next = w;
      outer->first = w_copy;
      outer->last = p;
      outer->count += hole->count + 2;
      return true;
    }
    p = w;
    w = w->next;
  } while (w != outer->first);
  return false;
}

void merge_plane_holes(plane_loop *outer) {
  orient_plane_loop(outer);
  if (!outer->next) return;
  int remaining = 0;
  for (plane_loop *hole = outer->next; hole; hole = hole->next) {
    orient_plane_loop(hole);
    if (hole->counterclockwise == outer->counterclockwise) reverse_plane_loop(hole);
    remaining++;
  }
  for (plane_loop *loop = outer; loop; loop = loop->next) close_ring(loop);

  plane_loop *holes = outer->next;
  outer->next = nullptr;
  int failures = 0;
  while (holes && failures < remaining) {
    plane_loop *hole = holes;
    if (bridge_hole(outer, holes)) {
      holes = hole->next;
      hole->count = 0;  // its vertices belong to the outline now
      free_plane_loop(hole);
      remaining--;
      failures = 0;
    } else if (hole->next) {
      holes = hole->next;
      plane_loop *tail = holes;
      while (tail->next) tail = tail->next;
      tail->next = hole;
      hole->next = nullptr;
      failures++;
    } else {
      failures++;
    }
  }
  free_plane_loops(holes);
  outer->last->next = nullptr;
}

// Ear clipping.

// Cuts the ear (v, n, m) off the ring: the triangle is appended and the
// convexity at v and m is judged again.
static void cut_ear(plane_loop *loop, plane_vertex *b, plane_vertex *v,
                    std::vector<plane_triangle> &triangles) {
  plane_vertex *n = v->next, *m = n->next;
  triangles.push_back(plane_triangle{v->index, n->index, m->index});
  if (loop->first == n) loop->first = m;
  if (loop->last == n) loop->last = v;
  loop_vertex_records.give(n);
  loop->count--;
  v->next = m;
  v->direction = unit_direction(v->position, m->position);
  v->convex = convex_turn(loop, b->direction, v->direction);
  m->convex = convex_turn(loop, v->direction, m->direction);
}

enum class ear_rule { after_reflex, before_reflex, convex };

static bool ear_shape(ear_rule rule, const plane_vertex *v, const plane_vertex *n,
                      const plane_vertex *m) {
  switch (rule) {
    case ear_rule::after_reflex:
      return !v->convex && n->convex;
    case ear_rule::before_reflex:
      return n->convex && !m->convex;
    case ear_rule::convex:
      return n->convex;
  }
  return false;
}

// One pass around the ring from v (with predecessor b), cutting every ear
// of the rule whose diagonal is not blocked; it stays at a vertex after a
// cut and ends when it comes back to the last place it cut or started.
// Returns whether it cut.
static bool ear_pass(plane_loop *loop, ear_rule rule, plane_vertex *&b, plane_vertex *&v,
                     std::vector<plane_triangle> &triangles) {
  bool cut = false;
  plane_vertex *stop = v;
  while (loop->count > 3) {
    plane_vertex *n = v->next, *m = n->next;
    if (ear_shape(rule, v, n, m) && !diagonal_blocked(v, v, m) &&
        !vertex_inside_ear(loop, v, n, m)) {
      cut_ear(loop, b, v, triangles);
      stop = v;
      cut = true;
    } else {
      b = v;
      v = n;
      if (v == stop) break;
    }
  }
  return cut;
}

void clip_plane_ears(plane_loop *loop, std::vector<plane_triangle> &triangles) {
  orient_plane_loop(loop);
  close_ring(loop);
  plane_vertex *b = loop->last, *v = loop->first;
  while (loop->count > 3) {
    bool cut;
    do {
      cut = ear_pass(loop, ear_rule::after_reflex, b, v, triangles);
      cut = ear_pass(loop, ear_rule::before_reflex, b, v, triangles) || cut;
    } while (cut && loop->count > 3);
    if (loop->count > 3 && !ear_pass(loop, ear_rule::convex, b, v, triangles)) {
      while (loop->count > 3) cut_ear(loop, b, v, triangles);
    }
  }
  plane_vertex *first = loop->first;
  triangles.push_back(plane_triangle{first->index, first->next->index, first->next->next->index});
  loop->last = first->next->next;
  loop->last->next = nullptr;
}

bool plane_quad_concave_at_b_or_d(const vec2 p[4]) {
  double area = 0;
  for (int i = 0; i < 4; i++) {
    vec2 a = p[i], b = p[(i + 1) % 4];
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  if (area == 0) return false;
  for (int corner : {1, 3}) {
    vec2 in{p[corner].x - p[corner - 1].x, p[corner].y - p[corner - 1].y};
    vec2 out{p[(corner + 1) % 4].x - p[corner].x, p[(corner + 1) % 4].y - p[corner].y};
    if (cross_2d(in, out) * area < 0) return true;
  }
  return false;
}

// Faces.

static void push_triangle(triangle *&list, vertex *a, vertex *b, vertex *c, face *f) {
  triangle *t = new_triangle(a, b, c, f);
  t->next = list;
  list = t;
}

// The position of a point in the plane that a loop with normal n is
// projected onto.
static vec2 projected(vec3 p, int dropped) {
  if (dropped == 2) return vec2{p.x, p.y};
  if (dropped == 1) return vec2{p.x, p.z};
  return vec2{p.y, p.z};
}

// The vertex at the end of the loop, projected, and known by its index.
static void add_loop_vertex(plane_loop *loop, vertex *v, int dropped) {
  add_plane_vertex(loop, int(face_vertices.size()), projected(vertex_position(v), dropped));
  face_vertices.push_back(v);
}

// One vertex per directed edge of the cycle: the edge's start.
static plane_loop *make_cycle_loop(const cycle *c, int dropped) {
  plane_loop *loop = new_plane_loop();
  for (const directed_edge *d = c->directed_edges; d; d = d->next)
    add_loop_vertex(loop, d->orientation ? d->edge->first_vertex : d->edge->second_vertex, dropped);
  return loop;
}

static int face_dropped_axis(const face *f) {
  return projection_dropped_axis(f->geometry ? f->geometry->normal : vec3{0, 0, 0});
}

// The outline of a face followed by its holes, in the reverse of their
// cycle order, projected by the face normal. A loop of fewer than three
// vertices (a cycle whose edges collapsed) bounds nothing: a hole of that
// kind is left out, and an outline of that kind gives no loops at all.
static plane_loop *make_face_loops(const face *f) {
  const cycle *outline = f->cycles;
  if (!outline) return nullptr;
  face_vertices.clear();
  int dropped = face_dropped_axis(f);
  plane_loop *outer = make_cycle_loop(outline, dropped);
  if (outer->count < 3) {
    free_plane_loops(outer);
    return nullptr;
  }
  for (const cycle *c = outline->next; c; c = c->next) {
    plane_loop *hole = make_cycle_loop(c, dropped);
    if (hole->count < 3) {
      free_plane_loop(hole);
      continue;
    }
    hole->next = outer->next;
    outer->next = hole;
  }
  return outer;
}

// Whether the quad a, b, c, d lies in one plane and turns against its own
// direction at b or at d, where the diagonal a-c runs outside it.
static bool planar_quad_concave_at_b_or_d(const vec3 p[4]) {
  // The area normal (sum of the corners' cross products) has the quad's
  // own direction even when it is concave.
  double n[3] = {0, 0, 0};
  double size = 0;
  for (int i = 0; i < 4; i++) {
    vec3 a = p[i], b = p[(i + 1) % 4];
    n[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
    n[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
    n[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    size = std::fmax(size, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length == 0 || size == 0) return false;
  for (double &component : n) component /= length;
  for (int i = 1; i < 4; i++) {
    double off = (double(p[i].x) - p[0].x) * n[0] + (double(p[i].y) - p[0].y) * n[1] +
                 (double(p[i].z) - p[0].z) * n[2];
    if (std::fabs(off) > 1e-4 * size) return false;
  }
  // Seen along the largest component of the normal the quad keeps its
  // shape and its turns.
  double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  int dropped = az >= ax && az >= ay ? 2 : ay >= ax ? 1 : 0;
  vec2 q[4];
  for (int i = 0; i < 4; i++) q[i] = projected(p[i], dropped);
  return plane_quad_concave_at_b_or_d(q);
}

// A quad a, b, c, d gives (a, b, c) and (c, d, a); one that is planar and
// concave at b or d is split along b-d instead, as (b, c, d), (d, a, b).
static void triangulate_quad(const plane_loop *loop, face *f, triangle *&list) {
  vertex *q[4];
  vec3 p[4];
  const plane_vertex *v = loop->first;
  for (int i = 0; i < 4; i++, v = v->next) {
    q[i] = face_vertices[std::size_t(v->index)];
    p[i] = vertex_position(q[i]);
  }
  int s = planar_quad_concave_at_b_or_d(p) ? 1 : 0;
  push_triangle(list, q[(s + 2) % 4], q[(s + 3) % 4], q[s], f);
  push_triangle(list, q[s], q[(s + 1) % 4], q[(s + 2) % 4], f);
}

// The triangles of the face's loops (the outline and its holes), in
// front of the list; the loops are freed.
static void triangulate_loops(plane_loop *outer, face *f, triangle *&list) {
  if (!outer->next && outer->count == 3) {
    plane_vertex *a = outer->first;
    push_triangle(list, face_vertices[std::size_t(a->index)],
                  face_vertices[std::size_t(a->next->index)],
                  face_vertices[std::size_t(a->next->next->index)], f);
  } else if (!outer->next && outer->count == 4) {
    triangulate_quad(outer, f, list);
  } else {
    merge_plane_holes(outer);
    face_triangles.clear();
    clip_plane_ears(outer, face_triangles);
    for (const plane_triangle &t : face_triangles)
      push_triangle(list, face_vertices[std::size_t(t.a)], face_vertices[std::size_t(t.b)],
                    face_vertices[std::size_t(t.c)], f);
  }
  free_plane_loops(outer);
}

static void triangulate_face(face *f, triangle *&list) {
  plane_loop *outer = make_face_loops(f);
  if (outer) triangulate_loops(outer, f, list);
}

void triangulate_outline(face *f, vec3 normal, vertex *const *starts, int count,
                         triangle *&list) {
  if (count < 3) return;
  face_vertices.clear();
  int dropped = projection_dropped_axis(normal);
  plane_loop *outer = new_plane_loop();
  for (int i = 0; i < count; i++) add_loop_vertex(outer, starts[i], dropped);
  triangulate_loops(outer, f, list);
}

triangle *triangulate_surface(surface *s) {
  bind_point_geometries(s, s->geometry);
  bind_vertex_geometries(s, s->geometry);
  bind_face_geometries(s, s->geometry);
  triangle *list = nullptr;
  for (face *f = s->topology->faces; f; f = f->next) triangulate_face(f, list);
  return list;
}

// Printers.

void print_triangle(const triangle *t) {
  console_printf("triangle:\n");
  static const char *const formats[3] = {"point1 = % .5E% .5E% .5E\n", "point2 = % .5E% .5E% .5E\n",
                                         "point3 = % .5E% .5E% .5E\n"};
  for (int i = 0; i < 3; i++) {
    vec3 p = vertex_position(t->vertices[i]);
    console_printf(formats[i], double(p.x), double(p.y), double(p.z));
  }
}

void print_triangles(const triangle *list) {
  for (; list; list = list->next) print_triangle(list);
}
