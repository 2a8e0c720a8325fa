/*
 * Samples unit shapes (sphere, cylinder, cone, paraboloid, two hyperboloids, disk, ring, torus,
 * plane) into the node arrays of a grid. The fillers share one resolution n and the tables derived
 * from it; those that sweep around the axis start with begin_sweep, which refreshes the tables,
 * computes the column angles and sets the counts, and then write their rows through set_node. The
 * tables must match the resolution before a filler reads them, so the plane, which has no sweep,
 * rebuilds them itself. Grids are allocated at the largest size and can be refilled at another
 * resolution.
 */
#include "scene/geometry/grid_prims.h"

#include "base/error_stops.h"

#include <cmath>
#include <new>

namespace {

constexpr double table_pi = 3.1415926;
constexpr double degrees_to_radians = 0.017453293;
constexpr int table_size = grid_side;

// Stays within 1..32, so the 2n + 1 entries written to each table never pass table_size (65).
int resolution = 1;
int tables_resolution = 0;  // 0: not built
void (*resolution_change_hook)();

// Entries j = 0 .. 2n of the current resolution.
float half_fraction[table_size];  // j / 2n
// Runs to 2, and complement to -1, because j goes to 2n; fillers with n rows read only entries
// 0..n.
float fraction[table_size];       // j / n
float complement[table_size];     // 1 - j / n
float sine[table_size];           // sin(j pi / n)
float cosine[table_size];         // cos(j pi / n)

// The cosine and sine of each column (or row) of a sweep.
struct sweep_angles {
  float c[table_size];
  float s[table_size];
  bool full;
};

// The 2n + 1 angles of a sweep from start to end. A sweep that ends below
// its start runs on through 360; exactly 0..360 takes the tables.
void sweep(double start, double end, sweep_angles &out) {
  // Only the start moves: 270 to 90 becomes -90 to 90, which at n = 1 gives the angles -90, 0 and
  // 90.
  if (end < start) start -= 360;
  int steps = 2 * resolution;
  // Tested on exact values, so a whole turn such as 90..450 is computed directly and does not
  // count as full.
  out.full = start == 0 && end == 360;
  for (int i = 0; i <= steps; i++) {
    if (out.full) {
      out.c[i] = cosine[i];
      out.s[i] = sine[i];
    } else {
      float a = static_cast<float>(start * degrees_to_radians +
                                   (double(i) / steps) * (end * degrees_to_radians -
                                                          start * degrees_to_radians));
      out.c[i] = static_cast<float>(std::cos(a));
      out.s[i] = static_cast<float>(std::sin(a));
    }
  }
}

void set_node(grid *g, int c, int r, vec3 position, vec3 normal, vec3 parametric, vec3 u_tangent,
              vec3 v_tangent) {
  // The stride is grid_side whatever the counts, so node (1, 0) is entry 65 at every resolution.
  int k = grid_node(c, r);
  g->points[k] = position;
  g->normals[k] = normal;
  g->parametrics[k] = parametric;
  g->u_tangents[k] = u_tangent;
  g->v_tangents[k] = v_tangent;
}

// Shared start of every u-swept filler: the tables, the columns and the
// grid's counts.
void begin_sweep(grid *g, double u_start, double u_end, int v_count, sweep_angles &u) {
  // Must come before sweep, which copies from the tables when the turn is full.
  build_angle_tables();
  sweep(u_start, u_end, u);
  g->u_count = 2 * resolution;
  g->v_count = v_count;
  // A closed grid still stores its last column, at 360 degrees, beside column 0 at 0 degrees.
  g->closed_in_u = u.full ? 1 : 0;
  g->closed_in_v = 0;
}

vec3 *new_node_array() {
  // Raw, uninitialised storage: only nodes a filler has written may be read. It pairs with the
  // plain operator delete in free_grid.
  void *block = ::operator new(sizeof(vec3) * grid_side * grid_side, std::nothrow);
  if (!block) FAILED_MALLOC();
  return static_cast<vec3 *>(block);
}

float to_float(double x) { return static_cast<float>(x); }

}  // namespace

