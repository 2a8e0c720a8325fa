// Clipping volumes of the picture and the segment clippers.
#include "zrender/clip.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"
#include "display/picture_geometry.h"
#include "scene/project.h"
#include "scene/state_vars.h"

#include <algorithm>
#include <cmath>

clip_plane orthographic_planes[4];
view_pyramid perspective_pyramid;
view_pyramid z_perspective_pyramid;
view_pyramid fisheye_pyramid;
view_pyramid edge_pyramid;
int edge_flag;
wedge_pair wedge_pairs[4];

static const char *const clip_region_names[] = {"pyramid_region", "antipyramid_region"};

void make_view_pyramid(view_pyramid &pyramid, float tx, float tz) {
  // The normals are not of unit length. With tx = 1 the right normal gives y - x, which is
  // positive for points left of the plane x = y. Because the products scale with the normal,
  // clip_tolerance is not an exact distance.
  pyramid.right_normal = vec3{-1, tx, 0};
  pyramid.left_normal = vec3{1, tx, 0};
  pyramid.bottom_normal = vec3{0, tz, 1};
  pyramid.top_normal = vec3{0, tz, -1};
  pyramid.apex = vec3{0, 0, 0};
  pyramid.right_bottom = vec3{tx, 1, -tz};
  pyramid.left_bottom = vec3{-tx, 1, -tz};
  pyramid.right_top = vec3{tx, 1, tz};
  pyramid.left_top = vec3{-tx, 1, tz};
}

// Flipping y in a normal gives the same product as flipping y in the point, so a point is inside
// the mirrored pyramid exactly when its mirror image is inside the given one. The apex needs no
// change while it stays at the origin, and the caller's pyramid is untouched because the parameter
// is a copy.
view_pyramid mirror_view_pyramid(view_pyramid pyramid) {
  vec3 *flipped[] = {&pyramid.right_normal, &pyramid.left_normal, &pyramid.bottom_normal,
                     &pyramid.top_normal,   &pyramid.right_bottom, &pyramid.left_bottom,
                     &pyramid.right_top,    &pyramid.left_top};
  for (vec3 *v : flipped) v->y = -v->y;
  return pyramid;
}

static float degrees_tan(double degrees) {
  // Past 90 degrees the tangent turns negative; the absolute value folds the angle back, so 135
  // gives 1 just as 45 does. The backward direction is then supplied by mirroring the pyramid.
  return float(std::fabs(std::tan(degrees * double(radians_per_degree))));
}

// The edge pyramid of a fisheye view: the half angles that the picture's
// sides subtend. The width counts in square pixels, so that whatever the
// pyramid holds lands inside the picture for every pixel aspect.
static void init_fisheye_edge(double w, double h, double diagonal, double fov) {
  // The field of view spans the diagonal, so each side gets its share in degrees. A 160 x 120
  // picture of square pixels has diagonal 200; at 180 degrees a is 72 and b is 54.
  double a = (w / 2) * fov / diagonal, b = (h / 2) * fov / diagonal;
  // Reset for each fisheye picture, since an earlier, wider one may have set it.
  edge_flag = 0;
  if (fov > 180) {
    if (a > 90 && b > 90) {
      edge_flag = 1;
    } else {
      // Only one half angle may reach 90 here, and a forward pyramid cannot open that far, so it
      // is held at 89. For 160 x 120 at 270 degrees, a is 108 and becomes 89 while b stays 81.
      if (a >= 90) a = 89;
      if (b >= 90) b = 89;
    }
  }
  make_view_pyramid(edge_pyramid, degrees_tan(a), degrees_tan(b));
  if (fov > 180) {
    // Needs the fisheye pyramid already built for this picture: the caller makes it first, and
    // making it afterwards would undo the mirroring.
    fisheye_pyramid = mirror_view_pyramid(fisheye_pyramid);
    if (edge_flag == 1) edge_pyramid = mirror_view_pyramid(edge_pyramid);
  }
}

