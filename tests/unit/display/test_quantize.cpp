// The colour quantizer: palettes and indices for small pictures whose
// best colours are known.
#include "display/quantize.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <set>
#include <tuple>
#include <vector>

namespace {
struct pixels {
  std::vector<uint8_t> r, g, b;
  void add(int red, int green, int blue, int count = 1) {
    for (int i = 0; i < count; i++) {
      r.push_back(uint8_t(red));
      g.push_back(uint8_t(green));
      b.push_back(uint8_t(blue));
    }
  }
  int size() const { return int(r.size()); }
};

struct quantized {
  int colors;
  std::vector<std::tuple<int, int, int>> palette;
  std::vector<int> index;
};

quantized quantize(pixels p, int colors) {
  quantized q;
  q.index.assign(std::size_t(p.size()), -1);
  q.colors = colors;
  quantize_colors(p.r.data(), p.g.data(), p.b.data(), p.size(), q.colors, q.index.data());
  for (int k = 0; k < q.colors && k < p.size(); k++)
    q.palette.emplace_back(p.r[std::size_t(k)], p.g[std::size_t(k)], p.b[std::size_t(k)]);
  return q;
}

TEST(Quantize, OneColourGivesOnePaletteEntry) {
  pixels p;
  p.add(200, 17, 99, 50);
  quantized q = quantize(p, 16);
  EXPECT_EQ(q.colors, 1);
  EXPECT_EQ(q.palette[0], std::make_tuple(200, 17, 99));
  for (int i : q.index) EXPECT_EQ(i, 0);
}

TEST(Quantize, DistinctCellsStopEarlyWithExactlyTheirColours) {
  pixels p;
  p.add(10, 10, 10, 3);
  p.add(250, 0, 0, 2);
  p.add(0, 128, 255, 4);
  quantized q = quantize(p, 8);
  ASSERT_EQ(q.colors, 3);
  std::set<std::tuple<int, int, int>> palette(q.palette.begin(), q.palette.end());
  EXPECT_EQ(palette, (std::set<std::tuple<int, int, int>>{
                         {10, 10, 10}, {250, 0, 0}, {0, 128, 255}}));
  // Each pixel's index names its own colour.
  for (int i = 0; i < p.size(); i++) {
    std::size_t at = std::size_t(i);
    EXPECT_EQ(q.palette[std::size_t(q.index[at])], std::make_tuple(int(p.r[at]), int(p.g[at]), int(p.b[at])));
  }
}

// Two clusters apart on one axis only: the cut runs across that axis, so
// each cluster becomes one colour, its mean.
TEST(Quantize, ClustersSplitAlongTheAxisThatSeparatesThem) {
  struct axis_case {
    const char *name;
    int low[3], high[3];
  };
  const axis_case cases[] = {
      {"red", {20, 100, 100}, {220, 100, 100}},
      {"green", {100, 20, 100}, {100, 220, 100}},
      {"blue", {100, 100, 20}, {100, 100, 220}},
  };
  for (const axis_case &c : cases) {
    pixels p;
    // Each cluster: its centre and a neighbour in the same 8-level cell.
    p.add(c.low[0], c.low[1], c.low[2], 5);
    p.add(c.low[0] + 2, c.low[1] + 2, c.low[2] + 2, 5);
    p.add(c.high[0], c.high[1], c.high[2], 5);
    p.add(c.high[0] + 2, c.high[1] + 2, c.high[2] + 2, 5);
    quantized q = quantize(p, 2);
    ASSERT_EQ(q.colors, 2) << c.name;
    std::set<std::tuple<int, int, int>> palette(q.palette.begin(), q.palette.end());
    EXPECT_EQ(palette, (std::set<std::tuple<int, int, int>>{
                           {c.low[0] + 1, c.low[1] + 1, c.low[2] + 1},
                           {c.high[0] + 1, c.high[1] + 1, c.high[2] + 1}}))
        << c.name;
    EXPECT_EQ(q.index[0], q.index[5]) << c.name;
    EXPECT_EQ(q.index[10], q.index[15]) << c.name;
    EXPECT_NE(q.index[0], q.index[10]) << c.name;
  }
}

TEST(Quantize, ColourCountIsKeptToOneByte) {
  // 512 colours in 512 cells: asking for more than 256 makes 256.
  pixels p;
  for (int i = 0; i < 512; i++) p.add((i & 7) * 32, (i >> 3 & 7) * 32, (i >> 6 & 7) * 32);
  quantized q = quantize(p, 1000);
  EXPECT_EQ(q.colors, 256);
  for (int i : q.index) {
    EXPECT_GE(i, 0);
    EXPECT_LT(i, 256);
  }
  // Asking for none still makes one.
  EXPECT_EQ(quantize(p, 0).colors, 1);
}

TEST(Quantize, NoPixelsGiveOneEmptyColour) {
  pixels p;
  quantized q = quantize(p, 4);
  EXPECT_EQ(q.colors, 1);
}
}  // namespace
