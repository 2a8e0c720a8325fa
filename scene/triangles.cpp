// Triangulation of the faces of a surface.
#include "scene/triangles.h"

#include <cmath>

#include "base/console.h"
#include "scene/linked_lists.h"
#include "scene/xform_b_rep.h"

namespace {

// A vertex of a triangulation loop.
struct tri_vertex {
  struct vertex *vertex;
  unsigned char convex;  // with respect to the loop's own direction
  vec2 direction;        // unit vector to the next vertex (zero for a zero edge)
  vec2 position;         // in the projection plane
  tri_vertex *next;
};

// A loop of a face: its outline, or one of its holes (which follow it).
// Loops are lists whose last vertex links to nothing, closed into rings
// while holes are merged and ears are clipped.
struct tri_polygon {
  int count;
  vec3 normal;
  tri_vertex *first;
  tri_vertex *last;
  unsigned char counterclockwise;
  struct face *face;
  tri_polygon *next;
};

record_pool<triangle> triangle_records;
record_list<tri_polygon> loop_records;
record_list<tri_vertex> loop_vertex_records;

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

triangle *new_triangle(vertex *v1, vertex *v2, vertex *v3, face *f) {
  triangle *t = triangle_records.take();
  vec3 p1 = vertex_position(v1), p2 = vertex_position(v2), p3 = vertex_position(v3);
  trans frame;
  frame.origin = p2;
  frame.X_axis = vec3_subtract(p3, p2);
  frame.Y_axis = vec3_subtract(p1, p2);
  frame.Z_axis = vec3_cross(frame.X_axis, frame.Y_axis);
  t->inverse = invert_trans(frame);
  t->vertices[0] = v1;
  t->vertices[1] = v2;
  t->vertices[2] = v3;
  t->face = f;
  t->next = nullptr;
  return t;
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

// Loops.

static tri_polygon *new_tri_polygon(face *f) {
  tri_polygon *loop = loop_records.take();
  loop->normal = f->geometry ? f->geometry->normal : vec3{0, 0, 0};
  loop->face = f;
  return loop;
}

static void append_tri_vertex(tri_polygon *loop, vertex *v) {
  tri_vertex *tv = loop_vertex_records.take();
  tv->vertex = v;
  append_to_list(loop->first, loop->last, tv);
  loop->count++;
}

static tri_vertex *copy_tri_vertex(const tri_vertex *v) {
  tri_vertex *copy = loop_vertex_records.take();
  *copy = *v;
  copy->next = nullptr;
  return copy;
}

// Returns a loop and its vertices to the free lists, whether it is a list
// or a ring.
static void free_tri_polygon(tri_polygon *loop) {
  tri_vertex *v = loop->first;
  for (int i = 0; i < loop->count; i++) {
    tri_vertex *next = v->next;
    loop_vertex_records.give(v);
    v = next;
  }
  loop_records.give(loop);
}

// One vertex per directed edge of the cycle: the edge's start.
static tri_polygon *make_cycle_loop(const cycle *c) {
  tri_polygon *loop = new_tri_polygon(c->face);
  for (const directed_edge *d = c->directed_edges; d; d = d->next)
    append_tri_vertex(loop, d->orientation ? d->edge->first_vertex : d->edge->second_vertex);
  return loop;
}

// The outline of a face followed by its holes, in the reverse of their
// cycle order. A loop of fewer than three vertices (a cycle whose edges
// collapsed) bounds nothing: a hole of that kind is left out, and an
// outline of that kind gives no loops at all.
static tri_polygon *make_face_loops(const face *f) {
  const cycle *outline = f->cycles;
  if (!outline) return nullptr;
  tri_polygon *outer = make_cycle_loop(outline);
  if (outer->count < 3) {
    free_tri_polygon(outer);
    return nullptr;
  }
  for (const cycle *c = outline->next; c; c = c->next) {
    tri_polygon *hole = make_cycle_loop(c);
    if (hole->count < 3) {
      free_tri_polygon(hole);
      continue;
    }
    hole->next = outer->next;
    outer->next = hole;
  }
  return outer;
}

static void free_face_loops(tri_polygon *outer) {
  while (outer) {
    tri_polygon *next = outer->next;
    free_tri_polygon(outer);
    outer = next;
  }
}

static void close_ring(tri_polygon *loop) { loop->last->next = loop->first; }

// The successor of a vertex of a loop that may still be open.
static tri_vertex *loop_next(const tri_polygon *loop, const tri_vertex *v) {
  return v->next ? v->next : loop->first;
}

// Projection and orientation.

static void project_tri_polygon(tri_polygon *loop) {
  int dropped = projection_dropped_axis(loop->normal);
  tri_vertex *v = loop->first;
  for (int i = 0; i < loop->count; i++, v = v->next) {
    vec3 p = vertex_position(v->vertex);
    if (dropped == 2)
      v->position = vec2{p.x, p.y};
    else if (dropped == 1)
      v->position = vec2{p.x, p.z};
    else
      v->position = vec2{p.y, p.z};
  }
}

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
static unsigned char convex_turn(const tri_polygon *loop, vec2 a, vec2 b) {
  double c = cross_2d(a, b);
  return loop->counterclockwise ? c > 0 : c < 0;
}

// Edge directions, the turning direction of the whole loop (the larger of
// the summed left and right turning angles) and every vertex's convexity.
static void orient_tri_polygon(tri_polygon *loop) {
  tri_vertex *v = loop->first;
  for (int i = 0; i < loop->count; i++, v = v->next)
    v->direction = unit_direction(v->position, loop_next(loop, v)->position);

  double left = 0, right = 0;
  tri_vertex *r = loop->last;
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

static void reverse_tri_polygon(tri_polygon *loop) {
  tri_vertex *previous = nullptr, *v = loop->first;
  while (v) {
    tri_vertex *next = v->next;
    v->next = previous;
    previous = v;
    v = next;
  }
  loop->last = loop->first;
  loop->first = previous;
  loop->counterclockwise = !loop->counterclockwise;
}

// Crossing tests.

// Whether segments p1-p2 and q1-q2 cross; inclusive counts touching ends.
static bool loop_segments_cross(vec2 p1, vec2 p2, vec2 q1, vec2 q2, bool inclusive) {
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

static bool same_place(const tri_vertex *a, const tri_vertex *b) {
  return a->position.x == b->position.x && a->position.y == b->position.y;
}

// Whether an edge of the ring that touches neither a nor b crosses the
// diagonal a-b; ends touching count when a is not convex. The copies that
// bridging makes stand where their originals do: an edge from a copy of a
// or b can only meet the diagonal at that end, so it does not block.
static bool diagonal_blocked(const tri_vertex *ring, const tri_vertex *a, const tri_vertex *b) {
  bool inclusive = !a->convex;
  const tri_vertex *c = ring;
  do {
    const tri_vertex *d = c->next;
    if (!same_place(c, a) && !same_place(c, b) && !same_place(d, a) && !same_place(d, b) &&
        loop_segments_cross(a->position, b->position, c->position, d->position, inclusive))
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

static double loop_sign(const tri_polygon *loop) { return loop->counterclockwise ? 1 : -1; }

// Whether a vertex of the ring other than v, n and m lies strictly inside
// the triangle (v, n, m). Where a hole is bridged in, a run of the ring
// can start at a copy of n and lie inside the triangle without crossing
// its diagonal; one of its vertices is then inside.
static bool vertex_inside_ear(const tri_polygon *loop, const tri_vertex *v, const tri_vertex *n,
                              const tri_vertex *m) {
  double sign = loop_sign(loop);
  for (const tri_vertex *q = m->next; q != v; q = q->next)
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

static bool bridge_blocked(const tri_polygon *outer, const tri_polygon *holes, const tri_vertex *h,
                           const tri_vertex *w) {
  if (diagonal_blocked(outer->first, h, w)) return true;
  for (const tri_polygon *k = holes; k; k = k->next)
    if (diagonal_blocked(k->first, h, w)) return true;
  return false;
}

// Splices the first hole into the outer ring through a bridge from its
// first vertex to the first outer vertex that sees it; false when no
// outer vertex does.
static bool bridge_hole(tri_polygon *outer, tri_polygon *holes) {
  tri_polygon *hole = holes;
  tri_vertex *h = hole->first;
  tri_vertex *p = outer->last, *w = outer->first;
  double sign = loop_sign(outer);
  do {
    // Once a hole is bridged to w, copies of w stand at one place, each
    // with its own corner of the angle at w: the bridge goes to the copy
    // whose corner it leaves from, and into the region at h.
    if (inside_corner(sign, p->position, w->position, w->next->position, h->position) &&
        inside_corner(sign, hole->last->position, h->position, h->next->position, w->position) &&
        !bridge_blocked(outer, holes, h, w)) {
      tri_vertex *w_copy = copy_tri_vertex(w), *h_copy = copy_tri_vertex(h);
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

// Joins every hole that can be bridged into the outline. A hole that no
// outer vertex sees is retried after the others; once a whole round of
// the remaining holes bridges nothing, they are left out.
static void merge_holes(tri_polygon *outer) {
  orient_tri_polygon(outer);
  int remaining = 0;
  for (tri_polygon *hole = outer->next; hole; hole = hole->next) {
    orient_tri_polygon(hole);
    if (hole->counterclockwise == outer->counterclockwise) reverse_tri_polygon(hole);
    remaining++;
  }
  for (tri_polygon *loop = outer; loop; loop = loop->next) close_ring(loop);

  tri_polygon *holes = outer->next;
  outer->next = nullptr;
  int failures = 0;
  while (holes && failures < remaining) {
    tri_polygon *hole = holes;
    if (bridge_hole(outer, holes)) {
      holes = hole->next;
      hole->count = 0;  // its vertices belong to the outline now
      free_tri_polygon(hole);
      remaining--;
      failures = 0;
    } else if (hole->next) {
      holes = hole->next;
      tri_polygon *tail = holes;
      while (tail->next) tail = tail->next;
      tail->next = hole;
      hole->next = nullptr;
      failures++;
    } else {
      failures++;
    }
  }
  free_face_loops(holes);
  outer->last->next = nullptr;
}

// Ear clipping.

// Cuts the ear (v, n, m) off the ring: the triangle goes in front of the
// list and the convexity at v and m is judged again.
static void cut_ear(tri_polygon *loop, tri_vertex *b, tri_vertex *v, triangle *&list) {
  tri_vertex *n = v->next, *m = n->next;
  triangle *t = new_triangle(v->vertex, n->vertex, m->vertex, loop->face);
  t->next = list;
  list = t;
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

static bool ear_shape(ear_rule rule, const tri_vertex *v, const tri_vertex *n,
                      const tri_vertex *m) {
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
static bool ear_pass(tri_polygon *loop, ear_rule rule, tri_vertex *&b, tri_vertex *&v,
                     triangle *&list) {
  bool cut = false;
  tri_vertex *stop = v;
  while (loop->count > 3) {
    tri_vertex *n = v->next, *m = n->next;
    if (ear_shape(rule, v, n, m) && !diagonal_blocked(v, v, m) &&
        !vertex_inside_ear(loop, v, n, m)) {
      cut_ear(loop, b, v, list);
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

// Cuts the single loop into triangles in front of the list. Ears next to
// a reflex vertex are cut first, as long as any are found; then any
// convex ear whose diagonal is clear, and back to the first kind; only
// when none is left is the rest cut as a fan without tests (a face that
// is not a simple polygon).
static void clip_ears(tri_polygon *loop, triangle *&list) {
  project_tri_polygon(loop);
  orient_tri_polygon(loop);
  close_ring(loop);
  tri_vertex *b = loop->last, *v = loop->first;
  while (loop->count > 3) {
    bool cut;
    do {
      cut = ear_pass(loop, ear_rule::after_reflex, b, v, list);
      cut = ear_pass(loop, ear_rule::before_reflex, b, v, list) || cut;
    } while (cut && loop->count > 3);
    if (loop->count > 3 && !ear_pass(loop, ear_rule::convex, b, v, list)) {
      while (loop->count > 3) cut_ear(loop, b, v, list);
    }
  }
  tri_vertex *first = loop->first;
  triangle *t =
      new_triangle(first->vertex, first->next->vertex, first->next->next->vertex, loop->face);
  t->next = list;
  list = t;
}

// Faces.

static void push_triangle(triangle *&list, vertex *a, vertex *b, vertex *c, face *f) {
  triangle *t = new_triangle(a, b, c, f);
  t->next = list;
  list = t;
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
  for (int corner : {1, 3}) {
    vec3 in = vec3_subtract(p[corner], p[corner - 1]);
    vec3 out = vec3_subtract(p[(corner + 1) % 4], p[corner]);
    vec3 turn = vec3_cross(in, out);
    if (turn.x * n[0] + turn.y * n[1] + turn.z * n[2] < 0) return true;
  }
  return false;
}

// A quad a, b, c, d gives (a, b, c) and (c, d, a); one that is planar and
// concave at b or d is split along b-d instead, as (b, c, d), (d, a, b).
static void triangulate_quad(const tri_polygon *loop, triangle *&list) {
  vertex *q[4];
  vec3 p[4];
  tri_vertex *v = loop->first;
  for (int i = 0; i < 4; i++, v = v->next) {
    q[i] = v->vertex;
    p[i] = vertex_position(q[i]);
  }
  int s = planar_quad_concave_at_b_or_d(p) ? 1 : 0;
  push_triangle(list, q[(s + 2) % 4], q[(s + 3) % 4], q[s], loop->face);
  push_triangle(list, q[s], q[(s + 1) % 4], q[(s + 2) % 4], loop->face);
}

static void triangulate_face(face *f, triangle *&list) {
  tri_polygon *outer = make_face_loops(f);
  if (!outer) return;
  if (!outer->next && outer->count == 3) {
    tri_vertex *a = outer->first;
    push_triangle(list, a->vertex, a->next->vertex, a->next->next->vertex, f);
  } else if (!outer->next && outer->count == 4) {
    triangulate_quad(outer, list);
  } else {
    for (tri_polygon *loop = outer; loop; loop = loop->next) project_tri_polygon(loop);
    if (outer->next) merge_holes(outer);
    clip_ears(outer, list);
  }
  free_face_loops(outer);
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