static void init_panoramic(double h, double vs, double fov) {
  float t = degrees_tan(fov / 2);
  double c = std::cos(fov / 2 * double(radians_per_degree));
  double tz = c == 0 ? 1000 : (h / 2) / (c * vs);
  // Beyond 180 degrees the half angle exceeds 90 and its cosine is negative, so this makes tz
  // positive again before the pyramid is built and mirrored.
  if (fov > 180) tz = -tz;
  make_view_pyramid(fisheye_pyramid, t, float(tz));
  make_view_pyramid(edge_pyramid, t, float((h / 2) / vs));
  if (fov > 180) fisheye_pyramid = mirror_view_pyramid(fisheye_pyramid);
}

// The wedge plane pairs around the view axis, from the corners of the
// fisheye/panoramic pyramid.
static void init_wedge_pairs() {
  vec3 c1 = fisheye_pyramid.right_bottom, c2 = fisheye_pyramid.left_bottom;
  vec3 c3 = fisheye_pyramid.right_top, c4 = fisheye_pyramid.left_top;
  vec3 d{0, -1, 0};
  // d has only a y part, so the cross products have no y and do not depend on that of the corners.
  // Mirroring the pyramid therefore leaves these pairs unchanged.
  wedge_pairs[0] = {vec3_cross(c4, d), vec3_cross(d, c2)};
  wedge_pairs[1] = {vec3_cross(d, c3), vec3_cross(c1, d)};
  wedge_pairs[2] = {vec3_cross(c2, d), vec3_cross(d, c1)};
  wedge_pairs[3] = {vec3_cross(d, c4), vec3_cross(c3, d)};
}

// The widest view whose pyramid the clippers take as it is. Above it the
// pyramid's tangents shrink towards 0 (at 360 degrees to rounding noise),
// the wedge planes lose the gap around the back of the view axis that
// keeps the pieces of a split apart, and every plane test fails the
// clipping tolerance: wider views clip by this one's pyramid.
static const double widest_clipped_view = 359.9;

void init_clip_pyramid() {
  double w = picture_width / double(pixel_aspect), h = picture_height;
  double diagonal = std::sqrt(w * w + h * h);
  double vs = vertical_scale, fov = render_state.field_of_view;
  double clip_fov = std::min(fov, widest_clipped_view);
  if (render_state.projection == fisheye && fov > widest_clipped_view)
    vs = (diagonal * 0.5) / double(degrees_tan(clip_fov * 0.5));
  // Half the picture size over the scale gives the tangents. A fisheye view above the limit uses
  // the scale rebuilt just before: for 160 x 120 square pixels that is 100 / tan(179.95 degrees)
  // in absolute value, about 114600, and tx comes to about 0.0007.
  float tx = float(w / 2 / vs), tz = float(h / 2 / vs);
  switch (render_state.projection) {
    case orthographic: {
      // Here the field of view is a length across the diagonal, not an angle: 160 x 120 square
      // pixels with a value of 10 give half sizes 4 and 3.
      float hw = float((w / 2) * fov / diagonal), hh = float((h / 2) * fov / diagonal);
      orthographic_planes[0] = {vec3{hw, 0, 0}, vec3_minus_x};
      orthographic_planes[1] = {vec3{-hw, 0, 0}, vec3_x};
      orthographic_planes[2] = {vec3{0, 0, -hh}, vec3_z};
      orthographic_planes[3] = {vec3{0, 0, hh}, vec3_minus_z};
      break;
    }
    case perspective:
      make_view_pyramid(perspective_pyramid, tx, tz);
      // Two pixels of width are 2 / pixel_aspect in the square-pixel units of w; the height needs
      // no such conversion.
      make_view_pyramid(z_perspective_pyramid, float((w / 2 + 2 / double(pixel_aspect)) / vs),
                        float((h / 2 + 2) / vs));
      break;
    case fisheye:
      make_view_pyramid(fisheye_pyramid, tx, tz);
      init_fisheye_edge(w, h, diagonal, fov);
      break;
    case panoramic:
      init_panoramic(h, vs, clip_fov);
      break;
    default:
      CASE_NOT_HANDLED();
  }
  // Must follow the switch, which builds the fisheye or panoramic pyramid whose corners are used.
  init_wedge_pairs();
}

