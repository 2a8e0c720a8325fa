// Whole ray-traced pictures, saved headless and read back: coverage
// against the analytic silhouette and against the z buffer, the colour of
// a lit point, anim frames, planes outside a declaration's box, stereo.
#include "tsl_runner.h"
#include "unit/image_reader.h"

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
const int bg[3] = {25, 51, 76};  // 0.1 0.2 0.3, truncated

bool background_at(const rgb_picture &p, int x, int y) {
  return p.at(x, y, 0) == bg[0] && p.at(x, y, 1) == bg[1] && p.at(x, y, 2) == bg[2];
}

// The saved targa files of the scratch folder, by name.
std::vector<std::string> saved_files(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tga") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class TracedPictures : public ::testing::Test {
 protected:
  void SetUp() override { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }

  // Runs the program and reads the one picture it saves under the name.
  rgb_picture run_program_text(const std::string &program, const std::string &file) {
    scratch.write("p.kepl", program);
    tsl_run_options options;
    options.cwd = scratch.path();
    options.timeout_seconds = 120;
    tsl_result r = run_program({"p.kepl"}, options);
    EXPECT_EQ(r.status, 0) << r.output;
    rgb_picture picture;
    EXPECT_TRUE(read_targa_picture(scratch.path() + "/" + file, &picture)) << r.output;
    return picture;
  }

  // A picture named "scene" of the settings and body given.
  rgb_picture run(const std::string &settings, const std::string &body, int w = 160,
                  int h = 120, const std::string &units = "") {
    return run_program_text(
        "do scene;\n" + units + "picture scene with\n\twidth = " + std::to_string(w) + ";\n\theight = " +
            std::to_string(h) +
            ";\n\tsave_pictures = true;\n\tshow_pictures = false;\n"
            "\tbackground = 0.1 0.2 0.3;\n\trender_mode = shaded;\n" +
            settings + "is\n" + body + "end;\n",
        "scen0000.tga");
  }
  scratch_folder scratch;
};

const char *const straight_view =
    "\teye = 0 0 0;\n\tlookat = 0 1 0;\n\tfield_of_view = 60;\n\tfacets = 0;\n";

TEST_F(TracedPictures, SphereCoversItsAnalyticSilhouette) {
  const int w = 160, h = 120;
  rgb_picture p = run(straight_view, "\tdistant_light direction 0 -1 0;\n"
                                     "\tsphere at 0 5 0 radius 1 with color = 1 1 1; end;\n", w, h);
  ASSERT_EQ(p.width, w);
  // The pixel ray (u, s, v) meets the sphere where its angle from the
  // view axis is below asin(1 / 5).
  double diagonal = std::sqrt(double(w * w + h * h));
  double s = diagonal * 0.5 / std::tan(30 * M_PI / 180);
  double radius = s / std::sqrt(24.0);
  int covered = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      double d = std::hypot(x - w / 2, h / 2 - y);
      bool inside = !background_at(p, x, y);
      covered += inside;
      if (std::fabs(d - radius) <= 1.5) continue;
      EXPECT_EQ(inside, d < radius) << x << ", " << y;
    }
  }
  EXPECT_GT(covered, 0);
}

TEST_F(TracedPictures, CentrePixelUnderOneDistantLightAlongTheView) {
  rgb_picture p = run(straight_view, "\tdistant_light direction 0 -1 0;\n"
                                     "\tsphere at 0 5 0 radius 1 with color = 0.8 0.4 0.2; end;\n");
  const float c[3] = {0.8f, 0.4f, 0.2f};
  for (int channel = 0; channel < 3; channel++) {
    float v = c[channel] * (1.0f + 0.2f);  // the light and the default ambient
    int expected = int(255 * std::fmin(1.0f, v));
    EXPECT_NEAR(p.at(80, 60, channel), expected, 1) << channel;
  }
}

