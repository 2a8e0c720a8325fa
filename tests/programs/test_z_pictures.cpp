// Whole shaded and hidden-line pictures through the z buffer, saved
// headless and read back: checked by depth order, coverage, colours that
// must or must not appear, and reruns.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tsl_runner.h"
#include "unit/image_reader.h"

namespace {
// The background of every picture here: no shape is drawn in it.
const int bg[3] = {25, 51, 76};  // 0.1 0.2 0.3, truncated

bool background_at(const rgb_picture &p, int x, int y) {
  return p.at(x, y, 0) == bg[0] && p.at(x, y, 1) == bg[1] && p.at(x, y, 2) == bg[2];
}

bool color_at(const rgb_picture &p, int x, int y, int r, int g, int b) {
  return p.at(x, y, 0) == r && p.at(x, y, 1) == g && p.at(x, y, 2) == b;
}

int covered_count(const rgb_picture &p) {
  int n = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) n += !background_at(p, x, y);
  return n;
}

// A shader that paints its argument unlit, for pictures that check exact
// colours: "paint colour (1 0 0) block ...".
const std::string paint_shader =
    "shader paint colour vector k = 1 1 1; return vector c = 0 0 0; is c = k; end;\n";

class ZPictures : public ::testing::Test {
 protected:
  void SetUp() override { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }
  // Runs a picture named "scene" of the settings and body given and reads
  // its saved file.
  rgb_picture run(const std::string &settings, const std::string &body, int w = 160,
                  int h = 120, const std::string &units = paint_shader) {
    scratch.write("p.kepl", "do scene;\n" + units + "picture scene with\n\twidth = " + std::to_string(w) +
                                ";\n\theight = " + std::to_string(h) +
                                ";\n\tsave_pictures = true;\n\tshow_pictures = false;\n"
                                "\tbackground = 0.1 0.2 0.3;\n\tfacets = 8;\n" +
                                settings + "is\n" + body + "end;\n");
    tsl_run_options options;
    options.cwd = scratch.path();
    tsl_result r = run_program({"p.kepl"}, options);
    EXPECT_EQ(r.status, 0) << r.output;
    rgb_picture picture;
    EXPECT_TRUE(read_targa_picture(scratch.path() + "/scen0000.tga", &picture)) << r.output;
    return picture;
  }
  scratch_folder scratch;
};

const char *const straight_view =
    "\trender_mode = shaded;\n\teye = 0 0 0;\n\tlookat = 0 1 0;\n\tfield_of_view = 60;\n";

const char *const shadings[] = {"face_shading", "vertex_shading", "pixel_shading"};

std::string with_shading(const char *view, const char *shading) {
  return std::string(view) + "\tshading = " + shading + ";\n";
}

TEST_F(ZPictures, TheNearSquareWinsTheOverlapInBothOrders) {
  // A red square at depth 5 and a larger green one at depth 10 behind it,
  // off to the right so that part of the green one shows.
  const std::string near_square =
      "\tpaint colour (1 0 0) block at -1 5 -1 edges 2 0 0  0 0.01 0  0 0 2;\n";
  const std::string far_square =
      "\tpaint colour (0 1 0) block at -1 10 -2 edges 5 0 0  0 0.01 0  0 0 4;\n";
  for (const char *shading : shadings) {
    for (int order = 0; order < 2; order++) {
      std::string body = order ? far_square + near_square : near_square + far_square;
      rgb_picture p = run(with_shading(straight_view, shading), body);
      SCOPED_TRACE(std::string(shading) + (order ? " far first" : " near first"));
      EXPECT_TRUE(color_at(p, 80, 60, 255, 0, 0));  // the overlap
      EXPECT_TRUE(color_at(p, 70, 50, 255, 0, 0));
      EXPECT_TRUE(color_at(p, 140, 60, 0, 255, 0));  // only the far square
      EXPECT_TRUE(background_at(p, 5, 5));
    }
  }
}

