// 3-D and 2-D vectors and the run's math constants.
//
// Vectors are plain values: every operation computes in double and
// rounds its results to float as it stores them. The constant vectors
// and the math constants are globals written by the three init
// functions at the start of every parse and every run.
#pragma once

#include <cmath>

struct vec3 {
  float x, y, z;
};

struct vec2 {
  float x, y;
};

// A ray: origin and direction, in the space its context says.
struct ray {
  vec3 origin;
  vec3 direction;
};

// Constant vectors, written by init_vec3.
extern vec3 vec3_zero, vec3_one, vec3_minus_one;
extern vec3 vec3_x, vec3_minus_x, vec3_y, vec3_minus_y, vec3_z, vec3_minus_z;

// Constant 2-D vectors, written by init_vec2.
extern vec2 vec2_zero, vec2_one, vec2_x, vec2_y;

// Math constants, written by init_math_constants.
extern float infinity;  // 1e38: no hit, empty extents, a cleared z buffer
extern float epsilon;   // 1e-6: tolerance of intersection and bounds tests
extern float pi, half_pi, two_pi;
extern float degrees_per_radian, radians_per_degree;
extern float sqrt_2, sqrt_3;

void init_vec3();
void init_vec2();
void init_math_constants();

// 3-D operations. The small ones that the ray tracer calls per ray and
// per shaded point are inline.
inline vec3 vec3_make(double x, double y, double z) { return vec3{float(x), float(y), float(z)}; }
bool vec3_is_zero(vec3 a);
// Exact compare; inline, as the ray caches compare a ray per test.
inline bool vec3_equal(vec3 a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline vec3 vec3_add(vec3 a, vec3 b) {
  return vec3_make(double(a.x) + b.x, double(a.y) + b.y, double(a.z) + b.z);
}
inline vec3 vec3_subtract(vec3 a, vec3 b) {
  return vec3_make(double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z);
}
inline vec3 vec3_scale(vec3 a, double s) { return vec3_make(a.x * s, a.y * s, a.z * s); }
// Component-wise.
inline vec3 vec3_multiply(vec3 a, vec3 b) {
  return vec3_make(double(a.x) * b.x, double(a.y) * b.y, double(a.z) * b.z);
}
vec3 vec3_divide(vec3 a, vec3 b);    // component-wise
inline float vec3_dot(vec3 a, vec3 b) {
  return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}
vec3 vec3_cross(vec3 a, vec3 b);
inline float vec3_length(vec3 a) { return float(std::sqrt(double(vec3_dot(a, a)))); }
// Lengths below 1e-6 count as 1e-6.
inline vec3 vec3_normalize(vec3 a) {
  // A square length of exactly 1 is a length of exactly 1, and dividing by
  // it changes no bit: such a vector comes back as it is, without the root.
  const float square = vec3_dot(a, a);
  if (square == 1) return a;
  double length = float(std::sqrt(double(square)));
  if (length < 1e-6) length = 1e-6;
  if (length == 1) return a;
  return vec3_make(a.x / length, a.y / length, a.z / length);
}
vec3 vec3_parallel(vec3 a, vec3 b);
vec3 vec3_perpendicular(vec3 a, vec3 b);
float vec3_triple(vec3 a, vec3 b, vec3 c);  // a . (b x c)
bool vec3_same_side(vec3 a, vec3 b);
vec3 vec3_negate(vec3 a);
vec3 vec3_face_toward(vec3 a, vec3 b);
vec3 vec3_face_away(vec3 a, vec3 b);
bool vec3_is_valid(vec3 a);  // kept without a caller: nothing calls it yet
void vec3_print(vec3 a);  // kept without a caller: a debugging aid

// 2-D operations.
bool vec2_is_zero(vec2 a);  // kept without a caller: nothing calls it yet
bool vec2_equal(vec2 a, vec2 b);  // kept without a caller: nothing calls it yet
vec2 vec2_add(vec2 a, vec2 b);  // kept without a caller: nothing calls it yet
vec2 vec2_subtract(vec2 a, vec2 b);
vec2 vec2_scale(vec2 a, double s);
vec2 vec2_multiply(vec2 a, vec2 b);  // kept without a caller: nothing calls it yet
float vec2_dot(vec2 a, vec2 b);
float vec2_cross(vec2 a, vec2 b);
float vec2_det(vec2 a, vec2 b);  // kept without a caller: nothing calls it yet
float vec2_length(vec2 a);
vec2 vec2_normalize(vec2 a);  // no lower limit: zero gives non-finite
vec2 vec2_parallel(vec2 a, vec2 b);
vec2 vec2_perpendicular(vec2 a, vec2 b);  // kept without a caller: nothing calls it yet
vec2 vec2_rotate_cw(vec2 a);  // kept without a caller: nothing calls it yet
bool vec2_same_side(vec2 a, vec2 b);  // kept without a caller: nothing calls it yet
vec2 vec2_negate(vec2 a);
vec2 vec2_face_toward(vec2 a, vec2 b);  // kept without a caller: nothing calls it yet
vec2 vec2_face_away(vec2 a, vec2 b);  // kept without a caller: nothing calls it yet
bool vec2_is_valid(vec2 a);  // kept without a caller: nothing calls it yet
void vec2_print(vec2 a);  // kept without a caller: a debugging aid