// The coverage masks differ only where a pixel has a pixel of the other
// state within 2 pixels in the ray-traced picture.
TEST_F(TracedPictures, TracedAndZBufferedCoverageAgreeAwayFromEdges) {
  const std::string body =
      "\tdistant_light direction 1 -2 3;\n"
      "\tsphere at -0.8 6 0 radius 1 with color = 0.9 0.2 0.1; end;\n"
      "\tcylinder from 1 6 -1 to 1 6 1 radius 0.5 with color = 0.2 0.5 0.9; end;\n";
  const std::string view = "\teye = 0 0 0;\n\tlookat = 0 1 0;\n\tfield_of_view = 60;\n";
  rgb_picture traced = run(view + "\tfacets = 0;\n", body);
  rgb_picture buffered = run(view + "\tfacets = 32;\n", body);
  ASSERT_EQ(traced.width, buffered.width);
  int covered = 0;
  for (int y = 0; y < traced.height; y++) {
    for (int x = 0; x < traced.width; x++) {
      bool a = !background_at(traced, x, y), b = !background_at(buffered, x, y);
      covered += a;
      if (a == b) continue;
      bool near_edge = false;
      for (int dy = -2; dy <= 2 && !near_edge; dy++)
        for (int dx = -2; dx <= 2 && !near_edge; dx++) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= traced.width || ny >= traced.height) continue;
          near_edge = background_at(traced, nx, ny) != !a;
        }
      EXPECT_TRUE(near_edge) << x << ", " << y;
    }
  }
  EXPECT_GT(covered, 500);
}

TEST_F(TracedPictures, StaticAnimFramesAreIdentical) {
  std::string program =
      "do film;\n"
      "object ball is sphere at 0 5 0 radius 1 with color = 0.9 0.6 0.1; end;\n"
      "  plane at 0 0 -1 with color = 0.3 0.8 0.3; end;\nend;\n"
      "picture scene with width = 64; height = 48; save_pictures = true; show_pictures = false;\n"
      "\trender_mode = shaded; facets = 0; eye = 0 0 0; lookat = 0 1 0;\nis\n"
      "\tdistant_light direction 1 -2 3;\n\tball;\nend;\n"
      "anim film is\n  integer i;\n  for i = 1 .. 3 do scene; end;\nend;\n";
  scratch.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({"p.kepl"}, options);
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> files = saved_files(scratch.path());
  ASSERT_EQ(files.size(), 3u) << r.output;
  std::string first = read_file(scratch.path() + "/" + files[0]);
  ASSERT_GT(first.size(), 18u);
  for (const std::string &f : files) EXPECT_EQ(read_file(scratch.path() + "/" + f), first) << f;
}

// A declaration of 40 spheres with a ground plane, behind the eye: every
// ray misses the declaration's box, and the plane still shows.
TEST_F(TracedPictures, GroundPlaneBesideAFortyMemberObjectStaysVisible) {
  std::string body =
      "\tdistant_light direction 0 0 1;\n"
      "\tcrowd;\n";
  std::string program =
      "do scene;\n"
      "object crowd is\n  integer i;\n"
      "  for i = 1 .. 40 do sphere at (i / 10) (-3) 0 radius 0.05 with color = 1 0 0; end; end;\n"
      "  plane at 0 0 -1 with color = 0.5 0.5 0.5; end;\nend;\n"
      "picture scene with width = 64; height = 48; save_pictures = true; show_pictures = false;\n"
      "\tbackground = 0.1 0.2 0.3; render_mode = shaded; facets = 0;\n"
      "\teye = 0 0 0; lookat = 0 1 -0.3;\nis\n" +
      body + "end;\n";
  rgb_picture p = run_program_text(program, "scen0000.tga");
  ASSERT_EQ(p.width, 64);
  int plane = 0;
  for (int x = 0; x < p.width; x++) {
    for (int y = p.height * 3 / 4; y < p.height; y++) {
      if (!background_at(p, x, y)) plane++;
      EXPECT_EQ(p.at(x, y, 0), p.at(x, y, 1)) << x << ", " << y;  // grey, no red sphere
    }
  }
  EXPECT_EQ(plane, p.width * (p.height - p.height * 3 / 4));
}

// The x of the centroid of the pixels whose channel is lit.
double channel_centroid(const rgb_picture &p, int channel) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      if (p.at(x, y, channel) > 10) {
        sum += x;
        n++;
      }
  return n ? sum / n : -1;
}

