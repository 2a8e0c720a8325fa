// The pixels a ray-traced picture shades: a shader that writes a mark per
// call, on a floor that fills the whole view, runs once for each pixel of
// the picture in a linear scan of single-pixel blocks, through the
// screen bins (perspective) and without them (orthographic).
#include "tsl_runner.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string counting_floor_picture(int width, int height, const char *projection) {
  return "do pic;\n"
         "shader counting return vector c = 0 0 0; is write '#'; c = 1 1 1; end;\n"
         "picture pic with show_pictures = false; save_pictures = false;\n"
         "  render_mode = shaded; facets = 0; scanning = linear_scan; min_feature_size = 0;\n"
         "  projection = " + std::string(projection) + "; width = " + std::to_string(width) +
         "; height = " + std::to_string(height) + ";\n"
         "  eye = 0 -1 6; lookat = 0 0 0; field_of_view = 40; is\n"
         "  distant_light direction 1 -0.5 2;\n"
         "  counting plane at 0 0 0;\n"
         "end;\n";
}

TEST(TracedPixels, ALinearScanShadesEachPixelOfThePictureOnce) {
  const struct {
    int width, height;
  } sizes[] = {{13, 9}, {16, 8}, {1, 1}, {7, 20}};
  for (const char *projection : {"perspective", "orthographic"}) {
    for (const auto &size : sizes) {
      SCOPED_TRACE(std::string(projection) + " " + std::to_string(size.width) + " x " +
                   std::to_string(size.height));
      kepl_folder folder;
      tsl_result r = folder.run(counting_floor_picture(size.width, size.height, projection));
      EXPECT_EQ(r.status, 0) << r.output << r.errors;
      std::string out = run_output(r);
      EXPECT_EQ(std::count(out.begin(), out.end(), '#'), size.width * size.height) << out;
    }
  }
}

}  // namespace
