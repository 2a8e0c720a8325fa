// Bounds and extents: corners, growing boxes, and the overlap tests
// between oriented bounds and axis-aligned boxes.

#include "scene/geometry/bounds.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"

// Places the corners of oriented bounds from a frame, grows axis-aligned boxes around points, and
// decides whether the two overlap. Corners are numbered by one scheme throughout, with x as the
// highest bit, then y, then z, so one edge table serves both shapes. bounds_meet_extent picks a
// test by kind; the finite kinds try corners first, then separating faces, then edge crossings,
// working partly in the bounds' own frame, where the bounds become a unit square or box. That last
// step reads unit_extent_box, so reset_unit_extents must have run before. Infinite kinds hold no
// corners and are answered apart.
static const char *const bounding_kind_names[] = {"planar", "non_planar", "infinite_planar",
                                                  "infinite_non_planar"};
// Indexed by box_side value; print_limits also relies on this order for its array of limits.
static const char *const box_side_names[] = {"left", "right", "front", "back", "bottom", "top"};

extent_square unit_extent_square;
extent_box unit_extent_box;

// The sides of a bounding_square and the edges of an 8-corner box, by
// corner index, in the order the edge tests try them.
static const int square_sides[4][2] = {{2, 3}, {3, 1}, {1, 0}, {0, 2}};
// The two corners of each pair differ in one bit of the index, as 5 (101) and 7 (111) differ in y.
// The first four edges ring the top, the next four the bottom, and the last four join them.
static const int box_edges[12][2] = {{5, 7}, {7, 3}, {3, 1}, {1, 5}, {4, 6}, {6, 2},
                                     {2, 0}, {0, 4}, {4, 5}, {6, 7}, {2, 3}, {0, 1}};

void reset_unit_extents() {
  set_unit_extent_square(unit_extent_square);
  set_unit_extent_box(unit_extent_box);
}

// The number of corners a bounds of the kind holds.
static int corner_count(int kind) {
  // The zero for infinite kinds turns the corner loops of the callers into no-ops; callers for
  // which an empty loop would give the wrong answer test for it themselves.
  switch (kind) {
    case planar: return 4;
    case non_planar: return 8;
    case infinite_planar:
    case infinite_non_planar: return 0;
    default: CASE_NOT_HANDLED();
  }
}

// The origin of t is the centre and its axes are half extents, so the bounds reach one full axis
// to either side. With origin 0, X_axis (2, 0, 0) and Y_axis (0, 1, 0), planar corner 1 is (-2, 1,
// 0) and corner 2 is (2, -1, 0). The planar kind does not use Z_axis.
void set_bounds(bounds &b, int kind, trans t) {
  b.bounding_kind = kind;
  switch (kind) {
    case planar: {
      vec3 minus_x = vec3_subtract(t.origin, t.X_axis);
      vec3 plus_x = vec3_add(t.origin, t.X_axis);
      b.corners[0] = vec3_subtract(minus_x, t.Y_axis);
      b.corners[1] = vec3_add(minus_x, t.Y_axis);
      b.corners[2] = vec3_subtract(plus_x, t.Y_axis);
      b.corners[3] = vec3_add(plus_x, t.Y_axis);
      return;
    }
    case non_planar:
      for (int i = 0; i < 2; i++) {
        vec3 along_x = i ? vec3_add(t.origin, t.X_axis) : vec3_subtract(t.origin, t.X_axis);
        for (int j = 0; j < 2; j++) {
          vec3 along_y = j ? vec3_add(along_x, t.Y_axis) : vec3_subtract(along_x, t.Y_axis);
          // The index packs the three signs: i = 1, j = 0 on the plus z side gives corner 5, which
          // is right, front, top.
          b.corners[4 * i + 2 * j] = vec3_subtract(along_y, t.Z_axis);
          b.corners[4 * i + 2 * j + 1] = vec3_add(along_y, t.Z_axis);
        }
      }
      return;
    case infinite_planar:
    // The corners keep whatever they held, so they must not be read for these kinds.
    case infinite_non_planar: return;
    default: CASE_NOT_HANDLED();
  }
}