// A sphere nearer than the look-at point: its image for the left eye (in
// left_color, red) lies to the right of the right eye's (cyan).
void check_stereo(rgb_picture p) {
  double red = channel_centroid(p, 0), cyan = channel_centroid(p, 1);
  ASSERT_GE(red, 0);
  ASSERT_GE(cyan, 0);
  EXPECT_GT(red, cyan + 2);
}

const std::string stereo_settings =
    "\tbackground = 0 0 0;\n\teye = 0 0 0;\n\tlookat = 0 10 0;\n\tstereo = 6;\n"
    "\tleft_color = 1 0 0;\n\tright_color = 0 1 1;\n";
const std::string stereo_body =
    "\tdistant_light direction 0 -1 0;\n\tsphere at 0 4 0 radius 0.7 with color = 1 1 1; end;\n";

TEST_F(TracedPictures, StereoLeftImageLiesRightOfTheRightImageWhenTraced) {
  check_stereo(run(stereo_settings + "\tfacets = 0;\n", stereo_body));
}

TEST_F(TracedPictures, StereoLeftImageLiesRightOfTheRightImageThroughTheZBuffer) {
  check_stereo(run(stereo_settings + "\tfacets = 32;\n", stereo_body));
}

// Secondary rays from shaders.
const std::string ray_shaders =
    "shader mirror weight vector w = 1 1 1; return vector c = 0 0 0; is c = reflect w; end;\n"
    "shader glass return vector c = 0 0 0; is c = refract 1.5 (1 1 1); end;\n"
    "shader paint colour vector k = 1 1 1; return vector c = 0 0 0; is c = k; end;\n";

int packed_channel(double v) { return int(255 * std::fmin(1.0, std::fmax(0.0, v))); }

TEST_F(TracedPictures, AMirrorWithoutReflectionsGivesTheBackgroundTimesItsWeight) {
  const double weight[3] = {0.5, 0.25, 1};
  for (int max : {0, 2}) {
    rgb_picture p = run(std::string(straight_view) + "\treflections = true;\n\tmax_reflections = " +
                            std::to_string(max) + ";\n",
                        "\tdistant_light direction 0 -1 0;\n"
                        "\tmirror weight (0.5 0.25 1) sphere at 0 5 0 radius 1;\n",
                        160, 120, ray_shaders);
    // Reflected back past the eye, the ray meets nothing either way.
    for (int c = 0; c < 3; c++)
      EXPECT_NEAR(p.at(80, 60, c), packed_channel(weight[c] * (bg[c] + 0.5) / 255), 1)
          << max << " " << c;
  }
}

TEST_F(TracedPictures, AMirrorShowsTheObjectItFaces) {
  // A mirror plane ahead, tilted by 45 degrees, shows a painted sphere to
  // its side at the centre of the picture.
  rgb_picture p = run(std::string(straight_view) + "\treflections = true;\n",
                      "\tmirror weight (0.5 0.5 0.5)\n"
                      "\t  block at -3 2 -3 edges 6 6 0  0 0 6  0.01 -0.01 0;\n"
                      "\tpaint colour (0.8 0.4 0.2) sphere at 5 5 0 radius 1;\n",
                      160, 120, ray_shaders);
  const double k[3] = {0.8, 0.4, 0.2};
  for (int c = 0; c < 3; c++) EXPECT_NEAR(p.at(80, 60, c), packed_channel(0.5 * k[c]), 1) << c;
}

