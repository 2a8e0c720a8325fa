// The unit shapes' shared tests: the angle table and sweeps, and the box.

#include "raytrace/unit_shapes.h"

#include "base/enum_names.h"
#include "base/error_stops.h"

#include <cmath>

float atan_table[atan_table_size];

void fill_atan_table() {
  for (int i = 0; i < atan_table_size; i++) {
    atan_table[i] = float(std::atan(double(i) / 512) * double(degrees_per_radian));
  }
}

namespace {
const char *const hit_direction_names[] = {"entering", "leaving"};

float component(vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The table at ratio r in [0, 1]; anything else, NaN too, gives 0.
float atan_table_at(float r) {
  if (!(r >= 0 && r <= 1)) return 0;
  return atan_table[int(r * 512)];
}
}  // namespace

void print_hit_direction(int flag) { PRINT_ENUM(hit_direction_names, flag); }

// The stop of check_hit_direction.
void bad_hit_direction() { CASE_NOT_HANDLED(); }

/* Angles and sweeps */

float atan_degrees(float y, float x) {
  float p = std::fabs(y);
  float q = std::fabs(x);
  bool same_signs = (x > 0) == (y > 0);
  if (q <= p) {
    float a = atan_table_at(q / p);
    return same_signs ? 90 - a : a - 90;
  }
  float a = atan_table_at(p / q);
  return same_signs ? a : -a;
}

float angle_degrees(float x, float y) {
  if (x == 0) return y >= 0 ? 90.0f : 270.0f;
  float a = atan_degrees(y, x);
  if (x < 0) a += 180;
  if (a < 0) a += 360;
  return a;
}

bool in_u_sweep(float x, float y, float umin, float umax) {
  if (umin == 0 && umax == 360) return true;
  float a = angle_degrees(x, y);
  if (umin < umax) return umin <= a && a <= umax;
  return a >= umin || a <= umax;
}

bool in_v_sweep(float x, float y, float z, float vmin, float vmax) {
  if (vmin == -90 && vmax == 90) return true;
  float latitude;
  if (x == 0 && y == 0) {
    latitude = z >= 0 ? 90.0f : -90.0f;
  } else {
    latitude = atan_degrees(z, std::sqrt(x * x + y * y));
  }
  return vmin <= latitude && latitude <= vmax;
}

/* The box */

bool inside_unit_box(vec3 o) {
  float limit = 1 + epsilon;
  return std::fabs(o.x) < limit && std::fabs(o.y) < limit && std::fabs(o.z) < limit;
}

float intersect_box(int flag, vec3 o, vec3 d) {
  check_hit_direction(flag);
  bool exit_faces = flag == leaving || inside_unit_box(o);
  float best = infinity;
  for (int axis = 0; axis < 3; axis++) {
    float di = component(d, axis);
    if (di == 0) continue;
    float face = (exit_faces ? di > 0 : di < 0) ? 1.0f : -1.0f;
    // A leaving ray that starts on this face and goes out through it has
    // left the box already: the box is convex, so nothing is met again,
    // wherever rounding put the start point.
    if (flag == leaving && std::fabs(face - component(o, axis)) <= leaving_start_tolerance)
      return infinity;
    float t = (face - component(o, axis)) / di;
    if (!(t > epsilon && t < best)) continue;
    vec3 p = point_at(o, d, t);
    bool within = true;
    for (int other = 0; other < 3; other++) {
      if (other != axis && !(std::fabs(component(p, other)) <= 1)) within = false;
    }
    if (within) best = t;
  }
  return best;
}
