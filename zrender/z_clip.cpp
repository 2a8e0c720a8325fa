// Clipping and projection of the pipeline lists.
#include "zrender/z_clip.h"

#include "base/error_stops.h"
#include "display/picture_geometry.h"
#include "scene/project.h"
#include "scene/state_vars.h"

#include <cmath>

// One side of a clip: a plane through the eye (camera coordinates) or a
// bound of the picture on one projected coordinate.
struct clip_side {
  bool on_screen;
  vec3 normal;  // plane: points into the kept side
  int axis;     // screen: 0 for x, 1 for y
  float bound;
  bool upper;   // screen: the coordinate must not exceed the bound
};

static clip_side plane_side(vec3 n) { return clip_side{false, n, 0, 0, false}; }
static clip_side screen_side(int axis, float bound, bool upper) {
  return clip_side{true, vec3_zero, axis, bound, upper};
}

static vec3 position(const z_vertex &v) { return vec3{v.x, v.y, v.z}; }

static bool outside(const clip_side &side, const z_vertex &v) {
  if (!side.on_screen) return vec3_dot(side.normal, position(v)) < clip_tolerance;
  float c = side.axis == 0 ? v.x : v.y;
  return side.upper ? c > side.bound : c < side.bound;
}

static float crossing_t(const clip_side &side, const z_vertex &c, const z_vertex &s) {
  if (!side.on_screen) {
    vec3 pc = position(c);
    return -vec3_dot(side.normal, pc) / vec3_dot(side.normal, vec3_subtract(position(s), pc));
  }
  float cc = side.axis == 0 ? c.x : c.y, sc = side.axis == 0 ? s.x : s.y;
  return (side.bound - cc) / (sc - cc);
}

static vec3 lerp(vec3 a, vec3 b, float t) { return vec3_add(a, vec3_scale(vec3_subtract(b, a), t)); }

// Where a screen crossing at t along c -> s lies on the surface between
// them. A perspective depth is -1 / camera y, which runs linearly over the
// picture while the surface point does not: the point at t on the picture
// is the one at t s.z / ((1 - t) c.z + t s.z) in camera space. Other
// projections, and the camera-space clips, take t as it is.
static float surface_t(const clip_side &side, const z_vertex &c, const z_vertex &s, float t) {
  if (!side.on_screen || render_state.projection != perspective) return t;
  float near_part = (1 - t) * c.z, far_part = t * s.z, sum = near_part + far_part;
  float u = far_part / sum;
  return std::isfinite(u) && u >= 0 && u <= 1 ? u : t;
}

// The vertex at t along c -> s, with the values that the colour kind
// carries interpolated (at the surface point) and the rest taken from c.
static z_vertex crossing(const clip_side &side, const z_vertex &c, const z_vertex &s, int kind) {
  float t = crossing_t(side, c, s);
  z_vertex v = c;
  vec3 p = lerp(position(c), position(s), t);
  v.x = p.x, v.y = p.y, v.z = p.z;
  float u = kind == one_color ? t : surface_t(side, c, s, t);
  if (kind != one_color) v.color = lerp(c.color, s.color, u);
  if (kind == exact_values) {
    v.location = lerp(c.location, s.location, u);
    v.parametric = lerp(c.parametric, s.parametric, u);
    v.surface_vector1 = lerp(c.surface_vector1, s.surface_vector1, u);
    v.surface_vector2 = lerp(c.surface_vector2, s.surface_vector2, u);
  }
  v.next = nullptr;
  return v;
}

// Puts the rebuilt vertices of fresh into p, keeping p's place in its
// list, and frees the old ones with fresh.
static void take_result(z_polygon *p, z_polygon *fresh) {
  swap_z_polygons(p, fresh);
  free_z_polygon(fresh);
}

