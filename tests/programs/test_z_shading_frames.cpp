// The frames a shader sees in z-buffer pictures: camera, screen and
// display coordinates are those of the picture's own eye, the same as the
// ray tracer's, whatever picture ran before.
#include "program_cases.h"
#include "saved_pictures.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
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

namespace {
// A square textured with parametric coordinates 0..1 across, drawn in the
// z buffer (with shadows on, so that the ray tracer's database names the
// primitive being drawn) by a shader that moves the location onto itself
// and then reads the parametric coordinates back: a polygon's or mesh's
// are those of the point drawn, the same as those the z buffer gives
// before the move, also after a ray-traced picture whose last hit is on
// another square with parametric coordinates 0 0 1 everywhere.
struct moved_texture_case {
  const char *name;
  const char *shape;  // the statement that draws the square of vertices v and coordinates uv
  const char *shading;
};

const moved_texture_case moved_texture_cases[] = {
    {"mesh per pixel", "mesh v e f parametric uv", "pixel_shading"},
    {"mesh per face", "mesh v e f parametric uv", "face_shading"},
    {"mesh per vertex", "mesh v e f parametric uv", "vertex_shading"},
    {"polygon per pixel", "polygon v parametric uv", "pixel_shading"},
};

std::string textured_square(const char *name, const char *shape, const char *uv) {
  return std::string("object ") + name +
         " is\n"
         "\tvector v[1..4] = [-1 0 -1  1 0 -1  1 0 1  -1 0 1];\n"
         "\tinteger e[1..10] = [1 2  2 3  3 4  4 1  1 3];\n"
         "\tinteger f[1..8] = [1 2 -5 0  5 3 4 0];\n"
         "\tvector uv[1..4] = [" +
         uv + "];\n\t" + shape + ";\nend;\n";
}

std::string square_picture(const std::string &name, const std::string &settings,
                           const char *eye, const char *body) {
  return "picture " + name + " with\n\twidth = " + std::to_string(width) +
         ";\n\theight = " + std::to_string(height) +
         ";\n\tsave_pictures = true;\n\tshow_pictures = false;\n\trender_mode = shaded;\n" +
         "\tfield_of_view = 60;\n\tlookat = 0 0 0;\n\teye = " + eye + ";\n" + settings + "is\n" +
         body + "end;\n";
}

void check_moved_texture(const moved_texture_case &c) {
  const std::string squares =
      textured_square("square", c.shape, "0 0 0  1 0 0  1 1 0  0 1 0") +
      textured_square("other_square", c.shape, "0 0 1  0 0 1  0 0 1  0 0 1");
  const std::string z_settings =
      std::string("\tfacets = 8;\n\tshadows = true;\n\tshading = ") + c.shading + ";\n";
  const std::string z_view = square_picture("z_view", z_settings, "0 -3 0", "\ttex square;\n");
  const std::string traced =
      square_picture("traced", "\tfacets = 0;\n", "0 -0.5 0", "\ttex other_square;\n");
  // Read where the z buffer put them, and after the move.
  const char *read_shader =
      "shader tex return vector c = 0 0 0; is\n  c = location in parametric_coords;\nend;\n";
  const char *move_shader =
      "shader tex return vector c = 0 0 0; is\n"
      "  vector p = location in world_coords;\n"
      "  set_location in world_coords p;\n"
      "  c = location in parametric_coords;\nend;\n";
  scratch_folder read_scratch, move_scratch;
  rgb_picture given = run_for_pictures(read_scratch,
                                       std::string("do z_view;\n") + read_shader + squares + z_view,
                                       {"z_vi0000.tga"})[0];
  std::vector<rgb_picture> moved = run_for_pictures(
      move_scratch, std::string("do z_view, traced, z_view;\n") + move_shader + squares + z_view +
                        traced,
      {"z_vi0000.tga", "trac0001.tga", "z_vi0002.tga"}, 60);
  ASSERT_EQ(given.rgb.size(), std::size_t(3 * width * height));
  // Per pixel the square's middle is at u = v = 0.5 (per face and per
  // vertex the colours are those of the corners); the traced square is
  // blue.
  if (std::string(c.shading) == "pixel_shading") {
    EXPECT_NEAR(given.at(width / 2, height / 2, 0), 127, 3) << c.name;
    EXPECT_NEAR(given.at(width / 2, height / 2, 1), 127, 3) << c.name;
  }
  EXPECT_EQ(moved[1].at(width - 1, height - 1, 2), 255) << c.name;
  EXPECT_EQ(moved[0].rgb, given.rgb) << c.name;
  EXPECT_EQ(moved[2].rgb, given.rgb) << c.name;
}
CASE_TABLE(ZShadingFrames, MovedTextures, moved_texture_cases, check_moved_texture);
}  // namespace