// The limits start inside out, so the first point added replaces both limits of every axis and no
// flag for an empty box is needed.
void init_extent_box(extent_box &box) {
  box.left = box.front = box.bottom = infinity;
  box.right = box.back = box.top = -infinity;
}

void init_extent_square(extent_square &square) {
  square.left = square.front = infinity;
  square.right = square.back = -infinity;
}

void set_unit_extent_square(extent_square &square) { square = {-1, 1, -1, 1}; }

void set_unit_extent_box(extent_box &box) { box = {-1, 1, -1, 1, -1, 1}; }

// The two tests of an axis are independent rather than an else pair, because the first point into
// an empty box must set both its low and its high limit.
void extent_add_point(extent_box &box, float x, float y, float z) {
  if (x < box.left) box.left = x;
  if (x > box.right) box.right = x;
  if (y < box.front) box.front = y;
  if (y > box.back) box.back = y;
  if (z < box.bottom) box.bottom = z;
  if (z > box.top) box.top = z;
}

// Infinite bounds leave the box unchanged, so a caller that needs an unlimited box has to look at
// the kind itself.
void extent_add_bounds(extent_box &box, const bounds &b) {
  int n = corner_count(b.bounding_kind);
  for (int i = 0; i < n; i++) extent_add_point(box, b.corners[i].x, b.corners[i].y, b.corners[i].z);
}

void extent_union(extent_box &box, const extent_box &other) {
  if (other.left < box.left) box.left = other.left;
  if (other.right > box.right) box.right = other.right;
  if (other.front < box.front) box.front = other.front;
  if (other.back > box.back) box.back = other.back;
  if (other.bottom < box.bottom) box.bottom = other.bottom;
  if (other.top > box.top) box.top = other.top;
}

// Gives the frame in which the box is the unit box: limits 2 and 6 along x give origin 4 and
// X_axis 2. A box flat along some axis gets a zero axis there, which normalize_to_extent raises
// before dividing by it.
trans extent_axes(const extent_box &box) {
  trans t;
  t.origin = extent_centre(box);
  t.X_axis = vec3_make((double(box.right) - box.left) / 2, 0, 0);
  t.Y_axis = vec3_make(0, (double(box.back) - box.front) / 2, 0);
  t.Z_axis = vec3_make(0, 0, (double(box.top) - box.bottom) / 2);
  return t;
}

vec3 extent_centre(const extent_box &box) {
  return vec3_make((double(box.left) + box.right) / 2, (double(box.front) + box.back) / 2,
                   (double(box.bottom) + box.top) / 2);
}

vec3 extent_size(const extent_box &box) {
  return vec3_make(double(box.right) - box.left, double(box.back) - box.front,
                   double(box.top) - box.bottom);
}

void extent_corners(const extent_box &box, vec3 corners[8]) {
  // The numbering matches the non_planar corners of set_bounds, which lets box_edges index either
  // set.
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int k = 0; k < 2; k++)
        corners[4 * i + 2 * j + k] = {i ? box.right : box.left, j ? box.back : box.front,
                                      k ? box.top : box.bottom};
}

// Points on the surface count as inside.
bool extent_contains(const extent_box &box, vec3 p) {
  return box.left <= p.x && p.x <= box.right && box.front <= p.y && p.y <= box.back &&
         box.bottom <= p.z && p.z <= box.top;
}

// The comparisons are strict, so boxes that only touch are not disjoint: a right limit of 1
// against a left limit of 1 still meets.
bool extents_disjoint(const extent_box &a, const extent_box &b) {
  return a.right < b.left || b.right < a.left || a.back < b.front || b.back < a.front ||
         a.top < b.bottom || b.top < a.bottom;
}

box_side opposite_direction(box_side side) {
  switch (side) {
    case box_side::left: return box_side::right;
    case box_side::right: return box_side::left;
    case box_side::front: return box_side::back;
    case box_side::back: return box_side::front;
    case box_side::bottom: return box_side::top;
    case box_side::top: return box_side::bottom;
    default: CASE_NOT_HANDLED();
  }
}

