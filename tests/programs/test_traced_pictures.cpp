// Whole ray-traced pictures, saved headless and read back: coverage
// against the analytic silhouette and against the z buffer, the colour of
// a lit point, anim frames, planes outside a declaration's box, stereo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <string>
#include <vector>

#include "tsl_runner.h"
#include "unit/image_reader.h"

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
                  int h = 120) {
    return run_program_text(
        "do scene;\npicture scene with\n\twidth = " + std::to_string(w) + ";\n\theight = " +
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
}  // namespace
