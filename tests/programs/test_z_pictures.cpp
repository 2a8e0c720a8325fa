// Whole shaded and hidden-line pictures through the z buffer, saved
// headless and read back: checked by depth order, coverage, colours that
// must or must not appear, and reruns.
#include "tsl_runner.h"
#include "unit/image_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>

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

// Shaders of the lit and probed pictures below.
const std::string probe_shaders =
    paint_shader +
    "shader lambert return vector c = 0 0 0; is\n"
    "\tc = ambient_color + (light_intensity 1) * (larger 0 (normal dot (light_direction 1)));\n"
    "end;\n"
    "shader where return vector c = 0 0 0; is c = (location + (5 0 5)) / 10; end;\n"
    "shader facing return vector c = 0 0 0; is c = (normal + (1 1 1)) / 2; end;\n";

int byte_difference(const rgb_picture &a, const rgb_picture &b, int x, int y) {
  int most = 0;
  for (int c = 0; c < 3; c++) most = std::max(most, std::abs(a.at(x, y, c) - b.at(x, y, c)));
  return most;
}

// A colour 0..1 packed as the pictures pack it.
int packed(double v) { return int(255 * std::min(1.0, std::max(0.0, v))); }

TEST_F(ZPictures, ALambertShaderMatchesFlatShadingUnderADistantLight) {
  const std::string light = "\tdistant_light direction (0.3 -1 0.5) brightness 0.6;\n";
  const std::string plane = "block at -20 5 -20 edges 40 0 0  0 1 0  0 0 40";
  rgb_picture flat = run(with_shading(straight_view, "face_shading"),
                         light + "\t" + plane + " with color = 1 1 1; end;\n", 160, 120,
                         probe_shaders);
  // n . l + ambient: the plane faces the eye along -y.
  double l = 1 / std::sqrt(0.3 * 0.3 + 1 + 0.5 * 0.5);
  EXPECT_NEAR(flat.at(80, 60, 0), packed(0.6 * l + 0.2), 1);
  for (const char *shading : shadings) {
    rgb_picture lambert = run(with_shading(straight_view, shading),
                              light + "\tlambert " + plane + ";\n", 160, 120, probe_shaders);
    SCOPED_TRACE(shading);
    for (int y = 0; y < flat.height; y++)
      for (int x = 0; x < flat.width; x++)
        ASSERT_LE(byte_difference(flat, lambert, x, y), 1) << x << "," << y;
  }
}

TEST_F(ZPictures, ALocationShaderGivesTheLocationsTheGeometryPredicts) {
  // A plane at y = 5 facing the eye at the origin; the shader paints
  // (location + (5 0 5)) / 10. A pixel (x, y) lies (x - 80, 60 - y)
  // pixels from the picture's centre.
  const int probes[][2] = {{80, 60}, {120, 60}, {40, 90}, {10, 10}, {150, 110}};
  for (bool parallel : {false, true}) {
    std::string view = parallel ? "\tprojection = orthographic;\n\tfield_of_view = 10;\n"
                                : "\tprojection = perspective;\n\tfield_of_view = 60;\n";
    rgb_picture p = run("\trender_mode = shaded;\n\teye = 0 0 0;\n\tlookat = 0 1 0;\n"
                        "\tshading = pixel_shading;\n" + view,
                        "\twhere block at -20 5 -20 edges 40 0 0  0 1 0  0 0 40;\n", 160, 120,
                        probe_shaders);
    // World units per pixel: the field of view spans the picture's
    // diagonal in parallel views; in perspective, 5 / the projection scale.
    double diagonal = 200, pixel = parallel
                                       ? 10 / diagonal
                                       : 5 / (diagonal / 2 / std::tan(30 * std::acos(-1) / 180));
    for (const auto &probe : probes) {
      double x = (probe[0] - 80) * pixel, z = (60 - probe[1]) * pixel;
      SCOPED_TRACE(std::string(parallel ? "parallel " : "perspective ") +
                   std::to_string(probe[0]) + "," + std::to_string(probe[1]));
      EXPECT_NEAR(p.at(probe[0], probe[1], 0), packed((x + 5) / 10), 1);
      EXPECT_NEAR(p.at(probe[0], probe[1], 1), packed(0.5), 1);
      EXPECT_NEAR(p.at(probe[0], probe[1], 2), packed((z + 5) / 10), 1);
    }
  }
}

TEST_F(ZPictures, PhongShadersGetWorldNormals) {
  // Seen from +x, the face toward the eye has the world normal +x (its
  // camera normal would be -y), as has the sphere's point nearest the eye.
  const char *view =
      "\trender_mode = shaded;\n\teye = 6 0 0;\n\tlookat = 0 0 0;\n\tfield_of_view = 40;\n"
      "\tshading = pixel_shading;\n\tfacets = 16;\n";
  for (const char *body : {"\tfacing block at -1 -1 -1 edges 2 0 0  0 2 0  0 0 2;\n",
                           "\tfacing sphere at 0 0 0 radius 1;\n"}) {
    rgb_picture p = run(view, body, 160, 120, probe_shaders);
    SCOPED_TRACE(body);
    EXPECT_NEAR(p.at(80, 60, 0), 255, 1);
    EXPECT_NEAR(p.at(80, 60, 1), 127, 2);
    EXPECT_NEAR(p.at(80, 60, 2), 127, 2);
  }
}

