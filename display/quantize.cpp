// Wu's colour quantizer.
//
// The histogram has 33 cells per axis: cell (r / 8 + 1, g / 8 + 1,
// b / 8 + 1) counts a pixel, and the extra plane 0 on each axis lets the
// sums over a box be taken by inclusion-exclusion of cumulative moments
// without bounds tests. Boxes have exclusive lower and inclusive upper
// cell bounds. The box of largest variance is cut at the position that
// best separates its two halves until there are enough boxes or none
// can be cut.
#include "display/quantize.h"

#include "base/console.h"
#include "base/error_stops.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {
constexpr int side = 33;                         // cells per axis, plane 0 included
constexpr int cell_count = side * side * side;   // 35937
constexpr int r_stride = side * side;            // 1089
constexpr int g_stride = side;

int cell_index(int r, int g, int b) { return r * r_stride + g * g_stride + b; }

// An array from the heap; a failure is the quantizer's own stop.
template <class T>
std::unique_ptr<T[]> allocate(std::size_t count) {
  std::unique_ptr<T[]> p(new (std::nothrow) T[count]());
  if (!p) {
    console_printf("Out of memory!\n");
    tsl_exit(1);
  }
  return p;
}

// The five moment arrays: pixel count, sums of r, g and b, and the sum of
// r^2 + g^2 + b^2. The sums are 64-bit so that large pictures do not
// overflow them.
struct moments {
  std::unique_ptr<int[]> weight;
  std::unique_ptr<int64_t[]> sum_r, sum_g, sum_b;
  std::unique_ptr<float[]> sum_squares;
};

struct box {
  int r0, r1, g0, g1, b0, b1;  // (lower, upper] cell bounds
  int volume;                  // cells
};

enum class axis { red, green, blue };

// The sum of an array over a box, by inclusion-exclusion.
template <class T>
double box_sum(const box &c, const T *m) {
  return double(m[cell_index(c.r1, c.g1, c.b1)]) - double(m[cell_index(c.r1, c.g1, c.b0)]) -
         double(m[cell_index(c.r1, c.g0, c.b1)]) + double(m[cell_index(c.r1, c.g0, c.b0)]) -
         double(m[cell_index(c.r0, c.g1, c.b1)]) + double(m[cell_index(c.r0, c.g1, c.b0)]) +
         double(m[cell_index(c.r0, c.g0, c.b1)]) - double(m[cell_index(c.r0, c.g0, c.b0)]);
}

// The part of box_sum that does not depend on the cut position along
// the axis (the terms at the box's lower bound).
template <class T>
double bottom_sum(const box &c, axis a, const T *m) {
  switch (a) {
    case axis::red:
      return -double(m[cell_index(c.r0, c.g1, c.b1)]) + double(m[cell_index(c.r0, c.g1, c.b0)]) +
             double(m[cell_index(c.r0, c.g0, c.b1)]) - double(m[cell_index(c.r0, c.g0, c.b0)]);
    case axis::green:
      return -double(m[cell_index(c.r1, c.g0, c.b1)]) + double(m[cell_index(c.r1, c.g0, c.b0)]) +
             double(m[cell_index(c.r0, c.g0, c.b1)]) - double(m[cell_index(c.r0, c.g0, c.b0)]);
    case axis::blue:
      return -double(m[cell_index(c.r1, c.g1, c.b0)]) + double(m[cell_index(c.r1, c.g0, c.b0)]) +
             double(m[cell_index(c.r0, c.g1, c.b0)]) - double(m[cell_index(c.r0, c.g0, c.b0)]);
  }
  CASE_NOT_HANDLED();
}

// The rest of box_sum for the box cut at position pos along the axis
// (the terms at the cut).
template <class T>
double top_sum(const box &c, axis a, int pos, const T *m) {
  switch (a) {
    case axis::red:
      return double(m[cell_index(pos, c.g1, c.b1)]) - double(m[cell_index(pos, c.g1, c.b0)]) -
             double(m[cell_index(pos, c.g0, c.b1)]) + double(m[cell_index(pos, c.g0, c.b0)]);
    case axis::green:
      return double(m[cell_index(c.r1, pos, c.b1)]) - double(m[cell_index(c.r1, pos, c.b0)]) -
             double(m[cell_index(c.r0, pos, c.b1)]) + double(m[cell_index(c.r0, pos, c.b0)]);
    case axis::blue:
      return double(m[cell_index(c.r1, c.g1, pos)]) - double(m[cell_index(c.r1, c.g0, pos)]) -
             double(m[cell_index(c.r0, c.g1, pos)]) + double(m[cell_index(c.r0, c.g0, pos)]);
  }
  CASE_NOT_HANDLED();
}

