// Visibility of bounds against the view, and apparent sizes.
#include "zrender/visibility.h"

#include "base/enum_names.h"
#include "base/error_stops.h"
#include "scene/geometry/coord_axes.h"
#include "scene/state_vars.h"

#include <algorithm>
#include <cmath>

static const char *const visibility_names[] = {"completely_visible", "completely_invisible",
                                               "partially_visible"};

void print_visibility(int v) { PRINT_ENUM(visibility_names, v); }

// 0 stands for an infinite item, which has no corners to test; the callers then answer
// partially_visible.
static int corner_count(const bounds &b) {
  switch (b.bounding_kind) {
    case planar:
      return 4;
    case non_planar:
      return 8;
    case infinite_planar:
    case infinite_non_planar:
      return 0;
    default:
      CASE_NOT_HANDLED();
  }
}

// Counts the corners strictly on the side the normal points to. A corner exactly on the plane
// counts as outside, so a square lying in the plane is completely_invisible, while a box with 3 of
// its 8 corners inside is partially_visible.
visibility bounds_vs_plane(const bounds &b, vec3 point, vec3 normal) {
  int n = corner_count(b);
  if (n == 0) return partially_visible;
  int inside = 0;
  for (int i = 0; i < n; i++)
    if (vec3_dot(normal, vec3_subtract(b.corners[i], point)) > 0) inside++;
  if (inside == n) return completely_visible;
  if (inside == 0) return completely_invisible;
  return partially_visible;
}


// The edges of a square and of a box by corner index, in test order.
static const int square_edges[4][2] = {{2, 3}, {3, 1}, {1, 0}, {0, 2}};
// Each pair of corner indices differs in a single bit, as 5 and 7 do in the bit of value 2;
// box_axes relies on the same numbering.
static const int box_edges[12][2] = {{5, 7}, {7, 3}, {3, 1}, {1, 5}, {4, 6}, {6, 2},
                                     {2, 0}, {0, 4}, {4, 5}, {6, 7}, {2, 3}, {0, 1}};

// True only for an edge that passes through a side of the pyramid: one wholly inside moves no end,
// and one wholly outside is not visible.
static bool edge_crosses(vec3 a, vec3 b, const view_pyramid &pyramid) {
  segment3 s{a, b};
  bool visible, moved0, moved1;
  clip_to_pyramid(s, visible, moved0, moved1, pyramid);
  return visible && (moved0 || moved1);
}

// The 2-D coordinates of p on the plane that drops the largest component
// of n.
static vec2 drop_axis(vec3 p, vec3 n) {
  // Dropping the largest component keeps the flattened square from collapsing to a line, which
  // could happen if another axis were dropped.
  float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (ax > ay) {
    if (az < ax) return vec2{p.y, p.z};
    return vec2{p.x, p.y};
  }
  if (ay > az) return vec2{p.x, p.z};
  return vec2{p.x, p.y};
}