TEST_F(ZPictures, AnEyeInsideAClosedCubeSeesNoBackground) {
  for (const char *shading : shadings) {
    rgb_picture p = run(with_shading(straight_view, shading),
                        "\tblock at -3 -3 -3 edges 6 0 0  0 6 0  0 0 6 with color = 1 1 0; end;\n");
    SCOPED_TRACE(shading);
    // Every row, the top one (on the clipped edge) included.
    for (int y = 0; y < p.height; y++) {
      int covered = 0;
      for (int x = 0; x < p.width; x++) covered += !background_at(p, x, y);
      EXPECT_EQ(covered, p.width) << "row " << y;
    }
  }
}

TEST_F(ZPictures, AnOpenDiskSeenFromBehindIsDrawn) {
  // The disk faces +z; the eye looks at it from below.
  rgb_picture p = run(
      "\trender_mode = shaded;\n\teye = 0 0 -5;\n\tlookat = 0 0 0;\n\troll = 0;\n",
      "\tpaint disk at 0 0 0 radius 1;\n");
  EXPECT_TRUE(color_at(p, 80, 60, 255, 255, 255));
  EXPECT_GT(covered_count(p), 100);
}

const char *const cube_view =
    "\teye = 4 -6 3;\n\tlookat = 0 0 0;\n\tfield_of_view = 60;\n";

const char *const scene_body =
    "\tsphere at 0 0 0.5 radius 1 with color = 0.9 0.2 0.1; end;\n"
    "\tblock at -2 -1 -1 edges 4 0 0  0 2 0  0 0 0.4 with color = 0.2 0.9 0.3; end;\n"
    "\tcylinder from 1.5 0 0 to 1.5 0 2 radius 0.3 with color = 0.9 0.9 0.2; end;\n";

TEST_F(ZPictures, CoverageIsTheSameForEveryShadingAndHiddenLine) {
  rgb_picture shaded_p[3];
  for (int i = 0; i < 3; i++)
    shaded_p[i] = run(std::string("\trender_mode = shaded;\n") + cube_view + "\tshading = " +
                          shadings[i] + ";\n",
                      scene_body);
  rgb_picture hidden =
      run(std::string("\trender_mode = hidden_line;\n") + cube_view, scene_body);
  int covered = 0, differing_hidden = 0;
  for (int y = 0; y < shaded_p[0].height; y++)
    for (int x = 0; x < shaded_p[0].width; x++) {
      bool c = !background_at(shaded_p[0], x, y);
      covered += c;
      EXPECT_EQ(c, !background_at(shaded_p[1], x, y)) << x << "," << y;
      EXPECT_EQ(c, !background_at(shaded_p[2], x, y)) << x << "," << y;
      differing_hidden += c != !background_at(hidden, x, y);
    }
  EXPECT_GT(covered, 1500);
  // Hidden line adds only its edge strips along the outline.
  EXPECT_LT(differing_hidden, covered / 10);
}

TEST_F(ZPictures, AShadedPictureRerunsByteForByte) {
  std::string settings =
      std::string("\trender_mode = shaded;\n\tshading = pixel_shading;\n") + cube_view;
  rgb_picture a = run(settings, scene_body), b = run(settings, scene_body);
  EXPECT_EQ(a.rgb, b.rgb);
}

TEST_F(ZPictures, AHiddenLineCubeBehindAWallShowsNoneOfItsEdges) {
  const std::string wall =
      "\tblock at -4 3 -4 edges 8 0 0  0 0.1 0  0 0 8 with color = 0 0 1; end;\n";
  const std::string cube =
      "\tblock at -1 8 -1 edges 2 0 0  0 2 0  0 0 2 with color = 1 1 1; end;\n";
  for (const std::string &body : {wall + cube, cube + wall}) {
    rgb_picture p = run("\trender_mode = hidden_line;\n\teye = 0 0 0;\n\tlookat = 0 1 0;\n",
                        body);
    int white = 0;
    for (int y = 0; y < p.height; y++)
      for (int x = 0; x < p.width; x++) white += color_at(p, x, y, 255, 255, 255);
    EXPECT_EQ(white, 0);
  }
}

