// The torus as a quartic in its tube frame; the blob as one quartic per
// stretch of the ray between consecutive sphere crossings.

#include "raytrace/torus_blob.h"

#include "base/error_stops.h"
#include "base/record_blocks.h"
#include "raytrace/raytrace_thread_state.h"
#include "raytrace/root_solvers.h"
#include "raytrace/unit_shapes.h"

#include <algorithm>
#include <cmath>

struct metaball_pools {
  record_pool<metaball_hit> entering;
  record_pool<metaball_hit> leaving;
};
// The main thread's pools; the running thread's are raytrace_thread.pools,
// the main thread's or a worker thread's own.
metaball_pools main_metaball_pools;

namespace {
// One per thread, so workers take and give hits without locking.
thread_local metaball_pools thread_pools;

record_pool<metaball_hit> &hit_pool(int kind) {
  if (kind == entering_hit) return raytrace_thread.pools->entering;
  if (kind == leaving_hit) return raytrace_thread.pools->leaving;
  CASE_NOT_HANDLED();
}

// The start of the ray's search inside the unit box: 0 inside it, else
// the box's own hit.
float box_gate(int flag, vec3 o, vec3 d) {
  // A ray that misses the box gets infinity, which both intersect functions test for before doing
  // any quartic work.
  return inside_unit_box(o) ? 0.0f : intersect_box(flag, o, d);
}

metaball_hit *merge_by_t(metaball_hit *a, metaball_hit *b) {
  metaball_hit *head = nullptr;
  metaball_hit **tail = &head;
  while (a && b) {
    // A reference to a or b itself, so that moving first on also advances the list it was taken
    // from. Equal t takes from a.
    metaball_hit *&first = b->t < a->t ? b : a;
    *tail = first;
    tail = &first->next;
    first = first->next;
  }
  *tail = a ? a : b;
  return head;
}
}  // namespace

void reset_metaball_hits() {
  raytrace_thread.pools->entering.reset();
  raytrace_thread.pools->leaving.reset();
}

void use_thread_metaball_hits() { raytrace_thread.pools = &thread_pools; }

metaball_hit *new_metaball_hit(int kind) {
  metaball_hit *hit = hit_pool(kind).take();
  hit->kind = kind;
  // The pointer leads into the node itself, so an entering hit must not be copied or moved while
  // in use. For a leaving hit the caller sets coefficients.
  if (kind == entering_hit) hit->coefficients = &hit->own;
  return hit;
}

void free_metaball_hits(metaball_hit *&list) {
  while (list) {
    // Read before give, after which the node belongs to the pool.
    metaball_hit *next = list->next;
    hit_pool(list->kind).give(list);
    list = next;
  }
}

// A merge sort on the links alone: nodes are dealt in turn onto two lists, 5 nodes as 3 and 2,
// which are sorted and merged. Dealing reverses each half, so equal t may change order.
void sort_hits_by_t(metaball_hit *&list) {
  if (!list || !list->next) return;
  metaball_hit *halves[2] = {nullptr, nullptr};
  int side = 0;
  while (list) {
    metaball_hit *next = list->next;
    list->next = halves[side];
    halves[side] = list;
    side ^= 1;
    list = next;
  }
  sort_hits_by_t(halves[0]);
  sort_hits_by_t(halves[1]);
  list = merge_by_t(halves[0], halves[1]);
}

/* Torus */