// Even-odd crossing rule over the closed polygon q[0..n-1].
static bool point_in_quad(vec2 p, const vec2 q[4]) {
  bool inside = false;
  for (int i = 0, j = 3; i < 4; j = i++) {
    // The ends must lie on different sides of p.y, so a horizontal edge is skipped and the
    // division below never has a zero divisor. A corner level with p counts as not above it, so
    // two edges meeting there are not both counted as one passes through.
    if ((q[i].y > p.y) != (q[j].y > p.y)) {
      double x = q[j].x + (double(p.y) - q[j].y) * (double(q[i].x) - q[j].x) /
                              (double(q[i].y) - q[j].y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

// The ray starts at the eye, the origin of camera coordinates. It meets the square's plane at r
// scaled by t, and that point is then tested against the square in two dimensions.
static bool ray_hits_square(vec3 r, const bounds &b) {
  const vec3 *c = b.corners;
  vec3 n = vec3_cross(vec3_subtract(c[2], c[0]), vec3_subtract(c[1], c[0]));
  float rn = vec3_dot(r, n);
  // A ray nearly parallel to the plane is taken to miss; dividing by rn would give a meaningless
  // t.
  if (std::fabs(rn) < epsilon) return false;
  float t = vec3_dot(c[0], n) / rn;
  // Rejects a plane behind or at the eye; written as a negation, it rejects a not-a-number t as
  // well.
  if (!(t >= epsilon)) return false;
  vec2 hit = drop_axis(vec3_scale(r, t), n);
  // The corners are taken in the order 0, 2, 3, 1, which goes round the square; index order would
  // cross over itself and spoil the even-odd rule.
  vec2 quad[4] = {drop_axis(c[0], n), drop_axis(c[2], n), drop_axis(c[3], n),
                  drop_axis(c[1], n)};
  return point_in_quad(hit, quad);
}

// The distance along direction, in multiples of its length, to the cube from -1 to 1 on each axis,
// or infinity on a miss. From outside, only the faces turned toward the ray are tried; from
// inside, only those it leaves by. Along +x from (-3, 0, 0) the face is x = -1 and t is 2; from
// the centre it is x = 1 and t is 1.
float ray_unit_cube(vec3 origin, vec3 direction) {
  float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
  bool outside = std::fabs(o[0]) > 1 || std::fabs(o[1]) > 1 || std::fabs(o[2]) > 1;
  float best = infinity;
  for (int axis = 0; axis < 3; axis++) {
    // A ray parallel to this pair of faces can meet the cube only through another pair.
    if (d[axis] == 0) continue;
    float sign = d[axis] > 0 ? 1.0f : -1.0f;
    float face = outside ? -sign : sign;
    float t = (face - o[axis]) / d[axis];
    if (!(t >= epsilon) || t >= best) continue;
    // The point at t lies on the face's plane; it is on the face itself only if the other two
    // coordinates are within -1 to 1.
    bool within = true;
    for (int other = 0; other < 3; other++)
      if (other != axis && std::fabs(o[other] + d[other] * t) > 1) within = false;
    if (within) best = t;
  }
  return best;
}

// The frame whose unit cube the box's corners are.
static coord_axes box_axes(const bounds &b) {
  // Corners 0 and 7 are opposite, so their midpoint is the centre. Indices 4, 2 and 1 each step
  // from corner 0 along one edge, and half of each edge is an axis of the frame.
  const vec3 *c = b.corners;
  trans frame{vec3_scale(vec3_add(c[0], c[7]), 0.5), vec3_scale(vec3_subtract(c[4], c[0]), 0.5),
              vec3_scale(vec3_subtract(c[2], c[0]), 0.5),
              vec3_scale(vec3_subtract(c[1], c[0]), 0.5)};
  return make_coord_axes(frame);
}

// A ray from the eye along r meets the box whose frame is axes.
static bool ray_hits_box(vec3 r, const coord_axes &axes) {
  // Carrying the ray into the box's frame turns a skewed or stretched box into the unit cube. The
  // direction is carried as a vector, without the frame's origin.
  vec3 origin = vec3_zero, direction = r;
  axes_unxform_point(origin, axes);
  axes_unxform_vector(direction, axes);
  return ray_unit_cube(origin, direction) != infinity;
}

// No corner lies outside a side plane of the pyramid, as clipping judges
// a point: then clipping moves no edge.
static bool corners_inside_sides(const vec3 *c, int n, const view_pyramid &pyramid) {
  // The side planes pass through the eye, so a dot product with the corner itself gives its side,
  // with no point on the plane to subtract.
  const vec3 planes[] = {pyramid.top_normal, pyramid.bottom_normal, pyramid.right_normal,
                         pyramid.left_normal};
  for (vec3 normal : planes)
    for (int i = 0; i < n; i++)
      if (vec3_dot(normal, c[i]) < clip_tolerance) return false;
  return true;
}

// Decides in three steps: an edge that crosses a side makes the item partial, and so does a corner
// ray of the view that meets the item. Otherwise the item does not straddle the border, and one
// corner speaks for all of it.
visibility bounds_vs_pyramid(const bounds &b, const view_pyramid &pyramid) {
  int n = corner_count(b);
  if (n == 0) return partially_visible;
  const vec3 *c = b.corners;
  if (!corners_inside_sides(c, n, pyramid)) {
    if (n == 4) {
      for (const auto &e : square_edges)
        if (edge_crosses(c[e[0]], c[e[1]], pyramid)) return partially_visible;
    } else {
      for (const auto &e : box_edges)
        if (edge_crosses(c[e[0]], c[e[1]], pyramid)) return partially_visible;
    }
  }
  // Catches an item that spans the view without any edge entering it, such as a wall filling the
  // picture. Without this test its corners, all outside, would make it completely_invisible.
  const vec3 rays[] = {pyramid.right_bottom, pyramid.left_bottom, pyramid.right_top,
                       pyramid.left_top};
  if (n == 4) {
    for (vec3 r : rays)
      if (ray_hits_square(r, b)) return partially_visible;
  } else {
    const coord_axes axes = box_axes(b);
    for (vec3 r : rays)
      if (ray_hits_box(r, axes)) return partially_visible;
  }
  return point_in_pyramid(c[0], pyramid) ? completely_visible : completely_invisible;
}

// Visibility against everything outside the pyramid: the two complete answers swap, and partial
// stays partial.
visibility bounds_vs_antipyramid(const bounds &b, const view_pyramid &pyramid) {
  visibility v = bounds_vs_pyramid(b, pyramid);
  if (v == completely_visible) return completely_invisible;
  if (v == completely_invisible) return completely_visible;
  return v;
}

// An inner test r, and when it finds the item outside the inner volume
// the outer test decides: anything but completely_invisible is partial.
static visibility inner_then_outer(visibility r, visibility outer) {
  if (r != completely_invisible) return r;
  return outer == completely_invisible ? completely_invisible : partially_visible;
}

// The view looks along positive y, so this is what lies in front of the eye.
static visibility front_half_space(const bounds &b) { return bounds_vs_plane(b, vec3_zero, vec3_y); }

// Every plane of the orthographic view, and the plane y = 0 that the
// orthographic clippers cut at: an item behind the eye is not seen.
static visibility orthographic_visibility(const bounds &b) {
  // One plane with the whole item outside settles it; full visibility needs every plane to agree.
  // An item outside near a corner of the view may straddle two planes and still come out partial,
  // which costs work but loses nothing.
  bool partial = false;
  for (const clip_plane &plane : orthographic_planes) {
    visibility v = bounds_vs_plane(b, plane.point, plane.normal);
    if (v == completely_invisible) return v;
    if (v == partially_visible) partial = true;
  }
  visibility v = front_half_space(b);
  if (v == completely_invisible) return v;
  if (v == partially_visible) partial = true;
  return partial ? partially_visible : completely_visible;
}

static visibility wide_visibility(const bounds &b, bool fisheye_view) {
  float fov = render_state.field_of_view;
  // Beyond 180 degrees the region seen is no longer a pyramid: fisheye_pyramid then bounds what is
  // not seen, so the outer test uses its complement. At exactly 180 the outer region is the half
  // space before the eye, and below that fisheye_pyramid itself.
  if (fov > 180) {
    visibility r = fisheye_view && edge_flag == 1 ? front_half_space(b)
                                                  : bounds_vs_pyramid(b, edge_pyramid);
    if (r != completely_invisible) return r;
    return inner_then_outer(r, bounds_vs_antipyramid(b, fisheye_pyramid));
  }
  visibility r = bounds_vs_pyramid(b, edge_pyramid);
  if (r != completely_invisible) return r;
  if (fov == 180) return inner_then_outer(r, front_half_space(b));
  return inner_then_outer(r, bounds_vs_pyramid(b, fisheye_pyramid));
}

visibility box_visibility(const bounds &b) {
  switch (render_state.projection) {
    case orthographic:
      return orthographic_visibility(b);
    case perspective:
      return bounds_vs_pyramid(b, perspective_pyramid);
    case fisheye:
      return wide_visibility(b, true);
    case panoramic:
      return wide_visibility(b, false);
    default:
      CASE_NOT_HANDLED();
  }
}

// The item's size as a share of the field of view, which may exceed 1. The axes run from the
// centre, so their sum is half a diagonal, and a3 counts only for a solid item. In perspective, a
// half diagonal of 1 at distance 1 spans 2 * 45 = 90 degrees, which is 2 for a field of view of
// 45.
float apparent_size(int kind, vec3 centre, vec3 a1, vec3 a2, vec3 a3) {
  bool infinite = kind == infinite_planar || kind == infinite_non_planar;
  if (kind != planar && kind != non_planar && !infinite) CASE_NOT_HANDLED();
  float fov = render_state.field_of_view;
  // An infinite item is taken to span 180 degrees, or the whole picture in an orthographic view,
  // whatever its axes.
  if (infinite) return render_state.projection == orthographic ? 1.0f : 180 / fov;
  vec3 diagonal = vec3_add(a1, a2);
  if (kind == non_planar) diagonal = vec3_add(diagonal, a3);
  double d = vec3_length(diagonal);
  if (render_state.projection == orthographic) return float(d / fov);
  double angle = 2 * std::atan(d / vec3_length(centre)) * double(degrees_per_radian);
  return float(angle / fov);
}

bool item_is_small(int kind, trans t) {
  // A minimum of 0 turns the test off; otherwise it is compared as a share of the field of view,
  // and an item of exactly that size is kept.
  if (render_state.min_feature_size == 0) return false;
  return apparent_size(kind, t.origin, t.X_axis, t.Y_axis, t.Z_axis) <
         render_state.min_feature_size;
}

visibility item_visibility(int kind, trans t, visibility parent) {
  // Tested before the parent, so an infinite item is partial even under a completely visible
  // parent.
  if (kind == infinite_planar || kind == infinite_non_planar) return partially_visible;
  // Relies on the parent's bounds enclosing the item; any other parent answer leads to a test of
  // the item's own bounds.
  if (parent == completely_visible) return completely_visible;
  bounds b;
  set_bounds(b, kind, t);
  return box_visibility(b);
}
