// Projections: camera space to the picture and back.
#include "scene/project.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"
#include "display/picture_geometry.h"
#include "scene/state_vars.h"

#include <cmath>

// Turns camera-space points into pixel positions with depth, and picture offsets back into rays or
// points, for four projection kinds. set_projection must run first, since it fills the scale
// globals below that the variants read. On the way out a point becomes view_offsets through one
// offsets_ function, and three small converters turn that into integer, float or depth pixels. On
// the way back, ray and unproject variants invert the same formulas. The general entry points pick
// a variant from function tables indexed by the checked projection kind.
float pixel_aspect;
float picture_diagonal;
float projection_scale;
float vertical_scale;

static const double radians_per_degree_literal = 0.017453293;
static const double pi_literal = 3.14159265;
static const double right_angle = 1.5707964;

// The projection kind, checked once for every dispatcher.
static int current_kind() {
  int kind = render_state.projection;
  // The kind indexes the function tables further down, so a value outside the enum's range has to
  // be caught here.
  if (kind < orthographic || kind > panoramic) CASE_NOT_HANDLED();
  return kind;
}

// Stops unless value is a finite number above 0.
static void check_positive(float value, const char *name) {
  // Not-a-number already fails the first comparison; infinity passes it and needs the isfinite
  // test.
  if (value > 0 && std::isfinite(value)) return;
  console_printf("Error - %s must be a finite number greater than 0\n", name);
  fatal_exit();
}

void set_projection() {
  check_positive(render_state.field_of_view, "field_of_view");
  check_positive(render_state.aspect_ratio, "aspect_ratio");
  // The cast comes before the division because two integers would divide to 0 on a screen wider
  // than it is high.
  float screen_shape = float(double(desktop_height) / desktop_width);
  pixel_aspect = render_state.aspect_ratio / screen_shape;
  // The width is recounted in units of pixel height, so that it can be combined with the height:
  // 800 pixels at a pixel_aspect of 2 count as 400.
  double w = picture_width / double(pixel_aspect), h = picture_height;
  picture_diagonal = float(std::sqrt(h * h + w * w));
  double fov = render_state.field_of_view * radians_per_degree_literal;
  double half_tan = std::fabs(std::tan(fov * 0.5));
  // The unit of projection_scale depends on the kind: camera units per pixel for orthographic,
  // radians per pixel for fisheye, pixels per unit of slope for perspective and pixels per radian
  // for panoramic. Formulas therefore divide by it in some variants and multiply in others.
  switch (current_kind()) {
    case orthographic:
      projection_scale = render_state.field_of_view / picture_diagonal;
      break;
    case perspective:
      // Half the diagonal covers half the field of view: a diagonal of 1000 at 90 degrees gives
      // 500 / tan(45) = 500.
      projection_scale = vertical_scale = float(picture_diagonal * 0.5 / half_tan);
      break;
    case fisheye:
      vertical_scale = float(picture_diagonal * 0.5 / half_tan);
      projection_scale = float(fov / picture_diagonal);
      break;
    case panoramic:
      // Here the field of view spans the picture's width, not its diagonal.
      projection_scale = vertical_scale = float(w / fov);
      break;
  }
}

// A camera point seen from the picture centre: the offsets to the right
// and upwards in pixels, and the depth.
struct view_offsets {
  double right, up, depth;
};

static view_offsets offsets_orthographic(vec3 p) {
  double s = projection_scale;
  // The depth is the plain forward distance, not a reciprocal as in the other kinds.
  return {p.x * pixel_aspect / s, p.z / s, p.y};
}

static view_offsets offsets_perspective(vec3 p) {
  // A point level with the eye would divide by zero, so its forward distance is taken as 1.
  double y = p.y == 0 ? 1.0 : p.y, s = projection_scale;
  // The negated reciprocal still grows with distance: y = 2 gives -0.5 and y = 4 gives -0.25.
  return {p.x / y * s * pixel_aspect, p.z / y * s, -1 / y};
}

static view_offsets offsets_fisheye(vec3 p) {
  double depth = -1 / double(vec3_length(p));
  float r = float(std::sqrt(double(p.x) * p.x + double(p.z) * p.z));
  // A point on the view axis has no sideways direction to divide out, so it goes to the centre.
  if (r == 0) return {0, 0, depth};
  double a = right_angle;
  if (p.y != 0) {
    a = std::atan(r / p.y);
    // atan gives a negative angle for a point behind the eye; adding half a turn brings it into
    // 90..180 degrees. With r = 1 and y = -1, -45 becomes 135.
    if (a < 0) a += pi_literal;
  }
  // The angle over radians per pixel is the distance from the centre in pixels; x / r and z / r
  // then share it out between the two axes.
  double per_pixel = a / projection_scale;
  return {p.x / r * per_pixel * pixel_aspect, p.z / r * per_pixel, depth};
}

