// Whole z-buffered pictures checked by what their shaders see: a shader
// that writes a mark a call runs once a visible pixel, and random scenes,
// eyes and fields of view never hand a shader a NaN nor stop the program.
#include "tsl_runner.h"
#include "unit/image_reader.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {
const int bg[3] = {25, 51, 76};  // the background 0.1 0.2 0.3, truncated

int covered_count(const rgb_picture &p) {
  int n = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      n += !(p.at(x, y, 0) == bg[0] && p.at(x, y, 1) == bg[1] && p.at(x, y, 2) == bg[2]);
  return n;
}

int marks(const std::string &text, char mark) {
  int n = 0;
  for (char c : text) n += c == mark;
  return n;
}

class ZSweeps : public ::testing::Test {
 protected:
  void SetUp() override { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }
  tsl_result run(const std::string &units, const std::string &settings, const std::string &body,
                 rgb_picture *picture, int w, int h) {
    scratch.write("p.kepl", "do scene;\n" + units + "picture scene with\n\twidth = " + std::to_string(w) +
                                ";\n\theight = " + std::to_string(h) +
                                ";\n\tsave_pictures = true;\n\tshow_pictures = false;\n"
                                "\tbackground = 0.1 0.2 0.3;\n" +
                                settings + "is\n" + body + "end;\n");
    tsl_run_options options;
    options.cwd = scratch.path();
    tsl_result r = run_program({"p.kepl"}, options);
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_TRUE(read_targa_picture(scratch.path() + "/scen0000.tga", picture)) << r.output;
    return r;
  }
  // A pixel-shaded picture of the body with the counting shader: as many
  // calls as covered pixels.
  void expect_one_call_a_pixel(const char *facets, const std::string &body);
  scratch_folder scratch;
};

// Writes '#' a call and paints white, unlit.
const std::string counting_shader =
    "shader counting return vector c = 0 0 0; is write '#'; c = 1 1 1; end;\n";

void ZSweeps::expect_one_call_a_pixel(const char *facets, const std::string &body) {
  rgb_picture p;
  tsl_result r = run(counting_shader,
                     std::string("\trender_mode = shaded;\n\tshading = pixel_shading;\n\tfacets = ") + facets +
                         ";\n\teye = 0.4 -0.5 0.6;\n\tlookat = 0 4 0;\n\tfield_of_view = 60;\n",
                     body, &p, 96, 72);
  int covered = covered_count(p);
  EXPECT_GT(covered, 200);
  EXPECT_EQ(marks(r.output, '#'), covered);
}

TEST_F(ZSweeps, ACountingShaderRunsOnceAVisiblePixel) {
  // Faces that share edges (two squares side by side, a block's faces,
  // a sphere's facets) and one in front of another.
  const struct {
    const char *name;
    const char *body;
  } scenes[] = {
      {"two squares sharing an edge",
       "\tcounting parallelogram at -1 4 -1 edges 1 0 0  0 0 2;\n"
       "\tcounting parallelogram at 0 4 -1 edges 1 0 0  0 0 2;\n"},
      {"a block seen across a corner", "\tcounting block at -0.7 3 -0.7 edges 1.4 0 0  0 1.4 0  0 0 1.4;\n"},
      {"a sphere in front of a square",
       "\tcounting sphere at 0.3 3 0.2 radius 0.6;\n"
       "\tcounting parallelogram at -1.2 5 -1.2 edges 2.4 0 0  0 0 2.4;\n"},
  };
  for (const char *facets : {"4", "12"})
    for (const auto &scene : scenes) {
      SCOPED_TRACE(std::string(scene.name) + ", facets " + facets);
      expect_one_call_a_pixel(facets, scene.body);
    }
}

// A sphere across the picture's right and bottom borders: the buffer's
// spare column and row are never shaded.
TEST_F(ZSweeps, ACountingShaderRunsOnceAVisiblePixelAcrossTheBorder) {
  for (const char *facets : {"4", "12"}) {
    SCOPED_TRACE(std::string("facets ") + facets);
    expect_one_call_a_pixel(facets, "\tcounting sphere at 1.5 3 0 radius 1;\n");
  }
}