TEST_F(TracedPictures, AGlassSphereBendsTheViewWithoutAnEdgeRing) {
  // Behind the sphere, the left half of the wall is red and the right
  // half green; a ball lens turns the view beyond it round.
  const std::string wall =
      "\tpaint colour (1 0 0) block at -1000 20 -1000 edges 1000 0 0  0 1 0  0 0 2000;\n"
      "\tpaint colour (0 1 0) block at 0 20 -1000 edges 1000 0 0  0 1 0  0 0 2000;\n";
  rgb_picture p = run(std::string(straight_view) + "\trefractions = true;\n",
                      wall + "\tglass sphere at 0 5 0 radius 1;\n", 160, 120, ray_shaders);
  double diagonal = std::sqrt(160.0 * 160 + 120 * 120);
  double radius = diagonal * 0.5 / std::tan(30 * M_PI / 180) / std::sqrt(24.0);
  int inside = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      double d = std::hypot(x - 80, 60 - y);
      if (std::fabs(d - radius) <= 1.5 || std::abs(x - 80) <= 2) continue;
      // Every pixel shows the wall: red or green, never the background.
      bool red = p.at(x, y, 0) == 255 && p.at(x, y, 1) == 0;
      bool green = p.at(x, y, 0) == 0 && p.at(x, y, 1) == 255;
      ASSERT_TRUE(red || green) << x << ", " << y;
      bool left = x < 80;
      if (d < radius) {
        inside++;
        EXPECT_EQ(red, !left) << x << ", " << y;
      } else {
        EXPECT_EQ(red, left) << x << ", " << y;
      }
    }
  EXPECT_GT(inside, 200);
}

// Two mirrors face each other across the eye: every ray goes to and fro
// until the reflection depth runs out.
std::string facing_mirrors(int max_reflections) {
  return "do scene;\n" + ray_shaders +
         "picture scene with\n\twidth = 4;\n\theight = 3;\n\tsave_pictures = false;\n"
         "\tshow_pictures = false;\n\trender_mode = shaded;\n\tfacets = 0;\n"
         "\teye = 0 0 0;\n\tlookat = 0 1 0;\n\tfield_of_view = 1;\n"
         "\treflections = true;\n\tmin_ray_weight = 0;\n\tmax_reflections = " +
         std::to_string(max_reflections) +
         ";\nis\n"
         "\tmirror block at -1000 5 -1000 edges 2000 0 0  0 1 0  0 0 2000;\n"
         "\tmirror block at -1000 -6 -1000 edges 2000 0 0  0 1 0  0 0 2000;\n"
         "end;\n";
}

TEST_F(TracedPictures, FacingMirrorsStopAtTheShaderStackBound) {
  struct depth_case {
    int max_reflections;
    int status;
    const char *output;
  };
  const depth_case cases[] = {
      {300, 255, "Error - shader stack overflow\n"},
      {200, 0, ""},
  };
  for (const depth_case &c : cases) {
    scratch.write("p.kepl", facing_mirrors(c.max_reflections));
    tsl_run_options options;
    options.cwd = scratch.path();
    options.timeout_seconds = 120;
    tsl_result r = run_program({"p.kepl"}, options);
    EXPECT_EQ(r.status, c.status) << c.max_reflections << r.output;
    EXPECT_EQ(run_output(r), c.output) << c.max_reflections;
  }
}
}  // namespace

namespace {
// A wall facing the eye under a light from the lower right; a sphere
// between them shades the centre of the wall. The sphere's shader adds
// only ambient light, which a shadow ray does not carry.
TEST_F(TracedPictures, AShadowFallsWhereTheLightPredictsAndCarriesNoAmbient) {
  rgb_picture p = run(std::string(straight_view) + "\tshadows = true;\n",
                      "\tdistant_light direction 1 -1 0;\n"
                      "\tblock at -20 10 -20 edges 40 0 0  0 1 0  0 0 40 with color = 1 1 1; end;\n"
                      "\tglow sphere at 3 7 0 radius 1;\n",
                      160, 120,
                      "shader glow return vector c = 0 0 0; is c = ambient_color; end;\n");
  const double lit = 1 / std::sqrt(2.0) + 0.2;
  for (int c = 0; c < 3; c++) {
    EXPECT_NEAR(p.at(80, 60, c), packed_channel(0.2), 1) << c;  // the shadow's centre
    EXPECT_NEAR(p.at(40, 60, c), packed_channel(lit), 1) << c;  // beside it
  }
}
}  // namespace

