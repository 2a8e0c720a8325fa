// The frames a shader sees in z-buffer pictures: camera, screen and
// display coordinates are those of the picture's own eye, the same as the
// ray tracer's, whatever picture ran before.
#include "program_cases.h"
#include "saved_pictures.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
const int width = 160, height = 120;

// A wall at y = 3 that fills every picture below, painted by the shader
// "probe".
const char *const wall = "\tprobe block at -20 3 -20 edges 40 0 0  0 0.01 0  0 0 40;\n";

std::string picture(const std::string &name, const std::string &settings, const char *eye) {
  return "picture " + name + " with\n\twidth = " + std::to_string(width) +
         ";\n\theight = " + std::to_string(height) +
         ";\n\tsave_pictures = true;\n\tshow_pictures = false;\n"
         "\tbackground = 0.1 0.2 0.3;\n\trender_mode = shaded;\n\tfield_of_view = 60;\n" +
         eye + settings + "is\n" + wall + "end;\n";
}

const char *const near_eye = "\teye = 4 -6 3;\n\tlookat = 0 0 0;\n";
const char *const other_eye = "\teye = -5 -2 -4;\n\tlookat = 0 3 1;\n";

// Runs z_view, then the same view ray traced, then a ray-traced picture
// with another eye, then z_view again, with the shader colour given; reads
// the four saved pictures.
struct frame_pictures {
  rgb_picture z_first, traced, z_again;
};

frame_pictures run_views(const std::string &color, const char *shading) {
  scratch_folder scratch;
  std::string settings = std::string("\tfacets = 8;\n\tshading = ") + shading + ";\n";
  std::vector<rgb_picture> saved = run_for_pictures(
      scratch,
      "do z_view, traced, other, z_view;\n"
      "shader probe return vector c = 0 0 0; is\n  c = " +
          color + ";\nend;\n" + picture("z_view", settings, near_eye) +
          picture("traced", "\tfacets = 0;\n", near_eye) +
          picture("other", "\tfacets = 0;\n", other_eye),
      {"z_vi0000.tga", "trac0001.tga", "z_vi0003.tga"}, 60);
  return frame_pictures{saved[0], saved[1], saved[2]};
}

struct frame_case {
  const char *name;
  const char *color;  // the shader's colour, from the shaded point in some frame
};

// Values that vary across the picture: pixel shading through the z buffer
// interpolates what the ray tracer computes exactly, to within a few
// levels of rounding and sampling (a frame that misses the eye is off by
// a hundred or more).
const frame_case gradient_cases[] = {
    {"location in screen coordinates", "(location in screen_coords) * (1 1 0)"},
    {"location in display coordinates",
     "(location in display_coords) / (160 120 1) * (1 1 0)"},
    {"location in camera coordinates",
     "(location in camera_coords) / (10 10 10) + (0.5 0 0.5)"},
    {"direction in camera coordinates", "direction in camera_coords"},
};

void check_gradient(const frame_case &c) {
  frame_pictures f = run_views(c.color, "pixel_shading");
  ASSERT_EQ(f.z_first.rgb.size(), std::size_t(3 * width * height));
  ASSERT_EQ(f.traced.rgb.size(), f.z_first.rgb.size());
  int worst = 0;
  for (std::size_t i = 0; i < f.z_first.rgb.size(); i++)
    worst = std::max(worst, std::abs(int(f.z_first.rgb[i]) - int(f.traced.rgb[i])));
  EXPECT_LE(worst, 6) << c.name;
  // The colours really vary: a picture in one colour would pass the above
  // in a frame that ignores the eye too.
  EXPECT_NE(f.z_first.at(5, 5, 0), f.z_first.at(width - 5, height - 5, 0)) << c.name;
  // The ray-traced picture with another eye in between leaves no trace.
  EXPECT_EQ(f.z_again.rgb, f.z_first.rgb) << c.name;
}
CASE_TABLE(ZShadingFrames, FollowTheEye, gradient_cases, check_gradient);

TEST(ZShadingFrames, TheWallNormalInCameraCoordinatesFacesTheEye) {
  // The wall's normal (0 -1 0) seen from 4 -6 3 towards the origin: camera
  // y is the view direction (-4 6 -3) / |(-4 6 -3)|, so the normal there is
  // -(0.5547 0.7682 0.3196), painted negated.
  for (const char *shading : {"face_shading", "pixel_shading"}) {
    frame_pictures f = run_views("-(normal in camera_coords)", shading);
    SCOPED_TRACE(shading);
    const int expected[3] = {141, 195, 81};
    for (int channel = 0; channel < 3; channel++) {
      EXPECT_NEAR(f.z_first.at(width / 2, height / 2, channel), expected[channel], 1);
      EXPECT_NEAR(f.z_again.at(width / 2, height / 2, channel), expected[channel], 1);
    }
  }
}

}  // namespace