void clip_to_plane(segment3 &s, bool &p0_outside, bool &p1_outside, float &t, vec3 n) {
  float d0 = vec3_dot(n, s.p0), d1 = vec3_dot(n, s.p1);
  p0_outside = d0 < clip_tolerance;
  p1_outside = d1 < clip_tolerance;
  t = 0;
  // With both ends on the same side nothing is cut. Past this point one product is below the
  // tolerance and the other is not, so they differ and the division has a crossing to find.
  if (p0_outside == p1_outside) return;
  vec3 delta = vec3_subtract(s.p1, s.p0);
  // The cut is made where the product is 0, not at the tolerance: products -1 and 3 give t = 0.25.
  // A cut end therefore sits at about 0 and would count as outside if tested against the same
  // plane again. An outside end with a tiny positive product puts t slightly beyond 0..1.
  t = -d0 / vec3_dot(n, delta);
  vec3 crossing = vec3_add(s.p0, vec3_scale(delta, t));
  if (p0_outside)
    s.p0 = crossing;
  else
    s.p1 = crossing;
}

void clip_to_pyramid(segment3 &s, bool &visible, bool &p0_moved, bool &p1_moved,
                     const view_pyramid &pyramid) {
  const vec3 planes[] = {pyramid.top_normal, pyramid.bottom_normal, pyramid.right_normal,
                         pyramid.left_normal};
  visible = true;
  p0_moved = p1_moved = false;
  // Each plane cuts what the previous ones left, and a moved flag once set stays set. When the
  // segment is rejected both flags are true, but s may already have been shortened by earlier
  // planes.
  for (vec3 n : planes) {
    bool out0, out1;
    float t;
    clip_to_plane(s, out0, out1, t, n);
    if (out0) p0_moved = true;
    if (out1) p1_moved = true;
    if (out0 && out1) {
      visible = false;
      return;
    }
  }
}

// An end whose product is positive but below clip_tolerance counts as inside here, while
// clip_to_plane calls it outside.
bool point_in_pyramid(vec3 p, const view_pyramid &pyramid) {
  return vec3_dot(pyramid.right_normal, p) > 0 && vec3_dot(pyramid.left_normal, p) > 0 &&
         vec3_dot(pyramid.bottom_normal, p) > 0 && vec3_dot(pyramid.top_normal, p) > 0;
}

void clip_to_antipyramid(segment3 &piece1, segment3 &piece2, bool &piece1_exists,
                         bool &piece2_exists, bool &p0_inside, bool &p1_inside,
                         const view_pyramid &pyramid) {
  // piece1 is both input and output, so the cutting is done on a copy and the original ends are
  // kept for building the pieces.
  segment3 whole = piece1, inner = piece1;
  bool visible, moved0, moved1;
  clip_to_pyramid(inner, visible, moved0, moved1, pyramid);
  p0_inside = !moved0;
  p1_inside = !moved1;
  piece1_exists = piece2_exists = false;
  // Nothing lies inside, so piece1, still uncut, is the whole answer.
  if (!visible) {
    piece1_exists = true;
    return;
  }
  // The outside parts run from an original end to the matching cut end. At y = 1 with tx = 1, a
  // segment from x = -3 to 3 leaves -3..-1 and 1..3. If neither end moved, it is all inside and no
  // piece exists.
  if (moved0) {
    piece1 = {whole.p0, inner.p0};
    piece1_exists = true;
    if (moved1) {
      piece2 = {inner.p1, whole.p1};
      piece2_exists = true;
    }
  } else if (moved1) {
    piece1 = {inner.p1, whole.p1};
    piece1_exists = true;
  }
}

void screen_outcode(bit_set &code, long long x, long long y) {
  clear_set(&code, 0);
  if (x < 0) set_add(&code, 0);
  if (x > picture_width - 1) set_add(&code, 1);
  if (y < 0) set_add(&code, 2);
  if (y > picture_height - 1) set_add(&code, 3);
}

static bool outcode_empty(const bit_set &code) {
  for (std::uint32_t word : code.words)
    if (word) return false;
  return true;
}