// The result is measured in lengths of d, and is infinity when no face is hit ahead of p. For a
// box of -1..1, p = (-3, 0, 0) and d = (1, 0, 0), the left face gives 2 and the right face's 4 is
// not nearer, so 2 is returned. From a point inside, the result is where the ray leaves.
float extent_ray_crossing(const extent_box &box, vec3 p, vec3 d) {
  float best = infinity;
  // One face: the crossing with the plane at value along the axis, taken
  // when nearer than the best so far and within the face's rectangle.
  auto try_face = [&](float value, float start, float along, int axis) {
    // A ray parallel to the plane has no single crossing, and the division below would be by zero.
    if (along == 0) return;
    float t = float((double(value) - start) / along);
    // Written as a negation so that a NaN is turned away too.
    if (!(t < best && t > 0)) return;
    vec3 q = vec3_add(p, vec3_scale(d, t));
    bool on_face;
    // Only the two other axes are checked, since rounding may leave q slightly off the plane it
    // was computed for.
    switch (axis) {
      case 0:
        on_face = box.front <= q.y && q.y <= box.back && box.bottom <= q.z && q.z <= box.top;
        break;
      case 1:
        on_face = box.left <= q.x && q.x <= box.right && box.bottom <= q.z && q.z <= box.top;
        break;
      default:
        on_face = box.left <= q.x && q.x <= box.right && box.front <= q.y && q.y <= box.back;
        break;
    }
    if (on_face) best = t;
  };
  try_face(box.left, p.x, d.x, 0);
  try_face(box.right, p.x, d.x, 0);
  try_face(box.front, p.y, d.y, 1);
  try_face(box.back, p.y, d.y, 1);
  try_face(box.bottom, p.z, d.z, 2);
  try_face(box.top, p.z, d.z, 2);
  return best;
}

bool segment_meets_extent(const extent_box &box, vec3 a, vec3 b) {
  // With b - a as the direction, 1 stands for the end b, and a miss comes back as infinity and
  // fails the upper limit. A segment wholly inside gives false: from (0, 0, 0) to (0.5, 0, 0) in
  // the unit box the crossing is at 2. The overlap tests therefore look for inside corners first.
  float t = extent_ray_crossing(box, a, vec3_subtract(b, a));
  return t > -epsilon && t < 1 + epsilon;
}

// The segment p..q, in the frame of a unit square, crosses the plane
// z = 0 strictly inside the square.
static bool segment_meets_unit_square(vec3 p, vec3 q) {
  float dz = q.z - p.z;
  // A segment parallel to the plane, even one lying in it, counts as no crossing.
  if (dz == 0) return false;
  // Solves z = 0 along the segment: from z = -1 to z = 3 this gives 1/4.
  float t = -p.z / dz;
  if (!(t > -epsilon && t < 1 + epsilon)) return false;
  float x = p.x + t * (q.x - p.x);
  float y = p.y + t * (q.y - p.y);
  return -1 < x && x < 1 && -1 < y && y < 1;
}

// Point p lies strictly beyond face f (a box_side value) of the box.
static bool beyond_face(const extent_box &box, vec3 p, int f) {
  switch (f) {
    case 0: return p.x < box.left;
    case 1: return p.x > box.right;
    case 2: return p.y < box.front;
    case 3: return p.y > box.back;
    case 4: return p.z < box.bottom;
    default: return p.z > box.top;
  }
}

// Some face of the box has all n corners strictly beyond it.
static bool separating_face(const extent_box &box, const vec3 *corners, int n) {
  // All corners must be beyond the same face; corners beyond different faces prove nothing, as the
  // shape may still pass through the box. A false result therefore only means that the finer tests
  // have to decide. n must be above zero, or the first face would count as separating.
  for (int f = 0; f < 6; f++) {
    int i = 0;
    while (i < n && beyond_face(box, corners[i], f)) i++;
    if (i == n) return true;
  }
  return false;
}

static bool some_corner_inside(const extent_box &box, const vec3 *corners, int n) {
  for (int i = 0; i < n; i++)
    if (extent_contains(box, corners[i])) return true;
  return false;
}