namespace {
// A shadow ray that hits another instance shades it with that instance's
// frames; the shading it interrupted reads its own point afterwards, in
// the systems that depend on the frames (the wall's shader and parametric
// coordinates), within rounding. The wall shows grey where shadowed,
// white where lit, red where the parametric point moved and dark where
// the shader-space point moved.
TEST_F(TracedPictures, AShadowRayLeavesTheShadedPointsFramesAsTheyWere) {
  rgb_picture p = run(std::string(straight_view) + "\tshadows = true;\n",
                      "\tdistant_light direction 1 -1 0;\n"
                      "\tprobe block at -20 10 -20 edges 40 0 0  0 1 0  0 0 40;\n"
                      "\ttransform 3 7 0  1 0 0  0 1 0  0 0 1;\n"
                      "\tball;\n",
                      160, 120,
                      "shader probe return vector c = 0 0 0; is\n"
                      "\tvector before = location in parametric_coords;\n"
                      "\tvector shader_before = location in shader_coords;\n"
                      "\tvector lit = light_intensity 1;\n"
                      "\tvector after = location in parametric_coords;\n"
                      "\tvector shader_after = location in shader_coords;\n"
                      "\tc = 1 1 1;\n"
                      "\tif lit dot lit = 0 then c = 0.8 0.8 0.8; end;\n"
                      "\tif (after - before) dot (after - before) > 0.000001 then c = 1 0 0; end;\n"
                      "\tif (shader_after - shader_before) dot (shader_after - shader_before) > 0.000001 then\n"
                      "\t\tc = c * (0.5 0.5 0.5);\n\tend;\n"
                      "end;\n"
                      "shader glow return vector c = 0 0 0; is c = ambient_color; end;\n"
                      "object ball is glow sphere at 0 0 0 radius 1; end;\n");
  int shadowed = 0, moved = 0;
  for (int y = 0; y < p.height; y++) {
    for (int x = 0; x < p.width; x++) {
      int r = p.at(x, y, 0), g = p.at(x, y, 1);
      if (r == 204 && g == 204) shadowed++;
      if (r != g) moved++;
    }
  }
  EXPECT_GT(shadowed, 500);
  EXPECT_EQ(moved, 0);
}
}  // namespace

namespace {
// Index 1 goes straight on and only changes sides: the ray that enters
// the sphere meets its far side from inside, and the shader says so.
TEST_F(TracedPictures, RefractionByIndexOneCrossesIntoTheGlass) {
  rgb_picture p = run(std::string(straight_view) + "\trefractions = true;\n",
                      "\tclear sphere at 0 5 0 radius 1;\n", 160, 120,
                      "shader clear return vector c = 0 0 0; is\n"
                      "  if inside_glass then c = 1 0 0; else c = refract 1 (0.5 0.5 0.5); end;\n"
                      "end;\n");
  EXPECT_EQ(p.at(80, 60, 0), packed_channel(0.5));
  EXPECT_EQ(p.at(80, 60, 1), 0);
  EXPECT_EQ(p.at(80, 60, 2), 0);
}
}  // namespace

namespace {
// A point light at (0, 6, 0) before a wall at y = 10: the wall point
// (-4, 10, 0) is lit past a sphere beyond the light, on the line from it
// through the light, and shadowed by one between.
TEST_F(TracedPictures, APointLightIsShadowedOnlyByWhatLiesBeforeIt) {
  const std::string scene =
      "\tpoint_light brightness 10 with transform (0 6 0) (1 0 0) (0 1 0) (0 0 1); end;\n"
      "\tblock at -20 10 -20 edges 40 0 0  0 1 0  0 0 40 with color = 1 1 1; end;\n";
  const std::string settings = std::string(straight_view) + "\tshadows = true;\n";
  rgb_picture open = run(settings, scene);
  rgb_picture beyond = run(settings, scene + "\tsphere at 2 4 0 radius 0.5;\n");
  rgb_picture between = run(settings, scene + "\tsphere at -2 8 0 radius 0.5;\n");
  // The pixel that sees (-4, 10, 0).
  double s = std::sqrt(160.0 * 160 + 120 * 120) * 0.5 / std::tan(30 * M_PI / 180);
  int x = int(std::lround(80 - 0.4 * s));
  EXPECT_GT(open.at(x, 60, 0), packed_channel(0.2) + 10);
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(beyond.at(x, 60, c), open.at(x, 60, c)) << c;
    EXPECT_NEAR(between.at(x, 60, c), packed_channel(0.2), 1) << c;
  }
}
}  // namespace

