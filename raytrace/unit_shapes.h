// What the primitive tests share about the unit shapes of object space:
// the entering/leaving flag, the arctangent table and the angular sweeps,
// and the box -1..1 that bounds every primitive.
#pragma once

#include "base/vectors.h"

// The flag of the solid kinds' tests.
enum hit_direction : int { entering = 0, leaving = 1 };

// A leaving ray starts on the surface; it takes the nearest crossing
// farther than this, so the start point's own root is never found again
// wherever rounding puts it.
constexpr float leaving_start_tolerance = 1e-4f;  // in object-space units

// A flag other than entering or leaving is a case not handled. Inline:
// every hit test checks its flag.
[[noreturn]] void bad_hit_direction();
inline void check_hit_direction(int flag) {
  if (flag != entering && flag != leaving) bad_hit_direction();
}

// Prints "entering" or "leaving".
void print_hit_direction(int flag);  // kept without a caller: a debugging aid

// The point at distance t along the ray o + t d.
inline vec3 point_at(vec3 o, vec3 d, float t) {
  return vec3{o.x + t * d.x, o.y + t * d.y, o.z + t * d.z};
}

// Entry i: arctan(i / 512) in degrees.
constexpr int atan_table_size = 513;
extern float atan_table[atan_table_size];

// Run start: the arctangent table filled.
void fill_atan_table();

// arctan(y / x) in degrees, from the table.
float atan_degrees(float y, float x);
// The polar angle of (x, y) in [0, 360).
float angle_degrees(float x, float y);
// Whether the angle of (x, y) lies in the sweep umin..umax (degrees),
// which wraps through 0 when umin >= umax; 0..360 always holds.
bool in_u_sweep(float x, float y, float umin, float umax);
// Whether the latitude of (x, y, z) lies in vmin..vmax; -90..90 always
// holds.
bool in_v_sweep(float x, float y, float z, float vmin, float vmax);

// Whether the point lies in the unit box, faces included within epsilon.
bool inside_unit_box(vec3 o);
// The box -1..1 on every axis: entering from outside the near face, from
// inside or leaving the far face. A leaving ray that goes out through the
// face it starts on (within leaving_start_tolerance) meets nothing.
float intersect_box(int flag, vec3 o, vec3 d);