TEST_F(ZPictures, AWhiteSphereLitAlongTheViewIsLightPlusAmbientAtItsCentre) {
  for (double brightness : {0.5, 0.7, 1.2}) {
    rgb_picture p = run(with_shading(straight_view, "pixel_shading") + "\tfacets = 16;\n",
                        "\tdistant_light direction (0 -1 0) brightness " +
                            std::to_string(brightness) +
                            ";\n\tsphere at 0 5 0 radius 1 with color = 1 1 1; end;\n",
                        160, 120, probe_shaders);
    SCOPED_TRACE(brightness);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(p.at(80, 60, c), packed(brightness + 0.2), 1);
  }
}

TEST_F(ZPictures, AClosedCubeShowsAtMostThreeFaceColours) {
  for (const char *shading : shadings) {
    rgb_picture p = run(std::string("\trender_mode = shaded;\n") + cube_view + "\tshading = " +
                            shading + ";\n",
                        "\tfacing block at -1 -1 -1 edges 2 0 0  0 2 0  0 0 2;\n", 160, 120,
                        probe_shaders);
    SCOPED_TRACE(shading);
    std::set<int> colours;
    for (int y = 0; y < p.height; y++)
      for (int x = 0; x < p.width; x++)
        if (!background_at(p, x, y))
          colours.insert(p.at(x, y, 0) * 65536 + p.at(x, y, 1) * 256 + p.at(x, y, 2));
    EXPECT_GE(colours.size(), 2u);
    EXPECT_LE(colours.size(), 3u);
  }
}

// The checker example: its floor shows both colours of its shader's
// squares, lit, along a row across the front of the picture.
TEST(CheckerExample, PaintsItsFloorInTwoLitColours) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({source_dir() + "/examples/checker.kepl"}, options);
  ASSERT_EQ(r.status, 0) << r.output;
  rgb_picture p;
  ASSERT_TRUE(read_targa_picture(scratch.path() + "/chec0000.tga", &p)) << r.output;
  int light = 0, dark = 0;
  for (int x = 0; x < p.width; x++) {
    int red = p.at(x, 330, 0), blue = p.at(x, 330, 2);
    light += red > 150 && red > blue;
    dark += red < 60 && blue < 80;
  }
  EXPECT_GT(light, 60);
  EXPECT_GT(dark, 60);
}
// The minor page faults of one headless run of a program on the threads
// given: what the children reaped during the run add to the count.
long faults_of_run(const scratch_folder &scratch, const std::string &program, int threads) {
  scratch.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = scratch.path();
  options.env_set = {"TSL_THREADS=" + std::to_string(threads)};
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  tsl_result r = run_program({"p.kepl"}, options);
  getrusage(RUSAGE_CHILDREN, &after);
  EXPECT_EQ(r.status, 0) << r.output;
  return after.ru_minflt - before.ru_minflt;
}

bool huge_pages_given() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  return std::getline(f, modes) && modes.find("[never]") == std::string::npos;
}

std::string picture_program(const std::string &shading, const std::string &body,
                            const std::string &calls = "scene") {
  return "do " + calls + ";\n" + paint_shader +
         "picture scene with\n\twidth = 640;\n\theight = 480;\n\tsave_pictures = false;\n"
         "\tshow_pictures = false;\n\trender_mode = shaded;\n\tshading = " + shading +
         ";\n\tfacets = 16;\n\teye = 0 -12 6;\n\tlookat = 0 0 0;\nis\n" + body + "end;\n";
}

// The first z-buffered picture of a run takes its z and parity buffers
// (1.5 MB at 640 x 480, some 370 pages of 4 KiB) as blocks of huge pages,
// the parity buffer's left untouched while no hidden lines are drawn,
// and a pixel-shaded one on threads lists the pixels it hands to the
// workers (some 180,000 of the floor here) in one such block taken at its
// full size: neither is faulted in page by page, nor is the list copied
// as it grows.
TEST(ZFirstPicture, BuffersAndListedPixelsFaultInAHugePageAtATime) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory faults in pages of its own";
#endif
  if (!huge_pages_given()) GTEST_SKIP() << "the system gives no huge pages";
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  const long empty = faults_of_run(scratch, "do my_main;\nprocedure my_main is end;\n", 1);
  // A floor drawn twice: the second picture clears what the first drew,
  // which set no parity.
  const std::string floor = "\tpaint colour (1 0 0) parallelogram at -50 -50 -1 edges 100 0 0  0 100 0;\n";
  const long pictures = faults_of_run(scratch, picture_program("vertex_shading", floor, "scene, scene"), 1);
  EXPECT_LT(pictures - empty, 64) << "two pictures faulted " << pictures - empty << " pages";
  const long one = faults_of_run(scratch, picture_program("pixel_shading", floor), 1);
  const long four = faults_of_run(scratch, picture_program("pixel_shading", floor), 4);
  EXPECT_LT(four - one, 1000) << "four threads faulted " << four - one << " pages more than one";
}
}  // namespace