namespace {
// Point plot and wireframe items in a shaded or hidden-line picture, whose
// second shader colours each point by its screen, display and camera
// coordinates: the colours are those of the picture's own eye, the same
// after a ray-traced picture with another eye as alone.
struct line_item_case {
  const char *name;
  const char *item;  // the item's render and edge modes
  const char *render_mode;
  const char *shading;
};

const line_item_case line_item_cases[] = {
    {"points per face", "render_mode = pointplot;", "shaded", "face_shading"},
    {"points per pixel", "render_mode = pointplot;", "shaded", "pixel_shading"},
    {"points in hidden line", "render_mode = pointplot;", "hidden_line", "vertex_shading"},
    {"all edges per face", "render_mode = wireframe; edge_mode = all_edges;", "shaded",
     "face_shading"},
    {"all edges per vertex", "render_mode = wireframe; edge_mode = all_edges;", "shaded",
     "vertex_shading"},
    {"all edges per pixel", "render_mode = wireframe; edge_mode = all_edges;", "shaded",
     "pixel_shading"},
    {"outline per vertex", "render_mode = wireframe; edge_mode = outline;", "shaded",
     "vertex_shading"},
    {"outline in hidden line", "render_mode = wireframe; edge_mode = outline;", "hidden_line",
     "pixel_shading"},
    {"silhouette per vertex", "render_mode = wireframe; edge_mode = silhouette;", "shaded",
     "vertex_shading"},
    {"silhouette per pixel", "render_mode = wireframe; edge_mode = silhouette;", "shaded",
     "pixel_shading"},
};

void check_line_item(const line_item_case &c) {
  const std::string program =
      "shader probe return vector c = 0 0 0; is\n"
      "  c = (location in screen_coords) * (1 1 0) + (location in camera_coords) * (0 0 0.1)\n"
      "      + (location in display_coords) * (0.001 0.001 0);\nend;\n"
      "picture other with\n\twidth = 64;\n\theight = 48;\n\tshow_pictures = false;\n"
      "\trender_mode = shaded;\n\tfacets = 0;\n\teye = -5 -2 -4;\n\tlookat = 0 3 1;\n"
      "is\n\tsphere at 0 0 0 radius 1.5;\nend;\n"
      "picture lines with\n\twidth = " + std::to_string(width) + ";\n\theight = " +
      std::to_string(height) +
      ";\n\tsave_pictures = true;\n\tshow_pictures = false;\n\tfacets = 8;\n\trender_mode = " +
      c.render_mode + ";\n\tshading = " + c.shading +
      ";\n\teye = 4 -6 3;\n\tlookat = 0 0 0;\nis\n"
      "\tprobe probe sphere at 0 0 0 radius 1.5 with " + c.item + " end;\nend;\n";
  scratch_folder alone_scratch, after_scratch;
  rgb_picture alone =
      run_for_pictures(alone_scratch, "do lines;\n" + program, {"line0000.tga"})[0];
  rgb_picture after =
      run_for_pictures(after_scratch, "do other, lines;\n" + program, {"line0000.tga"}, 60)[0];
  ASSERT_EQ(alone.rgb.size(), std::size_t(3 * width * height));
  // The shader's colours vary over the drawing.
  std::set<int> colours;
  for (std::size_t i = 0; i < alone.rgb.size(); i += 3)
    colours.insert(alone.rgb[i] << 16 | alone.rgb[i + 1] << 8 | alone.rgb[i + 2]);
  EXPECT_GT(colours.size(), 10u) << c.name;
  EXPECT_EQ(after.rgb, alone.rgb) << c.name;
}
CASE_TABLE(ZShadingFrames, LineItemsFollowTheEye, line_item_cases, check_line_item);
}  // namespace