static bool planar_meets_extent(const extent_box &box, const bounds &b, const coord_axes &axes) {
  if (some_corner_inside(box, b.corners, 4)) return true;
  // A quick way out for the common distant case, before any crossing is computed.
  if (separating_face(box, b.corners, 4)) return false;
  for (const auto &side : square_sides)
    if (segment_meets_extent(box, b.corners[side[0]], b.corners[side[1]])) return true;
  // What remains is a box poking through the middle of the square, with no side of the square
  // touching it. In the square's own frame this is a box edge crossing the unit square, so axes
  // must describe the same placement as the corners.
  vec3 local[8];
  extent_corners(box, local);
  for (vec3 &corner : local) axes_unxform_point(corner, axes);
  for (const auto &edge : box_edges)
    if (segment_meets_unit_square(local[edge[0]], local[edge[1]])) return true;
  return false;
}

static bool non_planar_meets_extent(const extent_box &box, const bounds &b,
                                    const coord_axes &axes) {
  if (some_corner_inside(box, b.corners, 8)) return true;
  if (separating_face(box, b.corners, 8)) return false;
  vec3 local[8];
  extent_corners(box, local);
  for (vec3 &corner : local) {
    axes_unxform_point(corner, axes);
    // Catches a box lying wholly within the bounds, where no corner of the bounds is in the box
    // and no edges cross.
    if (extent_contains(unit_extent_box, corner)) return true;
  }
  // Two boxes can cross like a plus sign with no corner of either inside the other, so edges are
  // tried in both directions: first the bounds' edges against the box, then the box's edges
  // against the bounds as a unit box.
  for (const auto &edge : box_edges)
    if (segment_meets_extent(box, b.corners[edge[0]], b.corners[edge[1]])) return true;
  for (const auto &edge : box_edges)
    if (segment_meets_extent(unit_extent_box, local[edge[0]], local[edge[1]])) return true;
  return false;
}

// The box's corners, in the plane's own frame, lie on both sides of z = 0
// (a corner on the plane counts as below it).
static bool straddles_plane(const extent_box &box, const coord_axes &axes) {
  vec3 local[8];
  extent_corners(box, local);
  bool above = false, below = false;
  // Because zero counts as below, contact is one-sided: in the plane's frame a box from 0 to 2
  // meets the plane and one from -2 to 0 does not.
  for (vec3 &corner : local) {
    axes_unxform_point(corner, axes);
    if (corner.z > 0)
      above = true;
    else
      below = true;
    if (above && below) return true;
  }
  return false;
}

// The infinite kinds are judged without corners: the planar one by axes alone, while the
// non-planar one meets every box.
bool bounds_meet_extent(const extent_box &box, const bounds &b, const coord_axes &axes) {
  switch (b.bounding_kind) {
    case planar: return planar_meets_extent(box, b, axes);
    case non_planar: return non_planar_meets_extent(box, b, axes);
    case infinite_planar: return straddles_plane(box, axes);
    case infinite_non_planar: return true;
    default: CASE_NOT_HANDLED();
  }
}

// Judges by reach: for each of the six faces at least one corner must lie strictly beyond it, and
// different corners may serve different faces. Corners exactly on the box's limits do not count,
// so bounds equal to the box give false.
bool bounds_cover_extent(const extent_box &box, const bounds &b) {
  int n = corner_count(b.bounding_kind);
  if (n == 0) return true;
  for (int f = 0; f < 6; f++) {
    int i = 0;
    while (i < n && !beyond_face(box, b.corners[i], f)) i++;
    if (i == n) return false;
  }
  return true;
}

bool bounds_inside_extent(const extent_box &box, const bounds &b) {
  int n = corner_count(b.bounding_kind);
  // Without this the empty loop below would report unlimited bounds as inside.
  if (n == 0) return false;
  // Checking corners is enough because the box is convex: whatever spans them stays inside with
  // them.
  for (int i = 0; i < n; i++)
    if (!extent_contains(box, b.corners[i])) return false;
  return true;
}

// Moves the corners in place and leaves the kind alone; infinite bounds are untouched, their
// placement being carried by the axes passed to the tests.
void xform_bounds(bounds &b, const coord_axes &axes) {
  int n = corner_count(b.bounding_kind);
  for (int i = 0; i < n; i++) axes_xform_point(b.corners[i], axes);
}

