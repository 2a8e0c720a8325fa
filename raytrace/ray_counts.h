// Counts of the rays traced and of the intersection tests they make, by
// the kind of ray, for measuring how many objects a ray meets. Counting
// is on only when the environment's TSL_RAY_COUNTS is set (read once, at
// run start); the counts are then printed to the error stream after each
// ray-traced picture.
#pragma once

#include "raytrace/raytrace_thread_state.h"

#include <cstdint>

// Set at run start from TSL_RAY_COUNTS; read by the counting calls' callers.
extern bool ray_counting;
// The kind of the ray the running thread traces now is in its ray
// tracer's record (raytrace/raytrace_thread_state.h).

// Run start: counting on or off, the counts zero.
void reset_ray_counts();
// One more ray of the kind, which the tests after count towards.
void count_ray(counted_ray kind);
// One more intersection test for the running thread's current ray.
void count_intersection_test();
// "ray counts: camera R tests T shadow R tests T other R tests T" and a
// newline on the error stream, the counts of every thread since the last
// print, then zero.
void print_ray_counts();
