// 2-D transformations: carrying points, vectors and rays, composition.
#include "display/trans2d.h"

#include "base/console.h"

// Carries points and vectors through one weighted sum of the axes, which composition reuses on a
// transformation's own origin and axes.
trans2d identity_trans2d;

void init_trans2d() { identity_trans2d = trans2d{vec2_zero, vec2_x, vec2_y}; }

// base + v.x X + v.y Y, summed in double.
static vec2 combine(vec2 base, vec2 v, const trans2d &t) {
  double x = base.x + double(v.x) * t.X_axis.x + double(v.y) * t.Y_axis.x;
  double y = base.y + double(v.x) * t.X_axis.y + double(v.y) * t.Y_axis.y;
  return vec2{float(x), float(y)};
}

// The zero base keeps translation out: directions turn and scale but don't shift.
void trans2d_vector(vec2 &v, trans2d t) { v = combine(vec2{0, 0}, v, t); }

void trans2d_point(vec2 &p, trans2d t) { p = combine(t.origin, p, t); }

void trans2d_ray(ray2d &r, trans2d t) {
  trans2d_point(r.origin, t);
  trans2d_vector(r.direction, t);
}

void trans2d_trans(trans2d &s, trans2d t) {
  // The origin is a point, the axes vectors. With s.origin (1,0) and t doubling about origin
  // (5,0), the new origin is (7,0).
  trans2d_point(s.origin, t);
  trans2d_vector(s.X_axis, t);
  trans2d_vector(s.Y_axis, t);
}

static void print_labelled(const char *label, vec2 v) {
  // The space flag puts a blank or minus before each value, which keeps the two apart.
  console_printf("%s = % .5E% .5E\n", label, double(v.x), double(v.y));
}

void print_trans2d(trans2d t) {
  console_printf("trans with\n");
  print_labelled("origin", t.origin);
  print_labelled("X_axis", t.X_axis);
  print_labelled("Y_axis", t.Y_axis);
}