void unxform_bounds(bounds &b, const coord_axes &axes) {
  int n = corner_count(b.bounding_kind);
  for (int i = 0; i < n; i++) axes_unxform_point(b.corners[i], axes);
}

vec3 nearest_bounds_corner_to_origin(const bounds &b) {
  int n = corner_count(b.bounding_kind);
  float best = infinity;
  vec3 nearest = vec3_zero;
  for (int i = 0; i < n; i++) {
    // Squared lengths order the corners as lengths would, without a root. On a tie the lower index
    // wins, and bounds without corners give the zero vector.
    float key = vec3_dot(b.corners[i], b.corners[i]);
    if (key < best) {
      best = key;
      nearest = b.corners[i];
    }
  }
  return nearest;
}

vec3 farthest_bounds_corner_from_origin(const bounds &b) {
  int n = corner_count(b.bounding_kind);
  // Zero is a sufficient start as no squared length is below it; if every corner is at the origin,
  // the initial zero vector is already the answer.
  float best = 0;
  vec3 farthest = vec3_zero;
  for (int i = 0; i < n; i++) {
    float key = vec3_dot(b.corners[i], b.corners[i]);
    if (key > best) {
      best = key;
      farthest = b.corners[i];
    }
  }
  return farthest;
}

void print_bounding_kind(int kind) { PRINT_ENUM(bounding_kind_names, kind); }

void print_box_side(int side) { PRINT_ENUM(box_side_names, side); }

// A heading, then each limit on a line named by its box side.
static void print_limits(const char *heading, const float *limits, int count) {
  console_printf("%s", heading);
  for (int i = 0; i < count; i++)
    console_printf("%s = % .5E\n", box_side_names[i], double(limits[i]));
}

void print_extent_square(const extent_square &square) {
  // Listed in box_side order, so that the first four names fit a square as well.
  const float limits[] = {square.left, square.right, square.front, square.back};
  print_limits("extent_square:\n", limits, 4);
}

void print_extent_box(const extent_box &box) {
  const float limits[] = {box.left, box.right, box.front, box.back, box.bottom, box.top};
  print_limits("extent_box:\n", limits, 6);
}

// "bounds:" or "extents:", then the kind on a line of its own.
static void print_kind_heading(const char *heading, int kind) {
  console_printf("%s", heading);
  console_printf("bounding_kind = ");
  print_bounding_kind(kind);
  console_printf("\n");
}

void print_extents(const extents &e) {
  print_kind_heading("extents:", e.bounding_kind);
  // Infinite kinds have no limits to show and end after the heading.
  if (e.bounding_kind == planar)
    print_extent_square(e.square);
  else if (e.bounding_kind == non_planar)
    print_extent_box(e.box);
}

static void print_corner(vec3 c) {
  console_printf(" = %4.4f %4.4f %4.4f\n", double(c.x), double(c.y), double(c.z));
}

void print_bounding_square(const bounding_square &square) {
  console_printf("bounding_square:\n");
  for (int i = 0; i < 4; i++) {
    // Reads the planar numbering back: corner 1 is left, back and corner 2 is right, front.
    console_printf("%s, %s", i < 2 ? "left" : "right", i % 2 ? "back" : "front");
    print_corner(square.corners[i]);
  }
}

void print_bounding_box(const bounding_box &box) {
  console_printf("bounding_box:\n");
  for (int i = 0; i < 8; i++) {
    // Each bit of the index names one side, so corner 5 (101) prints as right, front, top.
    console_printf("%s, %s, %s", i & 4 ? "right" : "left", i & 2 ? "back" : "front",
                   i & 1 ? "top" : "bottom");
    print_corner(box.corners[i]);
  }
}

void print_bounds(const bounds &b) {
  print_kind_heading("bounds:", b.bounding_kind);
  if (b.bounding_kind == planar) {
    bounding_square square;
    for (int i = 0; i < 4; i++) square.corners[i] = b.corners[i];
    print_bounding_square(square);
  } else if (b.bounding_kind == non_planar) {
    bounding_box box;
    for (int i = 0; i < 8; i++) box.corners[i] = b.corners[i];
    print_bounding_box(box);
  }
}