static view_offsets offsets_panoramic(vec3 p) {
  float q = float(std::sqrt(double(p.x) * p.x + double(p.y) * p.y));
  // Straight above or below the eye there is no heading, so the point goes to the centre with its
  // depth taken from the height.
  if (q == 0) return {0, 0, -1 / std::fabs(double(p.z))};
  double t;
  if (p.y != 0) {
    t = std::atan(double(p.x) / p.y);
    // Extends atan to the half behind the eye, keeping right positive: x = 1, y = -1 gives -45 +
    // 180 = 135 degrees, and x = -1, y = -1 gives 45 - 180 = -135.
    if (p.y < 0) t += p.x > 0 ? pi_literal : -pi_literal;
  } else {
    t = p.x > 0 ? right_angle : -right_angle;
  }
  return {t * projection_scale * pixel_aspect, p.z / q * vertical_scale, -1 / double(q)};
}

// An offset truncated towards zero, kept within int range; not a number
// counts as 0.
static int trunc_offset(double offset) {
  // Below the largest 32-bit int by enough to leave room for adding the picture centre afterwards.
  const double limit = 1e9;
  // Tested first, because both comparisons below are false for not-a-number and the cast to int
  // would be undefined.
  if (std::isnan(offset)) return 0;
  if (offset > limit) return int(limit);
  if (offset < -limit) return int(-limit);
  return int(offset);
}

static void to_pixel(view_offsets o, int &px, int &py) {
  px = picture_center_x + trunc_offset(o.right);
  // Subtracted because pixel rows count downwards while the offset counts upwards.
  py = picture_center_y - trunc_offset(o.up);
}

static vec2 to_float_pixel(view_offsets o) {
  return vec2{float(picture_center_x + o.right), float(picture_center_y - o.up)};
}

static vec3 to_depth_pixel(view_offsets o) {
  return vec3_make(picture_center_x + o.right, picture_center_y - o.up, o.depth);
}

void project_point_orthographic(vec3 p, int &px, int &py) { to_pixel(offsets_orthographic(p), px, py); }
void project_point_perspective(vec3 p, int &px, int &py) { to_pixel(offsets_perspective(p), px, py); }
void project_point_fisheye(vec3 p, int &px, int &py) { to_pixel(offsets_fisheye(p), px, py); }
void project_point_panoramic(vec3 p, int &px, int &py) { to_pixel(offsets_panoramic(p), px, py); }

vec2 project_point_float_orthographic(vec3 p) { return to_float_pixel(offsets_orthographic(p)); }
vec2 project_point_float_perspective(vec3 p) { return to_float_pixel(offsets_perspective(p)); }
vec2 project_point_float_fisheye(vec3 p) { return to_float_pixel(offsets_fisheye(p)); }
vec2 project_point_float_panoramic(vec3 p) { return to_float_pixel(offsets_panoramic(p)); }

vec3 project_point_depth_orthographic(vec3 p) { return to_depth_pixel(offsets_orthographic(p)); }
vec3 project_point_depth_perspective(vec3 p) { return to_depth_pixel(offsets_perspective(p)); }
vec3 project_point_depth_fisheye(vec3 p) { return to_depth_pixel(offsets_fisheye(p)); }
vec3 project_point_depth_panoramic(vec3 p) { return to_depth_pixel(offsets_panoramic(p)); }

// Rays are parallel: the offsets move the origin within the plane y = 0 and the direction stays
// straight ahead.
ray screen_ray_orthographic(float u, float v) {
  double s = projection_scale, u1 = u / double(pixel_aspect);
  return ray{vec3_make(s * u1, 0, s * v), vec3_y};
}

// The fisheye ray direction: the angle from the view axis is the
// distance from the centre times the scale.
static vec3 fisheye_direction(float u, float v) {
  double u1 = u / double(pixel_aspect);
  double r = std::sqrt(u1 * u1 + double(v) * v), b = projection_scale * r;
  // At the centre the formula below would be 0 / 0; the ray simply looks forward.
  if (b == 0) return vec3_make(u1, 1, v);
  // The forward part is r / tan(b), which puts the ray at angle b from the axis: r = 100 at 45
  // degrees gives 100. Past 90 degrees it turns negative and the ray looks backwards.
  return vec3_make(u1, r * std::cos(b) / std::sin(b), v);
}

ray screen_ray_fisheye(float u, float v) { return ray{vec3_zero, fisheye_direction(u, v)}; }

// The panoramic ray direction: unit length in the horizontal plane.
static vec3 panoramic_direction(float u, float v) {
  double s = projection_scale, t = u / double(pixel_aspect) / s;
  return vec3_make(std::sin(t), std::cos(t), v / s);
}

