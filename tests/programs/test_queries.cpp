// Whole-program tests of the query built-ins: rays against objects,
// objects against objects, the points nearest to a point and to a plane,
// and their refusal while a picture renders.
#include "program_cases.h"
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// Each table row holds a fragment of KEPL script, and a run is judged by its printed text and exit
// status alone. program() sets the fragment behind shared objects and preset variables, check_run
// runs the result in its own kepl_folder and compares, and CASE_TABLE ties a table of rows to that
// check. The two tests written out by hand build their own program text, because they need a
// shader or a row of variable length, but they compare the same two results.
struct run_case {
  const char *name;
  std::string body;
  int status;
  std::string output;  // what follows "running..."
};

// The sizes decide the answers below. The centres of unit_ball and near_ball are 1.5 apart, less
// than their radii's sum of 2, so their surfaces cross; far_ball leaves a gap of 1. small_ball
// lies wholly within big_ball without touching its surface. placed_ball is stretched to reach from
// x = -2 to x = 2 about 0 0 4.
const std::string objects =
    "object unit_ball is\n  sphere at 0 0 0 radius 1;\nend;\n"
    "object near_ball is\n  sphere at 1.5 0 0 radius 1;\nend;\n"
    "object far_ball is\n  sphere at 3 0 0 radius 1;\nend;\n"
    "object small_ball is\n  sphere at 0 0 0 radius 0.5;\nend;\n"
    "object big_ball is\n  sphere at 0 0 0 radius 2;\nend;\n"
    "object placed_ball is\n  unit_ball with transform (0 0 4) (2 0 0) (0 1 0) (0 0 1); end;\nend;\n"
    "object nothing is\nend;\n";

// The default ray starts outside the unit sphere and heads for its centre. p and n start at 9 9 9,
// which no hit between these objects can give, so a query that leaves its references alone shows
// it in the output. The body must consist of complete statements, since the closing end follows it
// directly.
std::string program(const std::string &body) {
  return "do main;\n" + objects +
         "procedure main is\n  vector o = 0 -5 0;\n  vector d = 0 1 0;\n"
         "  vector p = 9 9 9;\n  vector n = 9 9 9;\n" +
         body + "end;\n";
}

void check_run(const run_case &c) {
  kepl_folder folder;
  tsl_result r = folder.run(program(c.body), "");
  EXPECT_EQ(run_output(r), c.output) << c.name;
  // Both checks are EXPECT, so a wrong text does not hide a wrong status.
  EXPECT_EQ(r.status, c.status) << c.name;
}

const run_case query_cases[] = {
    {"a ray along the axis hits a unit sphere",
     "  facets = 0;\n  writeln ray_hits_object o d unit_ball;\n  writeln o ' ' d;\n", 0,
     "true\n0.0000 -1.0000 0.0000 0.0000 -1.0000 0.0000\n"},
    {"a ray away from the sphere misses and leaves its references",
     "  facets = 0;\n  d = 0 -1 0;\n  writeln ray_hits_object o d unit_ball;\n"
     "  writeln o ' ' d;\n",
     0, "false\n0.0000 -5.0000 0.0000 0.0000 -1.0000 0.0000\n"},
    {"a ray meets a placed and stretched sphere where it was placed",
     "  facets = 0;\n  o = -5 0 4;\n  d = 1 0 0;\n  writeln ray_hits_object o d placed_ball;\n"
     "  writeln o ' ' d;\n",
     0, "true\n-2.0000 0.0000 4.0000 -1.0000 0.0000 0.0000\n"},
    {"a ray meets a moved sphere where it was moved",
     "  facets = 0;\n  o = 0 -5 4;\n  writeln ray_hits_object o d placed_ball;\n"
     "  writeln o ' ' d;\n",
     0, "true\n0.0000 -1.0000 4.0000 0.0000 -1.0000 0.0000\n"},
    {"unit spheres 1.5 apart hit between them",
     "  facets = 16;\n  writeln object_hits_object unit_ball near_ball p n;\n"
     "  writeln p ' ' n;\n",
     // On the plane halfway between them, with a unit normal.
     0, "true\n0.7500 0.3522 -0.5556 0.7518 -0.3530 0.5569\n"},
    {"unit spheres 3 apart do not hit and leave the references",
     "  facets = 16;\n  writeln object_hits_object unit_ball far_ball p n;\n"
     "  writeln p ' ' n;\n",
     0, "false\n9.0000 9.0000 9.0000 9.0000 9.0000 9.0000\n"},
    {"a sphere inside another does not hit",
     "  facets = 16;\n  writeln object_hits_object small_ball big_ball p n;\n", 0, "false\n"},
    {"the point of a sphere nearest to a point",
     "  facets = 16;\n  writeln closest_to_point (5 0 0) unit_ball;\n", 0,
     "1.0000 0.0000 -0.0000\n"},
    {"a plane normal chooses by its direction and not its length",
     "  facets = 16;\n  writeln closest_to_plane (0 0 -5) (0 0 1) unit_ball;\n"
     "  writeln closest_to_plane (0 0 -5) (0 0 10) unit_ball;\n",
     0, "0.0000 0.0000 -1.0000\n0.0000 0.0000 -1.0000\n"},
    {"an empty object gives zero",
     "  writeln closest_to_point (5 0 0) nothing;\n"
     "  writeln closest_to_plane (5 0 0) (0 0 1) nothing;\n",
     0, "0.0000 0.0000 0.0000\n0.0000 0.0000 0.0000\n"},
};
CASE_TABLE(Queries, QueryBuiltins, query_cases, check_run);