namespace {
// Between two mirrors of weight 0.4 a ray goes on while the product of
// the weights along it, dotted with itself, exceeds min_ray_weight.
TEST_F(TracedPictures, TheLeastRayWeightEndsTheReflections) {
  struct weight_case {
    const char *min_ray_weight;
    double factor;  // of the white background at the centre
  };
  // 0.48 > 0.25 and 0.0768 < 0.25: one reflection; 0.0768 > 0.05 and
  // 0.0123 < 0.05: two.
  const weight_case cases[] = {{"0.25", 0.4 * 0.4}, {"0.05", 0.4 * 0.4 * 0.4}};
  for (const weight_case &c : cases) {
    rgb_picture p = run(std::string(straight_view) +
                            "\tbackground = 1 1 1;\n\treflections = true;\n"
                            "\tmax_reflections = 10;\n\tmin_ray_weight = " +
                            c.min_ray_weight + ";\n",
                        "\tmirror weight (0.4 0.4 0.4)\n"
                        "\t  block at -100 5 -100 edges 200 0 0  0 1 0  0 0 200;\n"
                        "\tmirror weight (0.4 0.4 0.4)\n"
                        "\t  block at -100 -6 -100 edges 200 0 0  0 1 0  0 0 200;\n",
                        16, 12, ray_shaders);
    for (int channel = 0; channel < 3; channel++)
      EXPECT_NEAR(p.at(8, 6, channel), packed_channel(c.factor), 1) << c.min_ray_weight;
  }
}
}  // namespace

namespace {
// Ray-traced boxes under shadows: faces that must not shadow themselves.
bool black_at(const rgb_picture &p, int x, int y) {
  return p.at(x, y, 0) == 0 && p.at(x, y, 1) == 0 && p.at(x, y, 2) == 0;
}

// Whether the pixel or one of its eight neighbours is background (black):
// the outline, where a pixel may show either side.
bool near_black(const rgb_picture &p, int x, int y) {
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++) {
      int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= p.width || ny >= p.height || black_at(p, nx, ny)) return true;
    }
  return false;
}

// The pixels inside the outline that are more than 3 levels darker than
// most (five or more) of their eight neighbours: a flat face shows none,
// and a crease between two faces gives each pixel at most three brighter
// neighbours.
int dark_specks(const rgb_picture &p) {
  int specks = 0;
  for (int y = 1; y + 1 < p.height; y++)
    for (int x = 1; x + 1 < p.width; x++) {
      if (near_black(p, x, y)) continue;
      int brighter = 0;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
          if ((dx || dy) && p.at(x + dx, y + dy, 1) > p.at(x, y, 1) + 3) brighter++;
      if (brighter >= 5) specks++;
    }
  return specks;
}

const char *const lit_block_scene =
    "is distant_light direction 3 -1 1.2; color = 0.7 0.7 0.7;\n";

std::string block_picture(const std::string &extra, const std::string &body) {
  return "do scene;\n"
         "picture scene with width = 160; height = 120; eye = 4 -7 4; lookat = 0 0 0.4;\n"
         "  field_of_view = 50; background = 0 0 0; render_mode = shaded; facets = 0;\n"
         "  shadows = true; save_pictures = true; show_pictures = false;" +
         extra + "\n" + lit_block_scene + body + "end;\n";
}

struct block_case {
  const char *name;
  const char *body;
};
const block_case block_cases[] = {
    {"block", "block at 0.6 -0.6 0 edges 0.8 0 0  0 0.8 0  0 0 0.5;\n"},
    {"parallelograms",
     "parallelogram at 0.6 -0.6 0 edges 0.8 0 0  0 0.8 0;\n"
     "parallelogram at 0.6 -0.6 0.5 edges 0.8 0 0  0 0.8 0;\n"
     "parallelogram at 0.6 -0.6 0 edges 0.8 0 0  0 0 0.5;\n"
     "parallelogram at 0.6 0.2 0 edges 0.8 0 0  0 0 0.5;\n"
     "parallelogram at 0.6 -0.6 0 edges 0 0.8 0  0 0 0.5;\n"
     "parallelogram at 1.4 -0.6 0 edges 0 0.8 0  0 0 0.5;\n"},
};