// Sutherland-Hodgman against one side, the vertices a closed ring.
static void clip_polygon_side(z_polygon *p, const clip_side &side) {
  if (!p->first) return;
  z_polygon *fresh = new_z_polygon(p->color_kind);
  for (const z_vertex *c = p->first; c; c = c->next) {
    const z_vertex *s = c->next ? c->next : p->first;
    bool c_out = outside(side, *c), s_out = outside(side, *s);
    if (!c_out) add_z_vertex_full(fresh, *c);
    if (c_out != s_out) add_z_vertex_full(fresh, crossing(side, *c, *s, p->color_kind));
  }
  take_result(p, fresh);
}

void clip_polygon_to_plane(z_polygon *p, vec3 normal) { clip_polygon_side(p, plane_side(normal)); }

void clip_polygon_to_pyramid(z_polygon *p, const view_pyramid &pyramid) {
  clip_polygon_to_plane(p, pyramid.left_normal);
  clip_polygon_to_plane(p, pyramid.right_normal);
  clip_polygon_to_plane(p, pyramid.bottom_normal);
  clip_polygon_to_plane(p, pyramid.top_normal);
}

// The picture's sides in clipping order: x >= low, x <= width,
// y <= height, y >= low.
static int screen_sides(clip_side sides[4], float low) {
  sides[0] = screen_side(0, low, false);
  sides[1] = screen_side(0, float(picture_width), true);
  sides[2] = screen_side(1, float(picture_height), true);
  sides[3] = screen_side(1, low, false);
  return 4;
}

void clip_polygon_to_screen(z_polygon *p) {
  clip_side sides[4];
  // A pixel is filled when it lies below a polygon's top edge and right
  // of its left edge, so the low sides lie one pixel outside the picture:
  // a polygon covering it then fills row 0 and column 0 too (the scan
  // clamps what lies outside the buffers).
  for (int i = 0, n = screen_sides(sides, -1); i < n; i++) clip_polygon_side(p, sides[i]);
}

void clip_polygons_to_screen(z_polygon *chain) {
  for (z_polygon *p = chain; p; p = p->next) clip_polygon_to_screen(p);
}

// Cuts one polyline into its pieces inside the side: the first piece
// takes its place, the others follow it. Returns the last piece.
static z_polygon *clip_line_side(z_polygon *p, const clip_side &side) {
  if (!p->first || !p->first->next) return p;
  z_polygon *first = new_z_polygon(p->color_kind), *piece = first, *last = first;
  for (const z_vertex *c = p->first; c->next; c = c->next) {
    const z_vertex *s = c->next;
    bool c_out = outside(side, *c), s_out = outside(side, *s), s_last = !s->next;
    if (!c_out) {
      add_z_vertex_full(piece, *c);
      if (s_out)
        add_z_vertex_full(piece, crossing(side, *c, *s, p->color_kind));
      else if (s_last)
        add_z_vertex_full(piece, *s);
    } else if (!s_out) {
      if (piece->first) {
        piece = new_z_polygon(p->color_kind);
        last->next = piece;
        last = piece;
      }
      add_z_vertex_full(piece, crossing(side, *c, *s, p->color_kind));
      if (s_last) add_z_vertex_full(piece, *s);
    }
  }
  z_polygon *rest = first->next;
  first->next = nullptr;
  take_result(p, first);
  if (!rest) return p;
  last->next = p->next;
  p->next = rest;
  return last;
}

static void clip_lines_side(z_polygon *chain, const clip_side &side) {
  for (z_polygon *p = chain; p; p = p->next) p = clip_line_side(p, side);
}

void clip_lines_to_plane(z_polygon *chain, vec3 normal) { clip_lines_side(chain, plane_side(normal)); }

void clip_lines_to_pyramid(z_polygon *chain, const view_pyramid &pyramid) {
  clip_lines_to_plane(chain, pyramid.left_normal);
  clip_lines_to_plane(chain, pyramid.right_normal);
  clip_lines_to_plane(chain, pyramid.bottom_normal);
  clip_lines_to_plane(chain, pyramid.top_normal);
}

