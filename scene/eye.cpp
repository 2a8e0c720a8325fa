// The eye: world to camera transformations.
#include "scene/eye.h"

#include "base/enum_names.h"
#include "base/error_stops.h"
#include "scene/state_vars.h"

#include <cmath>

trans centre_eye_trans, left_eye_trans, right_eye_trans;

static const double degrees_per_radian_literal = 57.29577951;

// The angle of a whose tangent is num / den, in degrees, for den != 0.
static double atan_degrees(double num, double den) {
  return std::atan(num / den) * degrees_per_radian_literal;
}

// Turns the origin and the three axes of t by one of the vector turns.
static void turn_frame(trans &t, void (*turn)(vec3 &, double), double degrees) {
  turn(t.origin, degrees);
  turn(t.X_axis, degrees);
  turn(t.Y_axis, degrees);
  turn(t.Z_axis, degrees);
}

// Turns frame t, which carries the world into a z-up frame centred on the
// eye, so that the look direction d (given in that z-up frame) lands on
// +y: heading about z, elevation about x, then roll, yaw and pitch.
static trans aim_frame(trans t, vec3 d) {
  double h, e;
  if (d.y != 0) {
    h = atan_degrees(d.x, d.y);
    if (d.y < 0) h += 180;
  } else {
    h = d.x > 0 ? 90 : d.x < 0 ? -90 : 0;
  }
  if (d.x != 0 || d.y != 0)
    e = atan_degrees(d.z, std::sqrt(double(d.x) * d.x + double(d.y) * d.y));
  else
    e = d.z > 0 ? 90 : d.z < 0 ? -90 : 0;
  turn_frame(t, rotate_vector_z, h);
  turn_frame(t, rotate_vector_x, -e);
  turn_frame(t, rotate_vector_y, render_state.roll);
  if (render_state.yaw != 0) turn_frame(t, rotate_vector_z, render_state.yaw);
  if (render_state.pitch != 0) turn_frame(t, rotate_vector_x, -render_state.pitch);
  return t;
}

trans right_handed_eye_trans() {
  trans t = {vec3_negate(render_state.eye), vec3_x, vec3_y, vec3_z};
  return aim_frame(t, vec3_subtract(render_state.lookat, render_state.eye));
}

// A y-up world is read with its y and z exchanged, which makes it a
// z-up world of the other handedness: the start frame carries world y
// to z and world z to y, and the look direction is exchanged the same
// way. The camera space is then the same as for a z-up world.
static vec3 swap_y_z(vec3 v) { return vec3{v.x, v.z, v.y}; }

trans left_handed_eye_trans() {
  trans t = {vec3_negate(swap_y_z(render_state.eye)), vec3_x, vec3_z, vec3_y};
  return aim_frame(t, swap_y_z(vec3_subtract(render_state.lookat, render_state.eye)));
}

// Turns the camera by degrees about the vertical camera axis through the
// camera point (0, dist, 0).
static void stereo_turn(trans &t, double degrees) {
  float dist = vec3_length(vec3_subtract(render_state.eye, render_state.lookat));
  t.origin.y -= dist;
  turn_frame(t, rotate_vector_z, degrees);
  t.origin.y += dist;
}

trans eye_trans(int eye_number) {
  trans t;
  switch (render_state.coord_system) {
    case left_handed: t = left_handed_eye_trans(); break;
    case right_handed: t = right_handed_eye_trans(); break;
    default: CASE_NOT_HANDLED();
  }
  switch (eye_number) {
    case 0: break;
    case 1: stereo_turn(t, render_state.stereo / -2.0); break;
    case 2: stereo_turn(t, render_state.stereo / 2.0); break;
    default: CASE_NOT_HANDLED();
  }
  return t;
}

void compute_eye_transforms() {
  if (render_state.stereo != 0) {
    centre_eye_trans = eye_trans(0);
    left_eye_trans = eye_trans(1);
    right_eye_trans = eye_trans(2);
  } else {
    centre_eye_trans = left_eye_trans = right_eye_trans = eye_trans(0);
  }
}

void print_handedness(int h) { PRINT_ENUM(handedness_names, h); }

void reset_eye() {
  centre_eye_trans = left_eye_trans = right_eye_trans = identity_trans;
}
