// Whole-program tests of object calls: objects with external parameters
// (never reused from the instance cache, since two calls may pass the
// same variable holding different values) and the return list of an
// object statement, which sees and may move the placed instance before it
// is added.
#include "tsl_runner.h"
#include "unit/image_reader.h"

#include <gtest/gtest.h>
#include <string>

namespace {
const int bg[3] = {25, 51, 76};  // background 0.1 0.2 0.3, truncated

// Runs the program in a folder whose tslrc finds the repository's
// kepl_prims and reads back the picture saved as scen0000.tga.
struct object_run {
  tsl_result result;
  rgb_picture picture;
  bool saved = false;
};
object_run run_scene(const std::string &units, const std::string &body) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  scratch.write("p.kepl", "do scene;\n" + units +
                              "picture scene with\n\twidth = 160;\n\theight = 120;\n"
                              "\tsave_pictures = true;\n\tshow_pictures = false;\n"
                              "\tbackground = 0.1 0.2 0.3;\nis\n" +
                              body + "end;\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  object_run run;
  run.result = run_program({"p.kepl"}, options);
  run.saved = read_targa_picture(scratch.path() + "/scen0000.tga", &run.picture);
  return run;
}

// Pixels that are not background in columns x0 <= x < x1.
int covered_in_columns(const rgb_picture &p, int x0, int x1) {
  int n = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = x0; x < x1; x++)
      n += !(p.at(x, y, 0) == bg[0] && p.at(x, y, 1) == bg[1] && p.at(x, y, 2) == bg[2]);
  return n;
}

const std::string bead = "object bead external vector p; is sphere at p radius 0.5; end;\n";

TEST(ExternalParameterObjects, TwoCallsOfTheSameVariableDrawTwice) {
  object_run run = run_scene(bead, "\tvector a = 1 0 0;\n\tbead a;\n\tbead a;\n");
  EXPECT_EQ(run_output(run.result), "saving  scen0000.tga\n");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_TRUE(run.saved);
}

// The second call passes the same variable with another value: a reuse
// of the first call's declaration would draw both beads on the right.
TEST(ExternalParameterObjects, ASecondCallWithANewValueIsBuiltAnew) {
  object_run run = run_scene(bead, "\tvector a = 2 0 0;\n\tbead a;\n\ta = -2 0 0;\n\tbead a;\n");
  ASSERT_EQ(run.result.status, 0) << run.result.output;
  ASSERT_TRUE(run.saved) << run.result.output;
  EXPECT_GT(covered_in_columns(run.picture, 0, 70), 100);
  EXPECT_GT(covered_in_columns(run.picture, 90, 160), 100);
  // Symmetric about the middle: both beads have the same size.
  EXPECT_NEAR(covered_in_columns(run.picture, 0, 80), covered_in_columns(run.picture, 80, 160), 40);
}

const std::string ball_and_holder =
    "object ball is sphere radius 1; end;\n"
    "object holder is ball return origin = 5 0 0; end; end;\n";

TEST(ObjectReturnLists, ReturnListReadsTheFrameItsInnerCallMoved) {
  object_run run =
      run_scene(ball_and_holder, "\tvector o;\n\tholder return o = origin; end;\n\twriteln o;\n");
  EXPECT_EQ(run_output(run.result), "5.0000 0.0000 0.0000\nsaving  scen0000.tga\n");
  EXPECT_EQ(run.result.status, 0);
}

// A return list that moves the origin moves the instance: the ball is
// drawn right of the middle, not at the middle.
TEST(ObjectReturnLists, ReturnListMovesTheInstanceItPlaces) {
  const std::string ball = "object ball is sphere radius 0.5; end;\n";
  object_run moved = run_scene(ball, "\tball return origin = 2 0 0; end;\n");
  object_run plain = run_scene(ball, "\tball;\n");
  ASSERT_EQ(moved.result.status, 0) << moved.result.output;
  ASSERT_TRUE(moved.saved && plain.saved);
  EXPECT_EQ(covered_in_columns(moved.picture, 0, 80), 0);
  EXPECT_GT(covered_in_columns(moved.picture, 90, 160), 100);
  EXPECT_GT(covered_in_columns(plain.picture, 0, 80), 50);
  EXPECT_GT(covered_in_columns(plain.picture, 80, 160), 50);
}
// A shape statement's return list runs after its primitive is added: the
// sphere stays at the middle.
TEST(ObjectReturnLists, ShapeReturnListLeavesTheShapeInPlace) {
  object_run run = run_scene("", "\tsphere radius 0.5 return origin = 2 0 0; end;\n");
  ASSERT_EQ(run.result.status, 0) << run.result.output;
  ASSERT_TRUE(run.saved);
  EXPECT_GT(covered_in_columns(run.picture, 0, 80), 50);
  EXPECT_GT(covered_in_columns(run.picture, 80, 160), 50);
}
}  // namespace