void clip_lines_to_screen(z_polygon *chain) {
  clip_side sides[4];
  for (int i = 0, n = screen_sides(sides, 0); i < n; i++) clip_lines_side(chain, sides[i]);
}

// Rebuilds the set from the points that keep says survive, in order.
template <class Keep>
static void filter_points(z_polygon *set, Keep keep) {
  if (!set) return;
  z_polygon *fresh = new_z_polygon(set->color_kind);
  for (const z_vertex *v = set->first; v; v = v->next)
    if (keep(*v)) add_z_vertex_full(fresh, *v);
  take_result(set, fresh);
}

void clip_points_to_plane(z_polygon *set, vec3 normal) {
  filter_points(set, [&](const z_vertex &v) { return vec3_dot(normal, position(v)) > 0; });
}

void clip_points_to_pyramid(z_polygon *set, const view_pyramid &pyramid) {
  filter_points(set, [&](const z_vertex &v) { return point_in_pyramid(position(v), pyramid); });
}

void clip_points_to_screen(z_polygon *set) {
  float w = float(picture_width), h = float(picture_height);
  filter_points(set, [&](const z_vertex &v) { return v.x > 0 && v.x < w && v.y > 0 && v.y < h; });
}

// The wide-view split works on chains: one polygon, or the pieces of one
// polyline.
static void clip_chain(z_polygon *chain, vec3 normal, bool lines) {
  if (lines) {
    clip_lines_to_plane(chain, normal);
  } else {
    for (z_polygon *p = chain; p; p = p->next) clip_polygon_to_plane(p, normal);
  }
}

static void clip_chain_two(z_polygon *chain, const wedge_pair &pair, bool lines) {
  clip_chain(chain, pair.first, lines);
  clip_chain(chain, pair.second, lines);
}

static z_polygon *copy_chain(const z_polygon *chain) {
  z_polygon *head = nullptr, *tail = nullptr;
  for (const z_polygon *p = chain; p; p = p->next) {
    z_polygon *copy = copy_z_polygon(p);
    copy->count = p->count;
    if (tail)
      tail->next = copy;
    else
      head = copy;
    tail = copy;
  }
  return head;
}

static z_polygon *chain_end(z_polygon *chain) {
  while (chain->next) chain = chain->next;
  return chain;
}

// Splits the detached chain p in eight; returns the last piece.
static z_polygon *split_wide(z_polygon *p, const view_pyramid &pyramid, bool lines) {
  z_polygon *back = copy_chain(p);
  clip_chain(p, vec3_y, lines);
  clip_chain(back, vec3_minus_y, lines);
  z_polygon *front[4] = {p, copy_chain(p), copy_chain(p), copy_chain(p)};
  z_polygon *rear[4] = {back, copy_chain(back), copy_chain(back), copy_chain(back)};
  const vec3 sides[4] = {pyramid.left_normal, pyramid.right_normal, pyramid.bottom_normal,
                         pyramid.top_normal};
  clip_chain_two(front[0], wedge_pairs[3], lines);
  for (int i = 1; i < 4; i++) clip_chain_two(front[i], wedge_pairs[i - 1], lines);
  for (int i = 0; i < 4; i++) {
    clip_chain_two(rear[i], wedge_pairs[i], lines);
    clip_chain(rear[i], vec3{sides[i].x, -sides[i].y, sides[i].z}, lines);
  }
  z_polygon *order[8] = {front[0], front[1], front[2], front[3], rear[0], rear[1], rear[2], rear[3]};
  for (int i = 0; i < 7; i++) chain_end(order[i])->next = order[i + 1];
  return chain_end(order[7]);
}

void split_polygon_wide_view(z_polygon *p, const view_pyramid &pyramid) {
  z_polygon *after = p->next;
  p->next = nullptr;
  split_wide(p, pyramid, false)->next = after;
}

void split_lines_wide_view(z_polygon *chain, const view_pyramid &pyramid) {
  for (z_polygon *p = chain; p;) {
    z_polygon *after = p->next;
    p->next = nullptr;
    z_polygon *last = split_wide(p, pyramid, true);
    last->next = after;
    p = after;
  }
}