TEST_F(ZPictures, AWireframeItemInAShadedPictureIsDrawnAsEdges) {
  const std::string sphere =
      "\tsphere at 0 0 0 radius 1.5 with color = 1 1 1; render_mode = wireframe; "
      "edge_mode = outline; end;\n";
  rgb_picture p = run(std::string("\trender_mode = shaded;\n") + cube_view, sphere);
  std::set<int> levels;
  int covered = covered_count(p);
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      if (!background_at(p, x, y)) levels.insert(p.at(x, y, 0));
  // Lines, not a filled disk, in full and half colour.
  EXPECT_GT(covered, 50);
  EXPECT_LT(covered, 3000);
  EXPECT_TRUE(levels.count(255));
  EXPECT_TRUE(levels.count(127));
  // The centre of the sphere's disk is not filled.
  EXPECT_TRUE(background_at(p, 80, 60) || background_at(p, 81, 60));
}

TEST_F(ZPictures, MinFeatureSizeDrawsASmallSphereAsItsBoundingBlock) {
  std::string settings = std::string("\trender_mode = shaded;\n") + cube_view;
  rgb_picture small = run(settings + "\tmin_feature_size = 0.5;\n",
                          "\tsphere at 0 0 0 radius 0.3 with color = 1 1 1; end;\n");
  rgb_picture block = run(settings,
                          "\tblock at -0.3 -0.3 -0.3 edges 0.6 0 0  0 0.6 0  0 0 0.6 "
                          "with color = 1 1 1; end;\n");
  EXPECT_GT(covered_count(block), 20);
  for (int y = 0; y < block.height; y++)
    for (int x = 0; x < block.width; x++)
      EXPECT_EQ(background_at(small, x, y), background_at(block, x, y)) << x << "," << y;
}

TEST_F(ZPictures, WideFieldsOfViewAndOrthographicViewsRunClean) {
  const char *views[] = {
      "\tprojection = fisheye;\n\tfield_of_view = 180;\n",
      "\tprojection = fisheye;\n\tfield_of_view = 270;\n",
      "\tprojection = panoramic;\n\tfield_of_view = 359;\n",
      "\tprojection = orthographic;\n\tfield_of_view = 6;\n",
      "\tprojection = perspective;\n\tfield_of_view = 120;\n",
  };
  for (const char *view : views)
    for (const char *shading : shadings) {
      rgb_picture p = run(std::string("\trender_mode = hidden_line;\n\teye = 0.5 -1 0.3;\n"
                                      "\tlookat = 0 0 0;\n\tshading = ") +
                              shading + ";\n" + view,
                          scene_body);
      SCOPED_TRACE(std::string(view) + shading);
      EXPECT_GT(covered_count(p), 100);
    }
}

TEST_F(ZPictures, TheLogoReplaysThroughTheAntialiasedLine) {
  // Over black the plain logo has a few colours; antialiased, its lines
  // blend into many more.
  auto logo_levels = [&](bool antialiased) {
    rgb_picture p = run(std::string("\trender_mode = wireframe;\n\tlogo = true;\n"
                                    "\tbackground = 0 0 0;\n\tantialiasing = ") +
                            (antialiased ? "true" : "false") + ";\n",
                        "", 320, 240);
    std::set<int> levels;
    for (int y = p.height * 3 / 4; y < p.height; y++)
      for (int x = 0; x < p.width / 4; x++)
        levels.insert(p.at(x, y, 0) * 65536 + p.at(x, y, 1) * 256 + p.at(x, y, 2));
    return levels.size();
  };
  std::size_t plain = logo_levels(false), antialiased = logo_levels(true);
  EXPECT_GT(plain, 1u);
  EXPECT_GT(antialiased, plain + 4);
}
}  // namespace
