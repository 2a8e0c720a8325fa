// Fisheye and panoramic z-buffer pictures wider than a half turn, whose
// clip splits every face in pieces around the view axis: each piece
// keeps its face's colour, and a full turn draws what a view a little
// narrower draws.
#include "saved_pictures.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {
enum pixel_class { background_pixel, red_pixel, green_pixel, other_pixel };

pixel_class classify(const rgb_picture &p, int x, int y) {
  int r = p.at(x, y, 0), g = p.at(x, y, 1), b = p.at(x, y, 2);
  if (r == 25 && g == 51 && b == 76) return background_pixel;
  if (r == 255 && g == 0 && b == 0) return red_pixel;
  if (r == 0 && g == 255 && b == 0) return green_pixel;
  return other_pixel;
}

struct class_counts {
  int of[4] = {0, 0, 0, 0};
};

class_counts count_classes(const rgb_picture &p) {
  class_counts c;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) c.of[classify(p, x, y)]++;
  return c;
}

// A red block ahead of the eye, drawn first, and a large green wall
// behind it, which only a view wider than a half turn shows.
rgb_picture run(const std::string &projection, const std::string &field_of_view,
                const std::string &shading) {
  scratch_folder scratch;
  return run_for_pictures(
      scratch,
      "do scene;\n"
      "shader paint colour vector k = 1 1 1; return vector c = 0 0 0; is c = k; end;\n"
      "picture scene with\n\twidth = 160;\n\theight = 120;\n"
      "\tsave_pictures = true;\n\tshow_pictures = false;\n"
      "\tbackground = 0.1 0.2 0.3;\n\tfacets = 8;\n\trender_mode = shaded;\n"
      "\tshading = " + shading + ";\n\tprojection = " + projection +
          ";\n\tfield_of_view = " + field_of_view +
          ";\n\teye = 0 0 0;\n\tlookat = 0 1 0;\nis\n"
          "\tpaint colour (1 0 0) block at -1 4 -1 edges 2 0 0  0 0.5 0  0 0 2;\n"
          "\tpaint colour (0 1 0) block at -10 -2 -10 edges 20 0 0  0 0.01 0  0 0 20;\n"
          "end;\n",
      {"scen0000.tga"})[0];
}

const char *const wide_projections[] = {"fisheye", "panoramic"};

TEST(ZWideViews, FaceShadingColoursEveryPieceOfAFaceBehindTheEye) {
  for (const char *projection : wide_projections) {
    SCOPED_TRACE(projection);
    rgb_picture by_face = run(projection, "270", "face_shading");
    ASSERT_EQ(by_face.width, 160);
    for (const char *shading : {"vertex_shading", "pixel_shading"}) {
      rgb_picture other = run(projection, "270", shading);
      ASSERT_EQ(other.width, 160);
      int differing = 0;
      for (int y = 0; y < by_face.height; y++)
        for (int x = 0; x < by_face.width; x++)
          differing += classify(by_face, x, y) != classify(other, x, y);
      EXPECT_EQ(differing, 0) << shading;
    }
    class_counts c = count_classes(by_face);
    EXPECT_GT(c.of[green_pixel], 3000);
    EXPECT_GT(c.of[red_pixel], 100);
    EXPECT_EQ(c.of[other_pixel], 0);
  }
}

TEST(ZWideViews, AFullTurnDrawsWhatANarrowerViewDraws) {
  for (const char *projection : wide_projections) {
    for (const char *shading : {"face_shading", "pixel_shading"}) {
      SCOPED_TRACE(std::string(projection) + " " + shading);
      class_counts full = count_classes(run(projection, "360", shading));
      class_counts nearly = count_classes(run(projection, "359.9", shading));
      EXPECT_GT(nearly.of[green_pixel], 5000);
      // The scales differ a little, so the wall may take a few pixels more
      // or less.
      EXPECT_NEAR(full.of[green_pixel], nearly.of[green_pixel], nearly.of[green_pixel] / 50);
      EXPECT_EQ(full.of[red_pixel], nearly.of[red_pixel]);
      EXPECT_EQ(full.of[other_pixel], 0);
    }
  }
}

}  // namespace
