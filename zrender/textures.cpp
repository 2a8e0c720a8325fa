// Texture coordinates per primitive kind.
#include "zrender/textures.h"

#include "base/error_stops.h"
#include "base/real_math.h"
#include "scene/coords.h"
#include "scene/geometry.h"
#include "scene/ray_objects.h"

#include <cmath>

namespace {

// The part of (a - low) over the range; a range of no width gives 0.
float sweep_fraction(double a, double low, double high) {
  // The result is not clamped: with low 0 and high 360, an angle of 90 gives 0.25 and 450 gives
  // 1.25.
  double range = high - low;
  return range == 0 ? 0.0f : float((a - low) / range);
}

float fraction(double a) {
  // trunc rounds toward zero, so a negative a leaves a negative remainder, which adding 1 turns
  // upward: -0.25 gives 0.75.
  double f = a - std::trunc(a);
  return float(f < 0 ? f + 1 : f);
}

// Gives 0 when the shape's data holds something other than a float.
float kind_parameter(const ray_object_inst *inst) {
  const float *k = std::get_if<float>(&inst->shape->data);
  return k ? *k : 0.0f;
}

// The largest coordinate picks the face; on a tie z wins over both others, and y over x. The sign
// flips u on the opposite side, so that on the four upright faces u grows to the right as seen
// from outside with z up. For example (1, 0.5, 0) gives u 0.75 and v 0.5.
vec3 block_coords(vec3 p) {
  float ax = std::fabs(p.x), ay = std::fabs(p.y), az = std::fabs(p.z);
  if (ax > az && ax > ay)
    return vec3{p.x > 0 ? (p.y + 1) / 2 : (1 - p.y) / 2, (p.z + 1) / 2, 1};
  if ((ax > az && ax <= ay) || (ax <= az && az < ay))
    return vec3{p.y > 0 ? (1 - p.x) / 2 : (p.x + 1) / 2, (p.z + 1) / 2, 1};
  if (p.z > 0) return vec3{(p.x + 1) / 2, (p.y + 1) / 2, 1};
  return vec3{(1 - p.x) / 2, (1 - p.y) / 2, 1};
}

// The texture values that the hit keeps in its records.
vec3 interpolated_coords(const ray_object_inst *inst, const hit_records &records) {
  if (!inst->mesh_data) return vec3_zero;
  return bilinear_interpolate(records.corners[corner_parametrics]);
}
}  // namespace

float longitude_degrees(double x, double y) {
  return float(arc_tan2(y, x) * degrees_per_radian);
}

float latitude_degrees(double x, double y, double z) {
  double r = std::sqrt(x * x + y * y);
  // On the z axis the quotient below would divide by zero, so the sign of z picks the pole, and
  // the origin gets 0.
  if (r == 0) return z > 0 ? 90.0f : z < 0 ? -90.0f : 0.0f;
  return float(std::atan(z / r) * degrees_per_radian);
}

vec3 texture_coords(const ray_object_inst *inst, const hit_records &records, vec3 p) {
  const double u_min = inst->shape->u_min, u_max = inst->shape->u_max;
  const double v_min = inst->shape->v_min, v_max = inst->shape->v_max;
  const double k = kind_parameter(inst);
  // A lambda, so that only the kinds with a sweep about the z axis pay for the arc tangent.
  auto around = [&] { return sweep_fraction(longitude_degrees(p.x, p.y), u_min, u_max); };
  const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
  using enum primitive_kind;
  switch (primitive_kind(inst->kind)) {
    case sphere:
      return vec3{around(), sweep_fraction(latitude_degrees(p.x, p.y, p.z), v_min, v_max), 1};
    case cylinder:
    case cone:
    case hyperboloid1: return vec3{around(), (p.z + 1) / 2, 1};
    // v runs from 0 at z = -1 to 1 at z = 1, by the square root: z = 0.5 gives 1 - sqrt(0.25) =
    // 0.5.
    case paraboloid: return vec3{around(), float(1 - std::sqrt((1 - p.z) / 2)), 1};
    case hyperboloid2: {
      // t runs from k at z = 1 to k + 1 at z = -1, so t * t - k * k runs from 0 to 2k + 1, the
      // denominator, and v falls from 1 to 0.
      double t = (1 - p.z) / 2 + k;
      double denominator = 2 * k + 1;
      float v = denominator == 0 ? 0.0f : float(1 - std::sqrt((t * t - k * k) / denominator));
      return vec3{around(), v, 1};
    }
    // The plane has no bounds, so the pattern repeats with every unit of x and y.
    case plane: return vec3{fraction(p.x), fraction(p.y), 1};
    case disk: return vec3{around(), float(1 - r), 1};
    // v is 0 at the outer radius 1 and 1 at the inner radius k; with k = 0.5, r = 0.75 gives 0.5.
    // A ring with k = 1 has no width to divide by.
    case ring: return vec3{around(), k == 1 ? 0.0f : float((1 - r) / (1 - k)), 1};
    case triangle:
    case parallelogram:
    case shaded_triangle: return vec3{(p.x + 1) / 2, (p.y + 1) / 2, 1};
    case torus: {
      // The angle round the tube, whose centre circle has radius 1 - k. z is scaled by k to match
      // the radial offset: r = 1, z = 0 gives 0 degrees, and r = 1 - k, z = 1 gives 90.
      float tube = longitude_degrees(r - (1 - k), double(p.z) * k);
      return vec3{around(), sweep_fraction(tube, v_min, v_max), 1};
    }
    case block: return block_coords(p);
    case polygon:
    case shaded_polygon:
    case mesh:
    case volume: return interpolated_coords(inst, records);
    case blob: return p;
    case complex_object:
    case points:
    case lines:
    case distant_light:
    case point_light:
    case spot_light: return vec3_zero;  // nothing to shade
    default: CASE_NOT_HANDLED();
  }
}

void register_textures() { set_parametric_coords_hook(texture_coords); }