void init_grid_resolution() {
  // Set directly, so the change hook is not called here, and it stays registered.
  resolution = 1;
  tables_resolution = 0;
}

void set_grid_resolution(int n) {
  if (n < 1) n = 1;
  if (n > max_grid_resolution) n = max_grid_resolution;
  // Compared after clamping: asking for 100 while at 32 changes nothing and does not call the
  // hook.
  if (n == resolution) return;
  // Runs while grid_resolution still returns the old value, so the hook can release what was made
  // at it.
  if (resolution_change_hook) resolution_change_hook();
  resolution = n;
  build_angle_tables();
}

int grid_resolution() { return resolution; }

void set_grid_resolution_change_hook(void (*before_change)()) {
  resolution_change_hook = before_change;
}

void build_angle_tables() {
  if (tables_resolution == resolution) return;
  int n = resolution;
  for (int j = 0; j <= 2 * n; j++) {
    // For n = 2 and j = 1 the entries are 0.25, 0.5, 0.5, and the sine and cosine of a quarter
    // turn.
    half_fraction[j] = to_float(double(j) / (2 * n));
    fraction[j] = to_float(double(j) / n);
    complement[j] = to_float(1 - double(j) / n);
    double angle = (j * table_pi) / n;
    sine[j] = to_float(std::sin(angle));
    cosine[j] = to_float(std::cos(angle));
  }
  tables_resolution = n;
}

grid *new_grid() {
  grid *g = new (std::nothrow) grid{};
  if (!g) FAILED_MALLOC();
  g->points = new_node_array();
  g->normals = new_node_array();
  g->parametrics = new_node_array();
  g->u_tangents = new_node_array();
  g->v_tangents = new_node_array();
  return g;
}

void free_grid(grid *&g) {
  // A null grid is ignored, and the caller's pointer is cleared below, so a repeated call does
  // nothing.
  if (!g) return;
  ::operator delete(g->points);
  ::operator delete(g->normals);
  ::operator delete(g->parametrics);
  ::operator delete(g->u_tangents);
  ::operator delete(g->v_tangents);
  delete g;
  g = nullptr;
}

void fill_sphere_grid(grid *g, double u_start, double u_end, double v_start, double v_end) {
  sweep_angles u;
  int n = resolution;
  begin_sweep(g, u_start, u_end, n, u);
  // Here closed means the latitudes run from pole to pole; the first and last rows do not meet.
  bool closed_v = v_start == -90 && v_end == 90;
  g->closed_in_v = closed_v ? 1 : 0;
  // Latitude is shifted to an angle from the south pole: 0..90 degrees becomes a quarter to a half
  // turn, so z = -cos runs from 0 to 1.
  double low = (v_start + 90) * degrees_to_radians;
  double high = (v_end + 90) * degrees_to_radians;
  for (int j = 0; j <= n; j++) {
    float cos_p, sin_p;
    if (closed_v) {
      cos_p = cosine[j];
      sin_p = sine[j];
    } else {
      float p = to_float(low + (double(j) / n) * (high - low));
      cos_p = to_float(std::cos(p));
      sin_p = to_float(std::sin(p));
    }
    float z = -cos_p;
    float w = sin_p;
    for (int i = 0; i <= 2 * n; i++) {
      float c = u.c[i], s = u.s[i];
      vec3 position = {w * c, w * s, z};
      // On the unit sphere the position is also the normal. The u tangent leaves out the factor w,
      // so it keeps its length at the poles, where w is 0.
      set_node(g, i, j, position, position, {half_fraction[i], fraction[j], 1}, {-s, c, 0},
               {-z * c, -z * s, w});
    }
  }
}