float intersect_torus(int flag, vec3 o, vec3 d, float k, float umin, float umax, float vmin,
                      float vmax) {
  check_hit_direction(flag);
  float t0 = box_gate(flag, o, d);
  if (!(t0 < infinity)) return infinity;
  // Start just short of the box: the quartic's coefficients stay small.
  double g = 0.99 * double(t0);
  // Multiplying z by k undoes the stretch to -1..1, so the quartic sees a tube of round section.
  double ox = o.x + g * d.x, oy = o.y + g * d.y, oz = (o.z + g * d.z) * k;
  double dx = d.x, dy = d.y, dz = double(d.z) * k;
  double w = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(w > 0)) return infinity;
  double big_r = 1 - double(k);
  double root_r = std::sqrt(big_r);
  // The direction gets length root_r, so its square is big_r; the coefficients below count on
  // this, and s is not yet a ray distance.
  dx *= root_r / w;
  dy *= root_r / w;
  dz *= root_r / w;
  double r2 = big_r * big_r;
  double p = ox * ox + oy * oy + oz * oz - double(k) * k + r2;
  double wd = ox * dx + oy * dy + oz * dz;
  // The surface is (|P|^2 + r2 - k^2)^2 = 4 r2 (x^2 + y^2) with P = o + s d. The bracket expands
  // to p + 2 wd s + big_r s^2, and its square less the right side gives these terms, constant
  // first.
  const double c[5] = {
      p * p - 4 * r2 * (ox * ox + oy * oy),
      4 * (wd * p - 2 * r2 * (ox * dx + oy * dy)),
      2 * (2 * wd * wd + big_r * (p - 2 * big_r * (dx * dx + dy * dy))),
      4 * big_r * wd,
      r2,
  };
  double roots[4];
  int count = solve_quartic(c, roots);
  float best = infinity;
  for (int i = 0; i < count; i++) {
    double s = roots[i];
    // Undoes the scaling of the direction and adds the skipped start g. An entering ray is tested
    // on s, from the moved start; a leaving ray on the distance from its own origin.
    float distance = float(s * root_r / w + g);
    bool ahead = flag == entering ? float(s) > epsilon : distance > leaving_start_tolerance;
    if (!ahead || !(distance < best)) continue;
    float qx = float(ox + s * dx), qy = float(oy + s * dy), qz = float(oz + s * dz);
    // A root cut away by a sweep is passed over, not taken as a miss, so a farther part of the
    // surface can still be hit.
    if (!in_u_sweep(qx, qy, umin, umax)) continue;
    // Signed distance outward from the circle at the tube's centre; with qz it gives the angle
    // around the tube for the v sweep.
    float across = float(std::sqrt(double(qx) * qx + double(qy) * qy) - big_r);
    if (!in_u_sweep(across, qz, vmin, vmax)) continue;
    best = distance;
  }
  return best;
}

/* Blob */

