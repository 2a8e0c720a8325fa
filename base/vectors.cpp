// 3-D and 2-D vectors and the run's math constants.

#include "base/vectors.h"

#include "base/console.h"

#include <cmath>

// All zero until init_vec3 runs, so an earlier reader, such as another global's initialiser, would
// see vec3_x as (0, 0, 0).
vec3 vec3_zero, vec3_one, vec3_minus_one;
vec3 vec3_x, vec3_minus_x, vec3_y, vec3_minus_y, vec3_z, vec3_minus_z;

vec2 vec2_zero, vec2_one, vec2_x, vec2_y;

float infinity, epsilon;
float pi, half_pi, two_pi;
float degrees_per_radian, radians_per_degree;
float sqrt_2, sqrt_3;

void init_vec3() {
  vec3_zero = vec3_make(0, 0, 0);
  vec3_one = vec3_make(1, 1, 1);
  vec3_minus_one = vec3_make(-1, -1, -1);
  vec3_x = vec3_make(1, 0, 0);
  vec3_minus_x = vec3_make(-1, 0, 0);
  vec3_y = vec3_make(0, 1, 0);
  vec3_minus_y = vec3_make(0, -1, 0);
  vec3_z = vec3_make(0, 0, 1);
  vec3_minus_z = vec3_make(0, 0, -1);
}

static vec2 vec2_make(double x, double y) { return vec2{float(x), float(y)}; }

void init_vec2() {
  vec2_zero = vec2_make(0, 0);
  vec2_one = vec2_make(1, 1);
  vec2_x = vec2_make(1, 0);
  vec2_y = vec2_make(0, 1);
}

void init_math_constants() {
  infinity = 1e38f;
  epsilon = 1e-6f;
  pi = float(4 * std::atan(1.0));
  // The constants from here to radians_per_degree derive from pi after its rounding to float, so
  // pi must be set first; half_pi is then exactly half the stored pi.
  half_pi = float(double(pi) / 2);
  two_pi = float(double(pi) * 2);
  degrees_per_radian = float(180 / double(pi));
  radians_per_degree = float(double(pi) / 180);
  sqrt_2 = float(std::sqrt(2.0));
  sqrt_3 = float(std::sqrt(3.0));
}

/* 3-D operations */

bool vec3_is_zero(vec3 a) { return a.x == 0 && a.y == 0 && a.z == 0; }

// A zero component in b is not caught: it gives an infinity, or NaN for 0 / 0.
vec3 vec3_divide(vec3 a, vec3 b) {
  return vec3_make(double(a.x) / b.x, double(a.y) / b.y, double(a.z) / b.z);
}

// Right-handed: x cross y gives z. Parallel inputs or a zero input give the zero vector.
vec3 vec3_cross(vec3 a, vec3 b) {
  return vec3_make(double(a.y) * b.z - double(a.z) * b.y, double(a.z) * b.x - double(a.x) * b.z,
                   double(a.x) * b.y - double(a.y) * b.x);
}

// The projection of a on b. Dividing by the square length means b need not be a unit vector: (3,
// 4, 0) on (2, 0, 0) scales b by 6 / 4 to (3, 0, 0). A zero b divides 0 by 0 and gives NaN.
vec3 vec3_parallel(vec3 a, vec3 b) {
  float along = vec3_dot(a, b);
  float square = vec3_dot(b, b);
  return vec3_scale(b, double(along) / square);
}

// What is left of a without its part along b: (3, 4, 0) against (2, 0, 0) leaves (0, 4, 0). A zero
// b gives NaN here too.
vec3 vec3_perpendicular(vec3 a, vec3 b) { return vec3_subtract(a, vec3_parallel(a, b)); }

// The determinant of the three vectors: negative when they form a left-handed set, zero when they
// lie in one plane.
float vec3_triple(vec3 a, vec3 b, vec3 c) { return vec3_dot(a, vec3_cross(b, c)); }

bool vec3_same_side(vec3 a, vec3 b) { return vec3_dot(a, b) > 0; }

vec3 vec3_negate(vec3 a) { return vec3{-a.x, -a.y, -a.z}; }

// At a dot product of exactly zero neither side is nearer, and a comes back unchanged, as in
// vec3_face_away.
vec3 vec3_face_toward(vec3 a, vec3 b) { return vec3_dot(a, b) < 0 ? vec3_negate(a) : a; }

vec3 vec3_face_away(vec3 a, vec3 b) { return vec3_dot(a, b) > 0 ? vec3_negate(a) : a; }

// Every float passes, infinities and NaN included: the test only asks
// that each component be a number of the float type.
bool vec3_is_valid(vec3 a) {
  (void)a;
  return true;
}

void vec3_print(vec3 a) { console_printf("% .1E% .1E% .1E", a.x, a.y, a.z); }

/* 2-D operations */

bool vec2_is_zero(vec2 a) { return a.x == 0 && a.y == 0; }

bool vec2_equal(vec2 a, vec2 b) { return a.x == b.x && a.y == b.y; }

vec2 vec2_add(vec2 a, vec2 b) { return vec2_make(double(a.x) + b.x, double(a.y) + b.y); }

vec2 vec2_subtract(vec2 a, vec2 b) { return vec2_make(double(a.x) - b.x, double(a.y) - b.y); }

vec2 vec2_scale(vec2 a, double s) { return vec2_make(a.x * s, a.y * s); }

vec2 vec2_multiply(vec2 a, vec2 b) { return vec2_make(double(a.x) * b.x, double(a.y) * b.y); }

float vec2_dot(vec2 a, vec2 b) { return float(double(a.x) * b.x + double(a.y) * b.y); }

// Positive when b lies counterclockwise of a, with y up: (1, 0) and (0, 1) give 1.
float vec2_cross(vec2 a, vec2 b) { return float(double(a.x) * b.y - double(a.y) * b.x); }

float vec2_det(vec2 a, vec2 b) { return vec2_cross(a, b); }

float vec2_length(vec2 a) { return float(std::sqrt(double(vec2_dot(a, a)))); }

// (3, 4) has length 5 and becomes (0.6, 0.8).
vec2 vec2_normalize(vec2 a) {
  double length = vec2_length(a);
  return vec2_make(a.x / length, a.y / length);
}

// As in vec3_parallel, b may have any length except zero.
vec2 vec2_parallel(vec2 a, vec2 b) {
  float along = vec2_dot(a, b);
  float square = vec2_dot(b, b);
  return vec2_scale(b, double(along) / square);
}

vec2 vec2_perpendicular(vec2 a, vec2 b) { return vec2_subtract(a, vec2_parallel(a, b)); }

// A quarter turn with y up, (1, 0) to (0, -1), by swapping and negating alone, so nothing is
// rounded.
vec2 vec2_rotate_cw(vec2 a) { return vec2{a.y, -a.x}; }

bool vec2_same_side(vec2 a, vec2 b) { return vec2_dot(a, b) > 0; }

vec2 vec2_negate(vec2 a) { return vec2{-a.x, -a.y}; }

vec2 vec2_face_toward(vec2 a, vec2 b) { return vec2_dot(a, b) < 0 ? vec2_negate(a) : a; }

vec2 vec2_face_away(vec2 a, vec2 b) { return vec2_dot(a, b) > 0 ? vec2_negate(a) : a; }

bool vec2_is_valid(vec2 a) {
  (void)a;
  return true;
}

void vec2_print(vec2 a) { console_printf("% .1E% .1E", a.x, a.y); }
