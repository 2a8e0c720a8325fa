// Perspective z-buffer pictures of a floor that runs out of the picture on
// all four sides: the points shaded where the picture's border cuts the
// floor, and so every point between them, are the floor's own, the same
// as the ray tracer finds.
#include "program_cases.h"
#include "saved_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
const int width = 80, height = 60;

std::string floor_picture(const std::string &name, const char *settings) {
  return "picture " + name + " with\n\twidth = " + std::to_string(width) +
         ";\n\theight = " + std::to_string(height) +
         ";\n\tsave_pictures = true;\n\tshow_pictures = false;\n"
         "\tbackground = 0 0 0;\n\trender_mode = shaded;\n"
         "\teye = 0 -10 3;\n\tlookat = 0 0 0;\n\tfield_of_view = 40;\n" +
         settings +
         "is\n\tprobe parallelogram at -40 -9 -1 edges 80 0 0  0 80 0;\nend;\n";
}

struct border_case {
  const char *name;
  const char *color;  // the shader's colour, from the shaded point
};

// Each colour varies over the whole floor, the picture's border included.
const border_case border_cases[] = {
    {"world location",
     "((location in world_coords) + (40 9 0)) / (80 80 1) * (1 1 0)"},
    {"texture coordinates", "(location in parametric_coords) * (1 1 0)"},
    {"camera location",
     "(location in camera_coords) / (40 60 40) + (0.5 0 0.5)"},
};

int channel_gap(const rgb_picture &a, const rgb_picture &b, int x, int y) {
  int gap = 0;
  for (int channel = 0; channel < 3; channel++)
    gap = std::max(gap, std::abs(a.at(x, y, channel) - b.at(x, y, channel)));
  return gap;
}

void check_border(const border_case &c) {
  scratch_folder scratch;
  std::vector<rgb_picture> saved = run_for_pictures(
      scratch,
      "do z_view, traced;\nshader probe return vector c = 0 0 0; is\n  c = " +
          std::string(c.color) + ";\nend;\n" +
          floor_picture("z_view", "\tfacets = 16;\n\tshading = pixel_shading;\n") +
          floor_picture("traced", "\tfacets = 0;\n"),
      {"z_vi0000.tga", "trac0001.tga"}, 60);
  const rgb_picture &z = saved[0], &traced = saved[1];
  ASSERT_EQ(z.rgb.size(), std::size_t(3 * width * height));
  ASSERT_EQ(traced.rgb.size(), z.rgb.size());
  // The floor covers the whole picture in both.
  int uncovered = 0;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      uncovered += z.at(x, y, 0) == 0 && z.at(x, y, 1) == 0 && z.at(x, y, 2) == 0;
  EXPECT_EQ(uncovered, 0) << c.name;
  // Every pixel within a level of the exact colour; the border columns
  // and rows are counted apart, since their points are where the border
  // cut the floor.
  int worst = 0, worst_border = 0, off = 0;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      int gap = channel_gap(z, traced, x, y);
      bool border = x == 0 || x == width - 1 || y == 0 || y == height - 1;
      (border ? worst_border : worst) = std::max(border ? worst_border : worst, gap);
      off += gap > 1;
    }
  }
  EXPECT_LE(worst_border, 1) << c.name;
  EXPECT_LE(worst, 1) << c.name << ": " << off << " pixels off by more than a level";
  // The colours really vary along both axes.
  for (int channel : {0, 1})
    EXPECT_NE(traced.at(1, 1, channel), traced.at(width - 2, height - 2, channel)) << c.name;
}
CASE_TABLE(ZBorderClips, PerspectiveFloorMatchesTheTracedOne, border_cases, check_border);
}  // namespace