float intersect_blob(int flag, const metaball *metaballs, vec3 o, vec3 d, float threshold,
                     float sx, float sy, float sz) {
  check_hit_direction(flag);
  // The box only rejects rays here; its distance is not used as a start.
  if (!(box_gate(flag, o, d) < infinity)) return infinity;
  // Everything below is in units of the largest radius, with a unit
  // direction, so that the solvers' tolerances do not depend on the
  // blob's size.
  double scale = 0;
  for (const metaball *m = metaballs; m; m = m->next) scale = std::max(scale, double(m->radius));
  if (!(scale > 0)) return infinity;
  double ox = double(o.x) * sx, oy = double(o.y) * sy, oz = double(o.z) * sz;
  double dx = double(d.x) * sx, dy = double(d.y) * sy, dz = double(d.z) * sz;
  double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(length > 0)) return infinity;
  dx /= length;
  dy /= length;
  dz /= length;
  ox /= scale;
  oy /= scale;
  oz /= scale;

  metaball_hit *hits = nullptr;
  for (const metaball *m = metaballs; m; m = m->next) {
    double r = m->radius / scale;
    if (!(r > 0)) continue;
    // Centre and radius are reduced to a unit sphere for the quadratic; the factor r on t_in and
    // t_out brings them back to units of scale.
    double hx = (ox - m->centre.x / scale) / r;
    double hy = (oy - m->centre.y / scale) / r;
    double hz = (oz - m->centre.z / scale) / r;
    double a = dx * dx + dy * dy + dz * dz;
    double b = 2 * (hx * dx + hy * dy + hz * dz);
    double cc = hx * hx + hy * hy + hz * hz - 1;
    double disc = b * b - 4 * a * cc;
    if (!(disc > 0)) continue;
    double t_in = -(std::sqrt(disc) + b) / (2 * a) * r;
    double t_out = (std::sqrt(disc) - b) / (2 * a) * r;
    // A ray starting inside a sphere enters it at epsilon, so its field counts from the start:
    // -0.5..0.7 becomes epsilon..0.7. A sphere behind the start, such as -2..-1, fails the next
    // test.
    if (t_in < epsilon) t_in = epsilon;
    if (!(t_out > t_in)) continue;
    metaball_hit *in = new_metaball_hit(entering_hit);
    in->t = t_in;
    in->ball = m;
    in->next = hits;
    metaball_hit *out = new_metaball_hit(leaving_hit);
    out->t = t_out;
    out->ball = m;
    // Shared, because the entering hit fills the coefficients and the leaving hit subtracts the
    // same numbers. As t_out > t_in, sorting puts the entering hit first.
    out->coefficients = in->coefficients;
    out->next = in;
    hits = out;
  }
  sort_hits_by_t(hits);

  // Roots of a leaving ray count from past its start point.
  double leaving_from = double(leaving_start_tolerance) * length / scale;
  // Starting from minus the threshold makes the roots of sum the points where the field equals it.
  double sum[5] = {-double(threshold), 0, 0, 0, 0};
  int inside = 0;
  double found = infinity;
  // Stretches come in ascending t, so the first one with a root holds the nearest hit and ends the
  // walk.
  for (const metaball_hit *hit = hits; hit && !(found < infinity); hit = hit->next) {
    double *c = hit->coefficients->c;
    if (hit->kind == entering_hit) {
      const metaball *m = hit->ball;
      double r = m->radius / scale;
      // The field is strength * (1 - e^2 / r^2)^2 at distance e from the centre: full strength
      // there, 0 at the radius. With strength 1 and r 1, e = 0.5 gives 0.5625.
      double c4 = m->strength / (r * r * r * r);
      double c2 = -2 * m->strength / (r * r);
      double ex = ox - m->centre.x / scale, ey = oy - m->centre.y / scale,
             ez = oz - m->centre.z / scale;
      // As the direction has unit length, e^2 = q + 2 u t + t^2; putting this into the field gives
      // the coefficients below.
      double u = ex * dx + ey * dy + ez * dz;
      double q = ex * ex + ey * ey + ez * ez;
      c[0] = c4 * q * q + c2 * q + m->strength;
      c[1] = 4 * c4 * u * q + 2 * c2 * u;
      c[2] = c4 * (4 * u * u + 2 * q) + c2;
      c[3] = 4 * u * c4;
      c[4] = c4;
      for (int i = 0; i < 5; i++) sum[i] += c[i];
      inside++;
    } else if (hit->kind == leaving_hit) {
      for (int i = 0; i < 5; i++) sum[i] -= c[i];
      inside--;
    } else {
      CASE_NOT_HANDLED();
    }
    // Zero or cancelling strengths leave no quartic on this stretch.
    if (inside <= 0 || !hit->next || std::fabs(sum[4]) < 1e-10) continue;
    // The sum holds only between this hit and the next, so roots outside that stretch are ignored.
    double from = hit->t;
    if (flag == leaving) from = std::max(from, leaving_from);
    double to = hit->next->t;
    double roots[4];
    int count = solve_quartic(sum, roots);
    for (int i = 0; i < count; i++) {
      if (roots[i] > from && roots[i] < to && roots[i] < found) found = roots[i];
    }
  }
  // No return lies between the first hit taken and here, so every node goes back to its pool.
  free_metaball_hits(hits);
  if (!(found < infinity)) return infinity;
  // From units of scale back to the caller's ray: with scale 2 and length 4, a root at 3 is
  // distance 1.5.
  return float(found * scale / length);
}