// 1. Counts each pixel into its cell and remembers the cell.
void quant_histogram(const uint8_t *r, const uint8_t *g, const uint8_t *b, int n,
                     moments &m, int *cell_of_pixel) {
  float squares[256];
  for (int i = 0; i < 256; i++) squares[i] = float(i * i);
  for (int i = 0; i < n; i++) {
    int cell = cell_index((r[i] >> 3) + 1, (g[i] >> 3) + 1, (b[i] >> 3) + 1);
    cell_of_pixel[i] = cell;
    m.weight[cell]++;
    m.sum_r[cell] += r[i];
    m.sum_g[cell] += g[i];
    m.sum_b[cell] += b[i];
    m.sum_squares[cell] += squares[r[i]] + squares[g[i]] + squares[b[i]];
  }
}

// 2. Turns each array into its cumulative sums over (0, r] x (0, g] x
// (0, b], plane by plane with a running area sum.
void quant_moments(moments &m) {
  for (int r = 1; r < side; r++) {
    int area_w[side] = {};
    int64_t area_r[side] = {}, area_g[side] = {}, area_b[side] = {};
    float area_2[side] = {};
    for (int g = 1; g < side; g++) {
      int line_w = 0;
      int64_t line_r = 0, line_g = 0, line_b = 0;
      float line_2 = 0;
      for (int b = 1; b < side; b++) {
        int here = cell_index(r, g, b);
        int below = here - r_stride;  // the same cell of plane r - 1
        line_w += m.weight[here];
        line_r += m.sum_r[here];
        line_g += m.sum_g[here];
        line_b += m.sum_b[here];
        line_2 += m.sum_squares[here];
        area_w[b] += line_w;
        area_r[b] += line_r;
        area_g[b] += line_g;
        area_b[b] += line_b;
        area_2[b] += line_2;
        m.weight[here] = m.weight[below] + area_w[b];
        m.sum_r[here] = m.sum_r[below] + area_r[b];
        m.sum_g[here] = m.sum_g[below] + area_g[b];
        m.sum_b[here] = m.sum_b[below] + area_b[b];
        m.sum_squares[here] = m.sum_squares[below] + area_2[b];
      }
    }
  }
}

// The box's variance: the sum of squares less |sum|^2 / count.
double quant_box_variance(const box &c, const moments &m) {
  double dr = box_sum(c, m.sum_r.get());
  double dg = box_sum(c, m.sum_g.get());
  double db = box_sum(c, m.sum_b.get());
  double w = box_sum(c, m.weight.get());
  if (w <= 0) return 0;
  return box_sum(c, m.sum_squares.get()) - (dr * dr + dg * dg + db * db) / w;
}

struct cut_result {
  double score;  // the sum over both halves of |sum|^2 / count
  int position;  // -1 when no position leaves both halves non-empty
};

// The best cut position along the axis between first and last.
cut_result quant_best_cut(const box &c, axis a, int first, int last, const moments &m,
                          double whole_r, double whole_g, double whole_b, double whole_w) {
  double base_r = bottom_sum(c, a, m.sum_r.get());
  double base_g = bottom_sum(c, a, m.sum_g.get());
  double base_b = bottom_sum(c, a, m.sum_b.get());
  double base_w = bottom_sum(c, a, m.weight.get());
  cut_result best{0, -1};
  for (int i = first; i < last; i++) {
    double half_r = base_r + top_sum(c, a, i, m.sum_r.get());
    double half_g = base_g + top_sum(c, a, i, m.sum_g.get());
    double half_b = base_b + top_sum(c, a, i, m.sum_b.get());
    double half_w = base_w + top_sum(c, a, i, m.weight.get());
    if (half_w == 0) continue;
    double score = (half_r * half_r + half_g * half_g + half_b * half_b) / half_w;
    half_r = whole_r - half_r;
    half_g = whole_g - half_g;
    half_b = whole_b - half_b;
    half_w = whole_w - half_w;
    if (half_w == 0) continue;
    score += (half_r * half_r + half_g * half_g + half_b * half_b) / half_w;
    if (score > best.score) best = cut_result{score, i};
  }
  return best;
}

int box_volume(const box &c) { return (c.r1 - c.r0) * (c.g1 - c.g0) * (c.b1 - c.b0); }