// Moves one end onto the picture's sides, the other coordinate following
// the segment's slope (dx, dy of the whole segment). In 64 bits: the
// products overflow int for ends far off the picture.
static void move_end_to_screen(long long &x, long long &y, long long dx, long long dy) {
  long long right = picture_width - 1, bottom = picture_height - 1;
  if (x < 0 || x > right) {
    // For example, (-10, 20) with dx 40 and dy 20 moves to x = 0 and y = 20 + 10 * 20 / 40 = 25.
    // The y test comes after this so that it sees the adjusted value.
    long long nx = x < 0 ? 0 : right;
    if (dx != 0) y += (nx - x) * dy / dx;
    x = nx;
  }
  if (y < 0 || y > bottom) {
    long long ny = y < 0 ? 0 : bottom;
    if (dy != 0) x += (ny - y) * dx / dy;
    y = ny;
  }
}

// The outcodes of the screen clip, kept so that clipping allocates only
// the first time.
static bit_set code0, code1, shared_code;

void clip_segment_to_screen(int &x0, int &y0, int &x1, int &y1, bool &visible) {
  screen_outcode(code0, x0, y0);
  screen_outcode(code1, x1, y1);
  if (outcode_empty(code0) && outcode_empty(code1)) {
    visible = true;
    return;
  }
  // A shared bit means both ends lie beyond the same side, so the segment cannot touch the
  // picture.
  if (!outcode_empty(*set_intersection(&shared_code, &code0, &code1))) {
    visible = false;
    return;
  }
  long long ax = x0, ay = y0, bx = x1, by = y1;
  long long dx = bx - ax, dy = by - ay;
  move_end_to_screen(ax, ay, dx, dy);
  move_end_to_screen(bx, by, dx, dy);
  screen_outcode(code0, ax, ay);
  screen_outcode(code1, bx, by);
  // Ends on different outer sides may still pass a corner by. From (-10, 5) to (5, -10), the first
  // end moves to (0, -5) and then to (-5, 0), still outside, so the segment is rejected and the
  // caller's ends stay as they were.
  visible = outcode_empty(code0) && outcode_empty(code1);
  if (!visible) return;
  x0 = int(ax), y0 = int(ay), x1 = int(bx), y1 = int(by);
}

static int clamp_int(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

void clamp_screen_segment(int &x0, int &y0, int &x1, int &y1, bool &visible) {
  int w = picture_width, h = picture_height;
  x0 = clamp_int(x0, w), x1 = clamp_int(x1, w);
  y0 = clamp_int(y0, h), y1 = clamp_int(y1, h);
  // Ends beyond one side clamp to the same border value: with width 160, x of 170 and 200 both
  // become 160 and the segment is reported invisible. One lying exactly on 0 or on the far bound
  // is treated alike.
  if (x0 == x1)
    visible = x0 != 0 && x0 != w;
  else
    visible = !(y0 == y1 && (y0 == 0 || y0 == h));
}

bool point_on_screen(int x, int y) {
  return x >= 0 && x < picture_width && y >= 0 && y < picture_height;
}

// The part kept satisfies numerator <= denominator * t, so a positive denominator raises the entry
// and a negative one lowers the exit. Starting from 0..1, (4, 1) gives 0.25..1 and then (-4, -3)
// gives 0.25..0.75. A zero denominator is a parallel segment, lost only if the numerator is
// positive. A false return leaves the range unchanged.
bool clip_parameter_step(int denominator, int numerator, float &t_enter, float &t_leave) {
  if (denominator > 0) {
    float t = float(numerator) / float(denominator);
    if (t > t_leave) return false;
    if (t > t_enter) t_enter = t;
  } else if (denominator < 0) {
    float t = float(numerator) / float(denominator);
    if (t < t_enter) return false;
    if (t < t_leave) t_leave = t;
  } else if (numerator > 0) {
    return false;
  }
  return true;
}

void print_clip_region(int region) { PRINT_ENUM(clip_region_names, region); }

static void print_vector_line(const char *label, vec3 v) {
  // The space flag reserves a column for the sign, so positive and negative values line up.
  console_printf("%s = % .5E% .5E% .5E\n", label, double(v.x), double(v.y), double(v.z));
}

void print_view_pyramid(const view_pyramid &pyramid) {
  print_vector_line("left normal", pyramid.left_normal);
  print_vector_line("right normal", pyramid.right_normal);
  print_vector_line("bottom normal", pyramid.bottom_normal);
  print_vector_line("top normal", pyramid.top_normal);
}

void print_segment(const segment3 &s) {
  print_vector_line("point1", s.p0);
  print_vector_line("point2", s.p1);
}