void fill_cylinder_grid(grid *g, double u_start, double u_end) {
  sweep_angles u;
  begin_sweep(g, u_start, u_end, 1, u);
  // Two rows suffice because the side is straight along the axis; z is -1 and then 1.
  for (int t = 0; t <= 1; t++)
    for (int i = 0; i <= g->u_count; i++) {
      float c = u.c[i], s = u.s[i];
      set_node(g, i, t, {c, s, float(2 * t - 1)}, {c, s, 0},
               {half_fraction[i], float(t), 1}, {-s, c, 0}, {0, 0, 1});
    }
}

void fill_cone_grid(grid *g, double ratio, double u_start, double u_end) {
  sweep_angles u;
  begin_sweep(g, u_start, u_end, 1, u);
  float k = to_float(1 - ratio);
  // The radius shrinks by k over a height of 2, hence the half slope. It makes the normal square
  // to the v tangent: -half_k + half_k = 0.
  float half_k = k / 2;
  for (int t = 0; t <= 1; t++) {
    float w = 1 - float(t) * k;
    for (int i = 0; i <= g->u_count; i++) {
      float c = u.c[i], s = u.s[i];
      set_node(g, i, t, {w * c, w * s, float(2 * t - 1)}, {c, s, half_k},
               {half_fraction[i], float(t), 1}, {-s, c, 0}, {-half_k * c, -half_k * s, 1});
    }
  }
}

void fill_paraboloid_grid(grid *g, double u_start, double u_end) {
  sweep_angles u;
  int n = resolution;
  begin_sweep(g, u_start, u_end, n, u);
  for (int j = 0; j <= n; j++) {
    float f = to_float(double(j) / n);
    // Row 0 is the apex at z = 1 and row n the unit rim at z = -1; f = 0.5 gives z = 0.5. Since v
    // falls as j grows, the v tangent points up, towards the apex.
    float z = 2 * (1 - f * f) - 1;
    for (int i = 0; i <= 2 * n; i++) {
      float c = u.c[i], s = u.s[i];
      set_node(g, i, j, {f * c, f * s, z}, {f * c, f * s, 0.25f},
               {half_fraction[i], complement[j], 1}, {-s, c, 0}, {-0.25f * c, -0.25f * s, f});
    }
  }
}

// The normal's z is as the shape has always been shaded with, not the
// gradient of the unit shape: kept as it is, the callers normalise it.
void fill_hyperboloid1_grid(grid *g, double ratio, double u_start, double u_end) {
  sweep_angles u;
  int n = resolution;
  begin_sweep(g, u_start, u_end, n, u);
  double q2 = ratio * ratio;
  for (int j = 0; j <= n; j++) {
    double h = 1 - double(j) / n;
    float z = to_float(2 * h - 1);
    // The radius is the ratio at the top (h = 1) and 1 at the bottom (h = 0); a ratio of 0.5 gives
    // about 0.66 halfway.
    float w = to_float(std::sqrt((1 - h) * (1 - h) * (1 - q2) + q2));
    // Half the gradient of x² + y² + g (1 - z)² - q², g = (q² - 1) / 4;
    // the ratio 0 makes a cone, whose normal divided by w stays defined
    // at its apex.
    float m = to_float(((q2 - 1) / 4) * (double(z) - 1));
    vec3 normal = {w, w, m};
    // With ratio 0, w = (1 - z) / 2 and m = (1 - z) / 4, so m / w is 0.5 in every row.
    if (ratio == 0) normal = {1, 1, 0.5f};
    for (int i = 0; i <= 2 * n; i++) {
      float c = u.c[i], s = u.s[i];
      set_node(g, i, j, {w * c, w * s, z}, {normal.x * c, normal.y * s, normal.z},
               {half_fraction[i], complement[j], 1}, {-s, c, 0}, {-m * c, -m * s, w});
    }
  }
}

