// The tour programs of examples/ that the README links: each runs
// headless in a scratch folder, writes what its text says and saves its
// pictures there, showing what its comments describe.
#include "tsl_runner.h"
#include "unit/image_reader.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// Runs examples/<name>.kepl in a scratch folder whose tslrc finds the
// repository's kepl_prims, wherever the build folder lives.
class TourExamples : public ::testing::Test {
 protected:
  void SetUp() override { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }

  tsl_result run(const std::string &name) {
    tsl_run_options options;
    options.cwd = scratch.path();
    options.timeout_seconds = 60;
    return run_program({source_dir() + "/examples/" + name + ".kepl"}, options);
  }

  // A saved targa picture of the size given, read back top row first.
  rgb_picture saved(const std::string &file, int width, int height) {
    rgb_picture p;
    EXPECT_TRUE(read_targa_picture(scratch.path() + "/" + file, &p)) << file;
    EXPECT_EQ(p.width, width) << file;
    EXPECT_EQ(p.height, height) << file;
    if (p.width != width || p.height != height) p = blank(width, height);
    return p;
  }

  static rgb_picture blank(int width, int height) {
    rgb_picture p;
    p.width = width;
    p.height = height;
    p.rgb.assign(3 * std::size_t(width) * std::size_t(height), 0);
    return p;
  }

  scratch_folder scratch;
};

bool pixel_is(const rgb_picture &p, int x, int y, int r, int g, int b) {
  return p.at(x, y, 0) == r && p.at(x, y, 1) == g && p.at(x, y, 2) == b;
}

bool reddish(const rgb_picture &p, int x, int y) {
  return p.at(x, y, 0) > 150 && p.at(x, y, 1) < 100 && p.at(x, y, 2) < 100;
}

bool whitish(const rgb_picture &p, int x, int y) {
  return p.at(x, y, 0) > 150 && p.at(x, y, 1) > 150 && p.at(x, y, 2) > 150;
}

bool bluish(const rgb_picture &p, int x, int y) {
  return p.at(x, y, 2) > 150 && p.at(x, y, 0) < 100;
}

// How often a column, from y0 down to y1, changes between pixels of the
// colour and white ones (others left out).
int band_changes(const rgb_picture &p, int x, int y0, int y1,
                 bool (*colour)(const rgb_picture &, int, int)) {
  int changes = 0;
  char last = 0;
  for (int y = y0; y <= y1; y++) {
    char now = colour(p, x, y) ? 'c' : whitish(p, x, y) ? 'w' : 0;
    if (now && last && now != last) changes++;
    if (now) last = now;
  }
  return changes;
}

// The procedure writes its lines (sines of angles in degrees, the
// function's point); the picture shows the red ball at 90 degrees on top:
// the targa file's bottom row first puts the world's +y up.
TEST_F(TourExamples, TheProcedureWritesAndTheDialShowsTwelveOClockOnTop) {
  tsl_result r = run("tour_1_procedure");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(run_output(r),
            "Hello from KEPL\n"
            "sin 0 = 0.0000\n"
            "sin 30 = 0.5000\n"
            "sin 60 = 0.8660\n"
            "sin 90 = 1.0000\n"
            "the point at 90 degrees: 0.0000 1.0000 0.0000\n"
            "saving  dial0000.tga\n");
  rgb_picture p = saved("dial0000.tga", 160, 160);
  EXPECT_TRUE(pixel_is(p, 80, 80, 25, 25, 51));  // the background at the centre
  EXPECT_TRUE(reddish(p, 80, 33));                // 12 o'clock
  EXPECT_TRUE(whitish(p, 80, 130));               // 6 o'clock
  EXPECT_TRUE(whitish(p, 33, 80));                // 9 o'clock
  EXPECT_TRUE(whitish(p, 127, 80));               // 3 o'clock
}

// Three trees in the garden: brown trunks, green crowns of the colours
// the calls give, over a ground under the sky.
TEST_F(TourExamples, TheObjectPlantsTreesInTheGarden) {
  tsl_result r = run("tour_2_object");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(run_output(r), "saving  gard0000.tga\n");
  rgb_picture p = saved("gard0000.tga", 320, 240);
  EXPECT_TRUE(pixel_is(p, 0, 0, 153, 204, 255));  // the sky
  EXPECT_TRUE(pixel_is(p, 160, 140, 95, 57, 19));  // the big tree's trunk
  int green = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      green += p.at(x, y, 1) > p.at(x, y, 0) + 40 && p.at(x, y, 1) > p.at(x, y, 2) + 40;
  EXPECT_GT(green, 20000);  // the ground and the crowns
}