ray screen_ray_panoramic(float u, float v) { return ray{vec3_zero, panoramic_direction(u, v)}; }

ray pixel_ray_orthographic(int px, int py) {
  return screen_ray_orthographic(pixel_centre_u(px), pixel_centre_v(py));
}
ray pixel_ray_fisheye(int px, int py) {
  return screen_ray_fisheye(pixel_centre_u(px), pixel_centre_v(py));
}
ray pixel_ray_panoramic(int px, int py) {
  return screen_ray_panoramic(pixel_centre_u(px), pixel_centre_v(py));
}

// The depth is the forward distance itself, so it scales the y axis and the ray's origin supplies
// the rest.
void unproject_point_parts_orthographic(float u, float v, float d, vec3 &a, vec3 &b) {
  a = vec3_scale(vec3_y, d);
  b = screen_ray_orthographic(u, v).origin;
}

void unproject_point_parts_perspective(float u, float v, float d, vec3 &a, vec3 &b) {
  double s = projection_scale;
  a = vec3_zero;
  // The direction has a forward part of 1, so scaling by -1 / d restores the distance: d = -0.5
  // gives y = 2.
  b = vec3_scale(vec3_make(u / double(pixel_aspect) / s, 1, v / s), -1 / double(d));
}

// The stored depth is -1 over the distance from the eye; the point lies
// that far along the unit ray direction.
void unproject_point_parts_fisheye(float u, float v, float d, vec3 &a, vec3 &b) {
  a = vec3_zero;
  b = vec3_scale(vec3_normalize(fisheye_direction(u, v)), -1 / double(d));
}

// The stored depth is -1 over the horizontal distance from the eye, and
// the ray direction has horizontal length 1.
void unproject_point_parts_panoramic(float u, float v, float d, vec3 &a, vec3 &b) {
  a = vec3_zero;
  b = vec3_scale(panoramic_direction(u, v), -1 / double(d));
}

// The variants of every operation, in the order of projection_kind.
static void (*const point_variants[])(vec3, int &, int &) = {
    project_point_orthographic, project_point_perspective, project_point_fisheye,
    project_point_panoramic};
static vec2 (*const float_variants[])(vec3) = {
    project_point_float_orthographic, project_point_float_perspective,
    project_point_float_fisheye, project_point_float_panoramic};
static vec3 (*const depth_variants[])(vec3) = {
    project_point_depth_orthographic, project_point_depth_perspective,
    project_point_depth_fisheye, project_point_depth_panoramic};
static ray (*const pixel_ray_variants[])(int, int) = {
    pixel_ray_orthographic, pixel_ray_perspective, pixel_ray_fisheye, pixel_ray_panoramic};
static ray (*const screen_ray_variants[])(float, float) = {
    screen_ray_orthographic, screen_ray_perspective, screen_ray_fisheye, screen_ray_panoramic};
static void (*const unproject_variants[])(float, float, float, vec3 &, vec3 &) = {
    unproject_point_parts_orthographic, unproject_point_parts_perspective,
    unproject_point_parts_fisheye, unproject_point_parts_panoramic};

void project_point(vec3 p, int &px, int &py) { point_variants[current_kind()](p, px, py); }
vec2 project_point_float(vec3 p) { return float_variants[current_kind()](p); }
vec3 project_point_depth(vec3 p) { return depth_variants[current_kind()](p); }
// The returned pointer stays with the kind current at this call; fetch it again after projection
// changes.
depth_projection current_depth_projection() { return depth_variants[current_kind()]; }
ray pixel_ray(int px, int py) { return pixel_ray_variants[current_kind()](px, py); }
ray screen_ray(float u, float v) { return screen_ray_variants[current_kind()](u, v); }

void unproject_point_parts(float u, float v, float d, vec3 &a, vec3 &b) {
  unproject_variants[current_kind()](u, v, d, a, b);
}

// Takes offsets from the centre, with v upwards, so a pixel position from project_point_depth must
// first be converted to these.
vec3 unproject_point(float u, float v, float d) {
  vec3 a, b;
  unproject_point_parts(u, v, d, a, b);
  return vec3_add(a, b);
}

vec3 screen_to_display(vec3 p) {
  // The y axis flips between the two systems: 0.25 up a picture 400 high is row 300. Depth passes
  // through unchanged.
  return vec3_make(double(p.x) * picture_width, (1 - double(p.y)) * picture_height, p.z);
}

vec3 display_to_screen(vec3 p) {
  return vec3_make(p.x / double(picture_width), 1 - p.y / double(picture_height), p.z);
}

void print_projection_kind(int kind) { PRINT_ENUM(projection_kind_names, kind); }

void reset_project() {
  // Several variants divide by these, so set_projection has to run again before anything is
  // projected.
  pixel_aspect = picture_diagonal = projection_scale = vertical_scale = 0;
}