// Cuts the box in two along the axis that separates it best: the first
// half stays in c, the second goes to out. False when it cannot be cut.
bool quant_cut_box(box &c, box &out, const moments &m) {
  double whole_r = box_sum(c, m.sum_r.get());
  double whole_g = box_sum(c, m.sum_g.get());
  double whole_b = box_sum(c, m.sum_b.get());
  double whole_w = box_sum(c, m.weight.get());
  cut_result red = quant_best_cut(c, axis::red, c.r0 + 1, c.r1, m, whole_r, whole_g, whole_b, whole_w);
  cut_result green = quant_best_cut(c, axis::green, c.g0 + 1, c.g1, m, whole_r, whole_g, whole_b, whole_w);
  cut_result blue = quant_best_cut(c, axis::blue, c.b0 + 1, c.b1, m, whole_r, whole_g, whole_b, whole_w);
  axis a;
  int position;
  if (red.score >= green.score && red.score >= blue.score) {
    a = axis::red;
    position = red.position;
  } else if (green.score >= red.score && green.score >= blue.score) {
    a = axis::green;
    position = green.position;
  } else {
    a = axis::blue;
    position = blue.position;
  }
  if (position < 0) return false;
  out = c;
  switch (a) {
    case axis::red: out.r0 = c.r1 = position; break;
    case axis::green: out.g0 = c.g1 = position; break;
    case axis::blue: out.b0 = c.b1 = position; break;
  }
  c.volume = box_volume(c);
  out.volume = box_volume(out);
  return true;
}

double box_variance_if_cuttable(const box &c, const moments &m) {
  return c.volume > 1 ? quant_box_variance(c, m) : 0;
}
}  // namespace

void quantize_colors(uint8_t *r, uint8_t *g, uint8_t *b, int n, int &colors, int *index) {
  if (colors < 1) colors = 1;
  if (colors > max_quantized_colors) colors = max_quantized_colors;
  if (n < 0) n = 0;
  moments m;
  m.weight = allocate<int>(cell_count);
  m.sum_r = allocate<int64_t>(cell_count);
  m.sum_g = allocate<int64_t>(cell_count);
  m.sum_b = allocate<int64_t>(cell_count);
  m.sum_squares = allocate<float>(cell_count);
  std::unique_ptr<int[]> cell_of_pixel = allocate<int>(std::size_t(n) + 1);
  quant_histogram(r, g, b, n, m, cell_of_pixel.get());
  quant_moments(m);

  box boxes[max_quantized_colors];
  double variance[max_quantized_colors] = {};
  boxes[0] = box{0, side - 1, 0, side - 1, 0, side - 1, 0};
  boxes[0].volume = box_volume(boxes[0]);
  int made = 1;
  int next = 0;  // the box to cut
  while (made < colors) {
    if (quant_cut_box(boxes[next], boxes[made], m)) {
      variance[next] = box_variance_if_cuttable(boxes[next], m);
      variance[made] = box_variance_if_cuttable(boxes[made], m);
      made++;
    } else {
      variance[next] = 0;
    }
    next = 0;
    for (int k = 1; k < made; k++)
      if (variance[k] > variance[next]) next = k;
    if (!(variance[next] > 0)) break;
  }
  colors = made;

  std::unique_ptr<uint8_t[]> tag = allocate<uint8_t>(cell_count);
  uint8_t palette_r[max_quantized_colors], palette_g[max_quantized_colors],
      palette_b[max_quantized_colors];
  for (int k = 0; k < made; k++) {
    const box &c = boxes[k];
    for (int ri = c.r0 + 1; ri <= c.r1; ri++)
      for (int gi = c.g0 + 1; gi <= c.g1; gi++)
        for (int bi = c.b0 + 1; bi <= c.b1; bi++) tag[cell_index(ri, gi, bi)] = uint8_t(k);
    int64_t weight = int64_t(box_sum(c, m.weight.get()));
    if (weight > 0) {
      palette_r[k] = uint8_t(int64_t(box_sum(c, m.sum_r.get())) / weight);
      palette_g[k] = uint8_t(int64_t(box_sum(c, m.sum_g.get())) / weight);
      palette_b[k] = uint8_t(int64_t(box_sum(c, m.sum_b.get())) / weight);
    } else {
      palette_r[k] = palette_g[k] = palette_b[k] = 0;
    }
  }
  for (int i = 0; i < n; i++) index[i] = tag[cell_of_pixel[i]];
  for (int k = 0; k < made && k < n; k++) {
    r[k] = palette_r[k];
    g[k] = palette_g[k];
    b[k] = palette_b[k];
  }
}