// The shader paints bands: a column down the ball crosses red and white
// bands in turn, and the cylinder shows blue and white ones.
TEST_F(TourExamples, TheShaderPaintsBands) {
  tsl_result r = run("tour_3_shader");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(run_output(r), "saving  stri0000.tga\n");
  rgb_picture p = saved("stri0000.tga", 320, 240);
  EXPECT_GE(band_changes(p, 120, 56, 130, reddish), 4);
  EXPECT_GE(band_changes(p, 226, 78, 130, bluish), 6);
}

// The anim saves four frames of the propeller, 30 degrees apart: at 30
// degrees a blade points at the viewer (below the hub), at 90 away from
// it (above).
TEST_F(TourExamples, TheAnimSavesFourFrames) {
  tsl_result r = run("tour_4_anim");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(run_output(r),
            "frame 0: angle 0.0000\nsaving  turn0000.tga\n"
            "frame 1: angle 30.0000\nsaving  turn0001.tga\n"
            "frame 2: angle 60.0000\nsaving  turn0002.tga\n"
            "frame 3: angle 90.0000\nsaving  turn0003.tga\n");
  rgb_picture frames[4];
  for (int i = 0; i < 4; i++) frames[i] = saved("turn000" + std::to_string(i) + ".tga", 160, 120);
  EXPECT_TRUE(bluish(frames[1], 80, 95));
  EXPECT_TRUE(pixel_is(frames[1], 80, 35, 25, 25, 51));
  EXPECT_TRUE(bluish(frames[3], 80, 35));
  EXPECT_TRUE(pixel_is(frames[3], 80, 95, 25, 25, 51));
  for (int i = 1; i < 4; i++) EXPECT_NE(frames[i].rgb, frames[i - 1].rgb) << i;
}

// The order the README gives for a picture call: the parameters'
// defaults, the with section, the call's arguments and with block; then
// the window (made on the first call only) and the camera; then the body.
TEST_F(TourExamples, APictureCallRunsWithThenArgumentsThenBody) {
  const std::string settings =
      "  show_pictures = false;\n  save_pictures = true;\n  file_format = raw_format;\n";
  scratch.write("order.kepl",
                "do film;\n"
                "picture shot size integer size = 8; with\n" + settings +
                "  width = size;\n  height = size;\n  writeln 'with: ' size;\n"
                "is\n  writeln 'body: ' size;\nend;\n"
                "anim film is\n  shot size 4;\n  shot size 4 with width = 2; height = 2; end;\nend;\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({"order.kepl"}, options);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(run_output(r),
            "with: 8\nbody: 4\nsaving raw image: shot0000.raw\n"
            "with: 8\nbody: 4\nsaving raw image: shot0001.raw\n");
  EXPECT_EQ(scratch.read("shot0000.raw").size(), 8u * 8 * 3);
  EXPECT_EQ(scratch.read("shot0001.raw").size(), 8u * 8 * 3);

  // An eye set in the body comes after the camera is placed: the same
  // picture as without it.
  auto ball = [&](const std::string &name, const std::string &body) {
    return "picture " + name + " with\n" + settings +
           "  width = 40;\n  height = 40;\n  render_mode = shaded;\n  facets = 8;\n"
           "  eye = 0 -4 0;\nis\n" + body + "  sphere;\nend;\n";
  };
  scratch.write("eye.kepl", "do near, moved;\n" + ball("near", "") +
                                ball("moved", "  eye = 0 -40 0;\n"));
  r = run_program({"eye.kepl"}, options);
  ASSERT_EQ(r.status, 0) << r.output;
  std::string near = scratch.read("near0000.raw");
  EXPECT_EQ(near.size(), 40u * 40 * 3);
  EXPECT_EQ(scratch.read("move0001.raw"), near);
}

// The README links every tour program.
TEST(TourExamplesReadme, LinksEachTourProgram) {
  std::string readme = read_file(source_dir() + "/README.md");
  for (const char *name : {"tour_1_procedure", "tour_2_object", "tour_3_shader", "tour_4_anim"})
    EXPECT_NE(readme.find(std::string("(examples/") + name + ".kepl)"), std::string::npos) << name;
}
}  // namespace
