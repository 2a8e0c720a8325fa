// Value noise: lattice values from a table of 64 numbers, interpolated
// linearly between lattice points.
//
// The lattice arithmetic is 32-bit two's complement with wrapping sums and
// products (done as unsigned, so nothing overflows), and remainders that
// take the sign of the dividend. Coordinates of any size reach the lattice
// by wrapping modulo 2^32; a coordinate that is infinite or NaN counts as 0.

#include "base/noise.h"

#include <array>
#include <cmath>
#include <cstdint>

static const std::array<int32_t, 64> primes = {
    93199,  212441, 138403, 96289,  120677, 139921, 163853, 55117,
    261439, 15823,  97151,  203207, 192233, 178877, 142537, 204521,
    212411, 200201, 187987, 176089, 163853, 151729, 139921, 139921,
    128203, 116471, 104759, 93199,  81839,  70667,  59377,  48623,
    54601,  66923,  79379,  92033,  104743, 117779, 130687, 143879,
    157133, 170689, 184043, 197507, 210961, 224743, 238657, 143879,
    43913,  55949,  68219,  80657,  106243, 132257, 145459, 172169,
    198839, 226267, 240139, 253823, 274583, 198437, 96857,  171233};

// Filled from the start, so noise before init_noise still has its table.
static std::array<int32_t, 64> noise_primes = primes;

void init_noise() { noise_primes = primes; }

// T[k] for k >= 0: the entry at k mod 64.
static int32_t table_entry(int32_t k) { return noise_primes[uint32_t(k) % 64]; }

// A negative lattice coordinate is replaced by T[-a]; -a is taken modulo
// 2^32, so the most negative int is no exception.
static int32_t lattice_coordinate(int32_t a) {
  return a < 0 ? noise_primes[(0u - uint32_t(a)) % 64] : a;
}

// (a p + q) mod m, the sum and product wrapping at 32 bits; m > 0.
static int32_t lattice_step(int32_t a, int32_t p, int32_t q, int32_t m) {
  int32_t sum = int32_t(uint32_t(a) * uint32_t(p) + uint32_t(q));
  return sum % m;
}

static float lattice_fraction(int32_t r, int32_t m) {
  return float(std::fabs((long double)r / (long double)m));
}

// The p, q and m of a lattice point; b and c choose as the dimension says.
struct lattice_terms {
  int32_t a, p, q, m;
};

static lattice_terms terms1(int a) {
  a = lattice_coordinate(a);
  int32_t p = table_entry(a);
  int32_t q = table_entry(p);
  return {a, p, q, table_entry(q)};
}

static lattice_terms terms2(int a, int b) {
  a = lattice_coordinate(a);
  b = lattice_coordinate(b);
  int32_t p = table_entry(a);
  return {a, p, table_entry(p), table_entry(b)};
}

static lattice_terms terms3(int a, int b, int c) {
  a = lattice_coordinate(a);
  b = lattice_coordinate(b);
  c = lattice_coordinate(c);
  return {a, table_entry(a), table_entry(b), table_entry(c)};
}

static float terms_value(lattice_terms t) {
  return lattice_fraction(lattice_step(t.a, t.p, t.q, t.m), t.m);
}

static vec3 terms_vector(lattice_terms t) {
  int32_t r1 = lattice_step(t.a, t.p, t.q, t.m);
  int32_t r2 = lattice_step(r1, t.p, t.q, t.m);
  int32_t r3 = lattice_step(r2, t.p, t.q, t.m);
  return vec3{lattice_fraction(r1, t.m), lattice_fraction(r2, t.m),
              lattice_fraction(r3, t.m)};
}

float lattice_value1(int a) { return terms_value(terms1(a)); }
float lattice_value2(int a, int b) { return terms_value(terms2(a, b)); }
float lattice_value3(int a, int b, int c) { return terms_value(terms3(a, b, c)); }
vec3 lattice_vector1(int a) { return terms_vector(terms1(a)); }
vec3 lattice_vector2(int a, int b) { return terms_vector(terms2(a, b)); }
vec3 lattice_vector3(int a, int b, int c) { return terms_vector(terms3(a, b, c)); }

