// Whole-program tests of the previews a ray-traced picture leaves to be
// built later: a z-buffered or line picture after it draws what it would
// draw alone.
#include "saved_pictures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A row of 40 spheres (a declaration drawn through its own group) and a
// small declaration of a sphere and a block (flattened into its user).
const std::string units =
    "object row is\n  integer i;\n"
    "  for i = 1 .. 40 do sphere at (i * 0.2 - 4) 0 0 radius 0.09; end;\nend;\n"
    "object few is\n  sphere at 0 0 1 radius 0.5;\n"
    "  block at -1 -1 -0.5 edges 2 0 0  0 2 0  0 0 0.2;\nend;\n";

std::string picture(const std::string &name, const std::string &settings) {
  return "picture " + name +
         " with width = 48; height = 36; save_pictures = true; show_pictures = false;\n"
         "  background = 0.1 0.2 0.3; eye = 0 -8 4; lookat = 0 0 0; field_of_view = 50;\n  " +
         settings + "\nis\n  distant_light direction 1 -2 3;\n"
         "  row with color = 0.9 0.5 0.1; end;\n  few with color = 0.2 0.8 0.4; end;\nend;\n";
}

int covered(const rgb_picture &p) {
  int n = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      n += p.at(x, y, 0) != 25 || p.at(x, y, 1) != 51 || p.at(x, y, 2) != 76;
  return n;
}

struct later_case {
  const char *name;
  std::string settings;  // of the picture drawn after the ray-traced one
};

TEST(OwedPreviews, APictureAfterARayTracedOneDrawsAsItWouldAlone) {
  const std::string traced =
      picture("traced", "render_mode = shaded; facets = 0; shadows = true;");
  const later_case cases[] = {
      {"z buffer at the traced picture's resolution", "render_mode = shaded; facets = 4;"},
      {"z buffer with shadows", "render_mode = shaded; facets = 4; shadows = true;"},
      {"z buffer at another resolution", "render_mode = shaded; facets = 6;"},
      {"wireframe", "render_mode = wireframe; facets = 4;"},
  };
  for (const later_case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string drawn = picture("drawn", c.settings);
    scratch_folder after_scratch, alone_scratch;
    std::vector<rgb_picture> after = run_for_pictures(
        after_scratch, "do traced, drawn;\n" + units + traced + drawn,
        {"trac0000.tga", "draw0001.tga"});
    std::vector<rgb_picture> alone =
        run_for_pictures(alone_scratch, "do drawn;\n" + units + drawn, {"draw0000.tga"});
    EXPECT_GT(covered(after[0]), 100);
    EXPECT_GT(covered(after[1]), 100);
    EXPECT_EQ(after[1].rgb, alone[0].rgb);
  }
}

}  // namespace