// The camera points that each projection maps to finite numbers: not the
// eye, and for perspective views nothing in the eye's plane.
static bool projectable(vec3 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  switch (render_state.projection) {
    case orthographic:
      return true;
    case perspective:
      return p.y > 0;
    case fisheye:
      return p.x != 0 || p.y != 0 || p.z != 0;
    case panoramic:
      return p.x != 0 || p.y != 0;
    default:
      CASE_NOT_HANDLED();
  }
}

static bool project_vertex(z_vertex &v) {
  vec3 p = position(v);
  if (!projectable(p)) return false;
  vec3 q = project_point_depth(p);
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return false;
  v.x = q.x, v.y = q.y, v.z = q.z;
  return true;
}

// Empties the polygon, keeping its place.
static void drop_vertices(z_polygon *p) {
  z_polygon *fresh = new_z_polygon(p->color_kind);
  take_result(p, fresh);
}

void project_z_polygons(z_polygon *chain) {
  for (z_polygon *p = chain; p; p = p->next) {
    bool ok = true;
    for (z_vertex *v = p->first; v && ok; v = v->next) ok = project_vertex(*v);
    if (!ok) drop_vertices(p);
  }
}

// Points are dropped one by one.
static void project_points(z_polygon *set) {
  filter_points(set, [](const z_vertex &v) {
    z_vertex w = v;
    return project_vertex(w);
  });
  for (z_vertex *v = set ? set->first : nullptr; v; v = v->next) project_vertex(*v);
}

// The kinds of clip before projection.
enum class z_clip_case { parallel, pyramid_only, pyramid_and_screen, wide };

static z_clip_case clip_case() {
  switch (render_state.projection) {
    case orthographic:
      return z_clip_case::parallel;
    case perspective:
      return z_clip_case::pyramid_only;
    case fisheye:
    case panoramic:
      if (render_state.field_of_view < 180) return z_clip_case::pyramid_and_screen;
      if (render_state.field_of_view == 180) return z_clip_case::parallel;
      return z_clip_case::wide;
    default:
      CASE_NOT_HANDLED();
  }
}

void z_clip_polygons() {
  z_polygon *p = z_polygon_list;
  if (!p) return;
  switch (clip_case()) {
    case z_clip_case::parallel:
      clip_polygon_to_plane(p, vec3_y);
      break;
    case z_clip_case::pyramid_only:
      clip_polygon_to_pyramid(p, z_perspective_pyramid);
      break;
    case z_clip_case::pyramid_and_screen:
      clip_polygon_to_pyramid(p, fisheye_pyramid);
      break;
    case z_clip_case::wide:
      split_polygon_wide_view(p, fisheye_pyramid);
      break;
  }
  project_z_polygons(z_polygon_list);
  clip_polygons_to_screen(z_polygon_list);
}

void z_clip_lines() {
  z_polygon *chain = z_line_list;
  if (!chain) return;
  switch (clip_case()) {
    case z_clip_case::parallel:
      clip_lines_to_plane(chain, vec3_y);
      break;
    case z_clip_case::pyramid_only:
      clip_lines_to_pyramid(chain, perspective_pyramid);
      project_z_polygons(chain);
      return;
    case z_clip_case::pyramid_and_screen:
      clip_lines_to_pyramid(chain, fisheye_pyramid);
      break;
    case z_clip_case::wide:
      split_lines_wide_view(chain, fisheye_pyramid);
      break;
  }
  project_z_polygons(chain);
  clip_lines_to_screen(chain);
}

void z_clip_points() {
  z_polygon *set = z_point_list;
  if (!set) return;
  if (render_state.projection == orthographic) clip_points_to_plane(set, vec3_y);
  if (render_state.projection == perspective) {
    clip_points_to_pyramid(set, perspective_pyramid);
    project_points(set);
    return;
  }
  project_points(set);
  clip_points_to_screen(set);
}