// The normal is half the gradient of
// x² + y² - ((1 - z)² / 4 + s (1 - z)) / (2s + 1); the v tangent is
// square to it.
void fill_hyperboloid2_grid(grid *g, double shape, double u_start, double u_end) {
  sweep_angles u;
  int n = resolution;
  begin_sweep(g, u_start, u_end, n, u);
  for (int j = 0; j <= n; j++) {
    float w = to_float(double(j) / n);
    // For a shape of 0 or more, w = 0 gives z = 1, and w = 1 gives z = -1, as the root is then
    // shape + 1.
    float z = to_float(1 - 2 * (std::sqrt((2 * shape + 1) * w * w + shape * shape) - shape));
    double h = (1 - double(z)) / 2 + shape;
    float m = to_float(h / (4 * shape + 2));
    for (int i = 0; i <= 2 * n; i++) {
      float c = u.c[i], s = u.s[i];
      set_node(g, i, j, {w * c, w * s, z}, {w * c, w * s, m},
               {half_fraction[i], complement[j], 1}, {-s, c, 0}, {-m * c, -m * s, w});
    }
  }
}

// Row 0 is the inner rim (the centre of a disk), row 1 the outer.
static void fill_annulus(grid *g, float inner, double u_start, double u_end) {
  sweep_angles u;
  begin_sweep(g, u_start, u_end, 1, u);
  for (int t = 0; t <= 1; t++) {
    float radius = t == 0 ? inner : 1;
    for (int i = 0; i <= g->u_count; i++) {
      float c = u.c[i], s = u.s[i];
      // An inner radius of 0 puts the whole of row 0 at the centre. v is 1 there and 0 at the
      // outer rim, so the v tangent points inwards.
      set_node(g, i, t, {radius * c, radius * s, 0}, {0, 0, 1},
               {half_fraction[i], float(1 - t), 1}, {-s, c, 0}, {-c, -s, 0});
    }
  }
}

void fill_disk_grid(grid *g, double u_start, double u_end) { fill_annulus(g, 0, u_start, u_end); }

void fill_ring_grid(grid *g, double ratio, double u_start, double u_end) {
  fill_annulus(g, to_float(ratio), u_start, u_end);
}

void fill_torus_grid(grid *g, double tube_radius, double u_start, double u_end, double v_start,
                     double v_end) {
  sweep_angles u, v;
  int n = resolution;
  begin_sweep(g, u_start, u_end, 2 * n, u);
  // Follows begin_sweep because a full v sweep also reads the tables.
  sweep(v_start, v_end, v);
  g->closed_in_v = v.full ? 1 : 0;
  float k = to_float(tube_radius);
  for (int j = 0; j <= 2 * n; j++) {
    float cos_p = v.c[j], sin_p = v.s[j];
    // The outer radius is always 1: v = 0 gives r = 1, and v = 180 gives 1 - 2k.
    float r = (1 - k) + k * cos_p;
    float kc = k * cos_p;
    for (int i = 0; i <= 2 * n; i++) {
      float c = u.c[i], s = u.s[i];
      // z is sin_p rather than k * sin_p, so the tube fills -1..1 in height. The normal's k * k
      // and the tangent's 1 / k account for that stretch and keep the two square; k must not be 0.
      set_node(g, i, j, {r * c, r * s, sin_p}, {kc * c, kc * s, k * k * sin_p},
               {half_fraction[i], half_fraction[j], 1}, {-s, c, 0},
               {-sin_p * c, -sin_p * s, cos_p / k});
    }
  }
}

void fill_plane_grid(grid *g) {
  // Needed for half_fraction, since no begin_sweep runs here.
  build_angle_tables();
  int steps = 2 * resolution;
  g->u_count = steps;
  g->v_count = steps;
  g->closed_in_u = 0;
  g->closed_in_v = 0;
  for (int j = 0; j <= steps; j++)
    for (int i = 0; i <= steps; i++)
      set_node(g, i, j,
               {to_float(2 * (double(i) / steps) - 1), to_float(2 * (double(j) / steps) - 1), 0},
               {0, 0, 1}, {half_fraction[i], half_fraction[j], 1}, {1, 0, 0}, {0, 1, 0});
}