// Shadow rays leave the face they start on: the lit faces of a lone box
// stay flat, and the screen bins, which find the first hit another way,
// change nothing but the outline.
TEST_F(TracedPictures, LitBoxFacesDoNotShadowThemselves) {
  for (const block_case &c : block_cases) {
    rgb_picture binned = run_program_text(block_picture("", c.body), "scen0000.tga");
    // A minimum feature size turns the screen bins off.
    rgb_picture plain =
        run_program_text(block_picture(" min_feature_size = 0.001;", c.body), "scen0000.tga");
    ASSERT_EQ(binned.width, 160) << c.name;
    ASSERT_EQ(plain.width, 160) << c.name;
    EXPECT_EQ(dark_specks(binned), 0) << c.name;
    EXPECT_EQ(dark_specks(plain), 0) << c.name;
    int inside = 0, differing = 0;
    for (int y = 0; y < binned.height; y++)
      for (int x = 0; x < binned.width; x++) {
        if (near_black(binned, x, y) || near_black(plain, x, y)) continue;
        inside++;
        for (int channel = 0; channel < 3; channel++)
          if (std::abs(binned.at(x, y, channel) - plain.at(x, y, channel)) > 1) {
            differing++;
            break;
          }
      }
    EXPECT_GT(inside, 300) << c.name;
    EXPECT_EQ(differing, 0) << c.name;
  }
}
}  // namespace

namespace {
// A torus of tube radius 1 about the circle of radius 2, seen along its
// axis in an orthographic picture: every ray over the tube meets it, so
// the picture is the ring between radii 1 and 3 exactly.
TEST_F(TracedPictures, TorusSeenAlongItsAxisCoversItsRing) {
  const int w = 120, h = 120;
  rgb_picture p = run_program_text(
      "do pic;\n"
      "picture pic with width = 120; height = 120; projection = orthographic;\n"
      "  field_of_view = 12; eye = 0 -10 0; lookat = 0 0 0; background = 0 0 1;\n"
      "  render_mode = shaded; facets = 0; save_pictures = true; show_pictures = false; is\n"
      "  distant_light direction 0 -1 0.3; torus at 0 0 0 axis 0 1 0 radii 1 3; end;\n",
      "pic0000.tga");
  ASSERT_EQ(p.width, w);
  // Orthographic: the field of view is the world extent of the diagonal.
  double unit = 12 / std::sqrt(double(w * w + h * h));
  int covered = 0, holes = 0, extra = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      double d = std::hypot(x - w / 2, h / 2 - y) * unit;
      if (std::fabs(d - 1) <= 1.5 * unit || std::fabs(d - 3) <= 1.5 * unit) continue;
      bool background = p.at(x, y, 0) == 0 && p.at(x, y, 1) == 0 && p.at(x, y, 2) == 255;
      bool over_tube = d > 1 && d < 3;
      covered += over_tube;
      if (over_tube && background) holes++;
      if (!over_tube && !background) extra++;
    }
  }
  EXPECT_GT(covered, 4000);
  EXPECT_EQ(holes, 0);
  EXPECT_EQ(extra, 0);
}
}  // namespace