// A shader that asks a query, or renders a picture into an image, while
// its own picture renders.
struct shader_call_case {
  // The shader assigns this expression to its vector c, so an image has to be wrapped in
  // get_image.
  const char *call;
  const char *output;
};

TEST(Queries, AQueryOrAPictureFromAShaderStopsTheRun) {
  const shader_call_case cases[] = {
      {"closest_to_point (0 0 0) unit_ball",
       "Error - closest_to_point may not be called\n        while a picture renders.\n"},
      {"closest_to_plane (0 0 0) (0 0 1) unit_ball",
       "Error - closest_to_plane may not be called\n        while a picture renders.\n"},
      {"get_image (picture_to_image card) at 0 0",
       "Error - picture_to_image may not be called\n        while a picture renders.\n"},
  };
  for (const shader_call_case &c : cases) {
    // Both pictures share these settings, which end in "is" so that the items can follow directly.
    // The view runs along +y to the sphere at 0 5 0, so the probe shader is really called.
    const std::string settings =
        "\twidth = 16;\n\theight = 12;\n\tsave_pictures = false;\n"
        "\tshow_pictures = false;\n\trender_mode = shaded;\n\tfacets = 0;\n"
        "\teye = 0 0 0;\n\tlookat = 0 1 0;\nis\n";
    // Only scene is run; card is there for picture_to_image to name.
    const std::string text = "do scene;\n" + objects + "picture card with\n" + settings +
                             "\tsphere at 0 5 0 radius 2;\nend;\n"
                             "shader probe return vector c = 0 0 0; is c = " +
                             c.call + "; end;\npicture scene with\n" + settings +
                             "\tprobe sphere at 0 5 0 radius 2;\nend;\n";
    kepl_folder folder;
    tsl_result r = folder.run(text, "");
    EXPECT_EQ(run_output(r), c.output) << c.call;
    // Status 255 shows that the run stopped at the error.
    EXPECT_EQ(r.status, 255) << c.call;
  }
}
}  // namespace

namespace {
// A row of n spheres, placed and stretched inside another object: with 32
// members the row is drawn flattened into its user, with 33 as a group of
// its own. The queries answer the same either way.
std::string row_queries(int n) {
  std::string row = "row" + std::to_string(n);
  // Member i ends up centred at x = 6 * (i - 1), z = 4, reaching 2 either way in x. The ray at x =
  // 11 therefore meets the third, which spans 10 to 14, and probe at 6.5 crosses the second,
  // centred at 6.
  return "do main;\nobject " + row +
         " is\n  integer i;\n  scalar x;\n  for i = 1 .. " + std::to_string(n) +
         " do x = 3 * (i - 1); sphere at x 0 0 radius 1; end;\nend;\n"
         "object held is\n  " + row +
         " with transform (0 0 4) (2 0 0) (0 1 0) (0 0 1); end;\nend;\n"
         "object probe is\n  sphere at 6.5 0 4 radius 1;\nend;\n"
         "procedure main is\n  vector o = 11 -5 4;\n  vector d = 0 1 0;\n  vector p, n;\n"
         "  facets = 0;\n  writeln ray_hits_object o d held;\n  writeln o ' ' d;\n"
         "  facets = 16;\n  writeln closest_to_point (12 -5 4) held;\n"
         "  writeln object_hits_object held probe p n;\nend;\n";
}

// At x = 11 the ray meets y = -sqrt(1 - 1/4) = -0.8660, and the normal (-0.25 -0.8660 0) is
// divided by its length, 0.9014. The point nearest to 12 -5 4 is that same sphere's lowest in y,
// 12 -1 4.
TEST(Queries, ThirtyTwoAndThirtyThreeMembersAnswerAlike) {
  // The stretched sphere at x = 12 has the normal (x - 12) / 4, y there.
  const std::string expected =
      "true\n11.0000 -0.8660 4.0000 -0.2773 -0.9608 0.0000\n12.0000 -1.0000 4.0000\ntrue\n";
  for (int n : {32, 33}) {
    kepl_folder folder;
    tsl_result r = folder.run(row_queries(n), "");
    EXPECT_EQ(run_output(r), expected) << n;
    EXPECT_EQ(r.status, 0) << n;
  }
}
}  // namespace

namespace {
// The queries at facets 0 answer for the shapes as a picture's previews
// show them, while a ray still meets the exact shape.
std::string facets_zero(const std::string &body) { return "  facets = 0;\n" + body; }

// The hit between the spheres is only required to lie between their centres, at x = 0 and 1.5, so
// the case does not depend on how finely they are faceted. A p left at 9 would fail the upper
// bound.
const run_case facets_zero_cases[] = {
    {"the point of a sphere nearest to a point",
     facets_zero("  writeln closest_to_point (5 0 0) unit_ball;\n"), 0, "1.0000 0.0000 -0.0000\n"},
    {"unit spheres 1.5 apart hit between them",
     facets_zero("  writeln object_hits_object unit_ball near_ball p n;\n"
                 "  writeln ((p dot (1 0 0)) > 0) and ((p dot (1 0 0)) < 1.5);\n"),
     0, "true\ntrue\n"},
    {"unit spheres 3 apart do not hit",
     facets_zero("  writeln object_hits_object unit_ball far_ball p n;\n  writeln p;\n"), 0,
     "false\n9.0000 9.0000 9.0000\n"},
    {"a ray meets the exact sphere",
     facets_zero("  writeln ray_hits_object o d unit_ball;\n  writeln o;\n"), 0,
     "true\n0.0000 -1.0000 0.0000\n"},
};
CASE_TABLE(Queries, QueriesAtFacetsZero, facets_zero_cases, check_run);
}  // namespace