/* Lattice cells */

// The lattice points around a coordinate and their weights: lower and
// upper are one apart, and the weights are (t - lower) for the upper point
// and (upper - t) for the lower one. A negative whole number t has
// lower = t - 1 and upper = t.
struct lattice_cell {
  int32_t lower, upper;
  double lower_weight, upper_weight;
};

// A whole number in double to int, modulo 2^32.
static int32_t wrap_to_int(double whole) {
  return int32_t(uint32_t(int64_t(std::fmod(whole, 4294967296.0))));
}

static lattice_cell cell_of(double t) {
  if (!std::isfinite(t)) t = 0;
  lattice_cell cell;
  double whole = std::trunc(t);
  // Weights from the fraction, so that they add up to 1 even where t + 1 or
  // t - 1 would round to another whole number.
  if (t >= 0) {
    cell.lower = wrap_to_int(whole);
    cell.upper = int32_t(uint32_t(cell.lower) + 1u);
    cell.upper_weight = t - whole;
    cell.lower_weight = 1 - cell.upper_weight;
  } else {
    cell.upper = wrap_to_int(whole);
    cell.lower = int32_t(uint32_t(cell.upper) - 1u);
    cell.lower_weight = whole - t;
    cell.upper_weight = 1 - cell.lower_weight;
  }
  return cell;
}

// A cell of a 32-bit coordinate: its weights are 32-bit floats too.
static lattice_cell float_cell_of(float t) {
  lattice_cell cell = cell_of(t);
  cell.lower_weight = float(cell.lower_weight);
  cell.upper_weight = float(cell.upper_weight);
  return cell;
}

/* Interpolation, each product and sum rounded to float */

static float mix(float low, float high, const lattice_cell &c) {
  return float(low * c.lower_weight) + float(high * c.upper_weight);
}

static vec3 mix(vec3 low, vec3 high, const lattice_cell &c) {
  return vec3_add(vec3_scale(low, c.lower_weight), vec3_scale(high, c.upper_weight));
}

template <class T, T lattice(int)>
static T interpolate1(double x) {
  lattice_cell cx = cell_of(x);
  return mix(lattice(cx.lower), lattice(cx.upper), cx);
}

template <class T, T lattice(int, int)>
static T interpolate2(const lattice_cell &cx, const lattice_cell &cy) {
  T row0 = mix(lattice(cx.lower, cy.lower), lattice(cx.upper, cy.lower), cx);
  T row1 = mix(lattice(cx.lower, cy.upper), lattice(cx.upper, cy.upper), cx);
  return mix(row0, row1, cy);
}

template <class T, T lattice(int, int, int)>
static T interpolate3(const lattice_cell &cx, const lattice_cell &cy, const lattice_cell &cz) {
  T plane[2];
  for (int k = 0; k < 2; k++) {
    int z = k ? cz.upper : cz.lower;
    T row0 = mix(lattice(cx.lower, cy.lower, z), lattice(cx.upper, cy.lower, z), cx);
    T row1 = mix(lattice(cx.lower, cy.upper, z), lattice(cx.upper, cy.upper, z), cx);
    plane[k] = mix(row0, row1, cy);
  }
  return mix(plane[0], plane[1], cz);
}

float noise1(double x) { return interpolate1<float, lattice_value1>(x); }

float noise2(double x, double y) {
  return interpolate2<float, lattice_value2>(cell_of(x), cell_of(y));
}

float noise3(float x, float y, float z) {
  return interpolate3<float, lattice_value3>(float_cell_of(x), float_cell_of(y),
                                             float_cell_of(z));
}

vec3 vnoise1(double x) { return interpolate1<vec3, lattice_vector1>(x); }

vec3 vnoise2(double x, double y) {
  return interpolate2<vec3, lattice_vector2>(cell_of(x), cell_of(y));
}

vec3 vnoise3(float x, float y, float z) {
  return interpolate3<vec3, lattice_vector3>(float_cell_of(x), float_cell_of(y),
                                             float_cell_of(z));
}