namespace {
// The ray tracer shades a curved shape with the normal of its exact
// surface and the z buffer with the normals of its tessellation: for a
// shape whose normals are its own, the two pictures agree inside its
// outline.
struct normal_case {
  const char *name;
  const char *declarations;
  const char *body;
};
const normal_case normal_cases[] = {
    {"hyperboloid2", "", "hyperboloid2 from 0 0 1 to 0 0 -1 radius 1 shape 0.5;\n"},
    {"hyperboloid1", "", "hyperboloid1 from 0 0 -1 to 0 0 1 radii 1 0.4;\n"},
    // Two metaballs along x: the blob's box is longer than it is high.
    {"blob", "vector c[1..2] = [-0.4 0 0  0.4 0 0];\nscalar r[1..2] = [0.8 0.8];\n",
     "blob c radii r;\n"},
};

std::string normal_picture(const normal_case &c, int facets) {
  return "do pic;\n"
         "picture pic with width = 120; height = 90; eye = 0 -8 3; lookat = 0 0 0;\n"
         "  field_of_view = 24; background = 0 0 0; render_mode = shaded;\n"
         "  shading = pixel_shading; facets = " +
         std::to_string(facets) +
         "; save_pictures = true; show_pictures = false; is\n" +
         std::string(c.declarations) +
         "  distant_light direction 1 -2 1.5; color = 0.6 0.6 0.6;\n" + c.body + "end;\n";
}

TEST_F(TracedPictures, TracedAndZBufferedCurvedShapesShadeAlike) {
  for (const normal_case &c : normal_cases) {
    rgb_picture traced = run_program_text(normal_picture(c, 0), "pic0000.tga");
    rgb_picture buffered = run_program_text(normal_picture(c, 24), "pic0000.tga");
    ASSERT_EQ(traced.width, 120) << c.name;
    ASSERT_EQ(buffered.width, 120) << c.name;
    int inside = 0, differing = 0;
    for (int y = 0; y < traced.height; y++)
      for (int x = 0; x < traced.width; x++) {
        if (near_black(traced, x, y) || near_black(buffered, x, y)) continue;
        inside++;
        if (std::abs(traced.at(x, y, 1) - buffered.at(x, y, 1)) > 3) differing++;
      }
    EXPECT_GT(inside, 400) << c.name;
    EXPECT_LE(differing, inside / 30) << c.name << ": of " << inside;
  }
}
}  // namespace

namespace {
// The wall and light of the shadow test above, with the sphere between
// them made of glass that lets every ray through at full weight: a shadow
// ray that meets it runs its shader, which sends the ray on to the light,
// so the wall's centre is lit. Without the shader the same sphere casts
// its shadow. A plain sphere at (-1.5, 8.5, 0) shadows the wall point
// (-3, 10, 0) in both pictures; (2.3, 10, 0) is lit in both.
TEST_F(TracedPictures, AShadowRayRunsTheShaderOfAGlassOccluder) {
  const std::string settings =
      std::string(straight_view) + "\tshadows = true;\n\trefractions = true;\n\tmax_refractions = 4;\n";
  const std::string wall =
      "\tdistant_light direction 1 -1 0;\n"
      "\tblock at -20 10 -20 edges 40 0 0  0 1 0  0 0 40 with color = 1 1 1; end;\n"
      "\tsphere at -1.5 8.5 0 radius 0.8;\n";
  const std::string units =
      "shader glass return vector c = 0 0 0; is c = refract 1 (1 1 1); end;\n";
  rgb_picture glass = run(settings, wall + "\tglass sphere at 3 7 0 radius 1;\n", 160, 120, units);
  rgb_picture opaque = run(settings, wall + "\tsphere at 3 7 0 radius 1;\n", 160, 120, units);
  const double lit = 1 / std::sqrt(2.0) + 0.2;
  // The pixel columns that see the wall at x = -3 and x = 2.3.
  double s = std::sqrt(160.0 * 160 + 120 * 120) * 0.5 / std::tan(30 * M_PI / 180);
  int behind_plain = int(std::lround(80 - 0.3 * s)), open = int(std::lround(80 + 0.23 * s));
  for (int c = 0; c < 3; c++) {
    EXPECT_NEAR(glass.at(80, 60, c), packed_channel(lit), 1) << c;   // through the glass
    EXPECT_NEAR(opaque.at(80, 60, c), packed_channel(0.2), 1) << c;  // the shadow's centre
    for (const rgb_picture *p : {&glass, &opaque}) {
      EXPECT_NEAR(p->at(behind_plain, 60, c), packed_channel(0.2), 1) << c;
      EXPECT_NEAR(p->at(open, 60, c), packed_channel(lit), 1) << c;
    }
  }
}
}  // namespace