// Colours from the normal and the location; writes "NaN" when either
// holds one (a NaN is the one value not equal to itself).
const std::string nan_shader =
    "shader probe return vector c = 0 0 0; is\n"
    "\tscalar s = (normal dot (1 1 1)) + (location dot (1 1 1));\n"
    "\tif not (s = s) then write 'NaN'; end;\n"
    "\tc = (normal + (1 1 1)) * 0.5;\n"
    "end;\n";

std::string vec(std::mt19937 &random, double low, double high) {
  std::uniform_real_distribution<double> d(low, high);
  return std::to_string(d(random)) + " " + std::to_string(d(random)) + " " + std::to_string(d(random));
}

std::string random_shape(std::mt19937 &random) {
  std::uniform_real_distribution<double> size(0.05, 2);
  std::string s;
  switch (random() % 7) {
    case 0: s = "sphere at " + vec(random, -3, 3) + " radius " + std::to_string(size(random)); break;
    case 1: s = "block at " + vec(random, -3, 3) + " edges " + vec(random, -2, 2) + "  " + vec(random, -2, 2) +
                "  " + vec(random, -2, 2); break;
    case 2: s = "cylinder from " + vec(random, -3, 3) + " to " + vec(random, -3, 3) + " radius " +
                std::to_string(size(random)); break;
    case 3: s = "disk at " + vec(random, -3, 3) + " normal " + vec(random, -1, 1) + " radius " +
                std::to_string(size(random)); break;
    case 4: s = "cone from " + vec(random, -3, 3) + " to " + vec(random, -3, 3) + " radii " +
                std::to_string(size(random)) + " " + std::to_string(size(random) * 0.5); break;
    case 5: s = "torus at " + vec(random, -3, 3) + " axis " + vec(random, -1, 1) + " radii " +
                std::to_string(size(random)) + " " + std::to_string(size(random) * 0.2); break;
    default: s = "triangle " + vec(random, -3, 3) + "  " + vec(random, -3, 3) + "  " + vec(random, -3, 3); break;
  }
  return (random() % 4 ? "\tprobe " : "\t") + s + ";\n";
}

TEST_F(ZSweeps, RandomScenesEyesAndFieldsOfViewHandNoShaderANaN) {
  const char *projections[] = {"perspective", "orthographic", "fisheye", "panoramic"};
  const char *modes[] = {"shaded", "hidden_line"};
  const char *shadings[] = {"face_shading", "vertex_shading", "pixel_shading"};
  const double fields[] = {180, 270, 359, 1, 30, 90, 150, 200, 300};
  std::mt19937 random(22);
  // Sixty scenes: the three wide fields once each first.
  for (int scenes = 0; scenes < 60; scenes++) {
    double field = scenes < 3 ? fields[scenes] : fields[random() % 9];
    const char *projection = scenes < 3 ? projections[2 + scenes % 2] : projections[random() % 4];
    std::string settings = std::string("\trender_mode = ") + modes[random() % 2] + ";\n\tshading = " +
                           shadings[random() % 3] + ";\n\tprojection = " + projection +
                           ";\n\tfield_of_view = " + std::to_string(field) +
                           ";\n\tfacets = " + std::to_string(1 + random() % 10) + ";\n\teye = " +
                           vec(random, -6, 6) + ";\n\tlookat = " + vec(random, -1, 1) + ";\n";
    std::string body = "\tdistant_light direction " + vec(random, -1, 1) + ";\n";
    if (random() % 2) body += "\tpoint_light brightness 3;\n";  // at the world origin, maybe on a shape
    for (int n = 1 + int(random() % 6); n > 0; n--) body += random_shape(random);
    SCOPED_TRACE(settings + body);
    rgb_picture p;
    tsl_result r = run(nan_shader, settings, body, &p, 48, 36);
    EXPECT_EQ(r.output.find("NaN"), std::string::npos);
    EXPECT_EQ(r.errors.find("runtime error"), std::string::npos) << r.errors;
    if (HasFailure()) break;
  }
}
}  // namespace
