// Whole-program tests of object, picture and anim units and picture
// flow, run headless with the pictures saved: console text, file names
// and the pixels of saved raw files.
#include "program_cases.h"
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// A scratch folder whose tslrc finds the repository's kepl_prims.
class Pictures : public ::testing::Test {
 protected:
  // The program runs with the scratch folder as its working directory, so the search path has to
  // be written there before a test calls run.
  void SetUp() override { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }
  // Overwrites p.kepl but leaves pictures from an earlier run in the folder, so a test that runs
  // twice must read a file first if the second run saves under the same name. The options go ahead
  // of the program's name on the command line.
  tsl_result run(const std::string &program, const std::vector<std::string> &options = {}) {
    scratch.write("p.kepl", program);
    std::vector<std::string> args = options;
    args.push_back("p.kepl");
    tsl_run_options run_options;
    run_options.cwd = scratch.path();
    return run_program(args, run_options);
  }
  // The pixel (x, y) of a saved raw file of the given width, rows from
  // the top.
  std::string pixel(const std::string &file, int width, int x, int y) {
    std::string bytes = scratch.read(file);
    // Raw files are three bytes a pixel with no header: in a picture 6 wide, pixel (2, 2) starts
    // at byte 3 * (2 * 6 + 2) = 42.
    std::size_t at = 3 * std::size_t(y * width + x);
    // A file too short to hold the pixel yields a text that equals no colour, so the comparison
    // fails with a readable message instead of indexing past the end.
    if (bytes.size() < at + 3) return "<none>";
    // Plain char may be signed, in which case a full channel would print as -1; the cast to
    // uint8_t makes it 255.
    return std::to_string(uint8_t(bytes[at])) + " " + std::to_string(uint8_t(bytes[at + 1])) +
           " " + std::to_string(uint8_t(bytes[at + 2]));
  }
  scratch_folder scratch;
};

// A picture of 6 x 5 pixels saved as raw, with the given settings.
std::string saved_picture(const std::string &name, const std::string &settings,
                          const std::string &body = "") {
  // The settings are followed directly by "is" and the body by "end;", so each must be empty or
  // end in a newline, or the keywords would run together.
  return "picture " + name +
         " with\n  show_pictures = false;\n  save_pictures = true;\n"
         "  file_format = raw_format;\n  width = 6;\n  height = 5;\n" +
         settings + "is\n" + body + "end;\n";
}

// Saved names here are the picture's first four letters and a four-digit frame number, so two
// calls of scene give scen0000 and scen0001.
TEST_F(Pictures, AnAnimNumbersItsPicturesFromTheStartingFrame) {
  std::string program = "do film;\n" + saved_picture("scene", "") + "anim film is scene; scene; end;\n";
  tsl_result r = run(program);
  EXPECT_EQ(run_output(r), "saving raw image: scen0000.raw\nsaving raw image: scen0001.raw\n");
  EXPECT_EQ(r.status, 0);
  // 6 * 5 pixels of three bytes make 90.
  EXPECT_EQ(scratch.read("scen0001.raw").size(), 90u);
  r = run(program, {"-starting_frame", "5"});
  EXPECT_EQ(run_output(r), "saving raw image: scen0005.raw\nsaving raw image: scen0006.raw\n");
}

TEST_F(Pictures, TargaIsTheDefaultFormat) {
  tsl_result r = run(
      "do pic;\npicture pic with show_pictures = false; save_pictures = true; is end;\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(run_output(r).find("pic0000.tga"), std::string::npos) << run_output(r);
}

// Channels are cut to whole numbers, not rounded: 0.5 * 255 = 127.5 is saved as 127 and 0.25 * 255
// = 63.75 as 63.
TEST_F(Pictures, TheBackgroundFillsThePicture) {
  tsl_result r = run("do pic;\n" + saved_picture("pic", "  background = 0.5 0.25 1;\n"));
  EXPECT_EQ(r.status, 0);
  for (int y : {0, 2, 4})
    for (int x : {0, 3, 5}) EXPECT_EQ(pixel("pic0000.raw", 6, x, y), "127 63 255");
}

TEST_F(Pictures, TheFrameDrawsAWhiteBorder) {
  tsl_result r = run("do pic;\n" + saved_picture("pic", "  frame = true;\n  background = 0 0 1;\n"));
  EXPECT_EQ(r.status, 0);
  // The four corners and a point each on the top and left edges. The first element names std::pair
  // so that the list's type can be deduced; the others can then be bare braces.
  for (auto [x, y] : {std::pair{0, 0}, {5, 0}, {0, 4}, {5, 4}, {3, 0}, {0, 2}})
    EXPECT_EQ(pixel("pic0000.raw", 6, x, y), "255 255 255") << x << " " << y;
  // (1, 1) and (4, 3) are the inner corners of a 6 x 5 picture, so a border thicker than one pixel
  // would fail here.
  for (auto [x, y] : {std::pair{1, 1}, {4, 3}, {2, 2}})
    EXPECT_EQ(pixel("pic0000.raw", 6, x, y), "0 0 255") << x << " " << y;
}

// The background is a pure green, so a tint or a second eye's image mixed into the middle pixel
// would show as a change in its channels.
TEST_F(Pictures, StereoWithABlackEyeColourDrawsOnePicture) {
  tsl_result r = run("do pic;\n" + saved_picture("pic",
                                                 "  stereo = 4;\n  right_color = 0 0 0;\n"
                                                 "  left_color = 1 1 1;\n  background = 0 1 0;\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pixel("pic0000.raw", 6, 2, 2), "0 255 0");
}

TEST_F(Pictures, ReRunsWriteTheSameBytes) {
  std::string program = "do pic;\n" + saved_picture("pic", "  frame = true;\n  logo = true;\n");
  run(program);
  // Must be read before the second run, which starts again at frame 0 and writes the same file
  // name.
  std::string first = scratch.read("pic0000.raw");
  run(program);
  EXPECT_EQ(scratch.read("pic0000.raw"), first);
  // Two empty reads would also compare equal; the size shows that a whole picture was compared.
  EXPECT_EQ(first.size(), 90u);
}

TEST_F(Pictures, TheLogoChangesOnlyItsBox) {
  // 100 x 100: the emblem covers picture coordinates -0.95..-0.75, the
  // pixels 3..13 across and 87..97 down.
  auto picture = [](const std::string &logo) {
    return "do pic;\npicture pic with\n  show_pictures = false;\n  save_pictures = true;\n"
           "  file_format = raw_format;\n  width = 100;\n  height = 100;\n"
           "  background = 0.5 0.5 0.5;\n  logo = " + logo + ";\nis\nend;\n";
  };
  ASSERT_EQ(run(picture("false")).status, 0);
  std::string plain = scratch.read("pic0000.raw");
  ASSERT_EQ(run(picture("true")).status, 0);
  std::string with_logo = scratch.read("pic0000.raw");
  // These stop the test on a wrong size because the loop's compare throws when its offset lies
  // beyond the end of a string.
  ASSERT_EQ(plain.size(), 30000u);
  ASSERT_EQ(with_logo.size(), plain.size());
  int changed = 0;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 100; x++) {
      std::size_t at = 3 * std::size_t(y * 100 + x);
      if (plain.compare(at, 3, with_logo, at, 3) == 0) continue;
      changed++;
      // A coordinate c lies at (c + 1) / 2 * 100 pixels across, so -0.95 and -0.75 fall at 2.5 and
      // 12.5. Rows count from the top, which puts the same span at 97.5 and 87.5 down.
      EXPECT_TRUE(x >= 3 && x <= 13 && y >= 87 && y <= 97) << x << " " << y;
    }
  // Without this a logo that drew nothing would pass; the box holds 11 * 11 = 121 pixels.
  EXPECT_GT(changed, 50);
}

TEST_F(Pictures, TheFirstPictureExampleBuildsItsSceneAndSavesIt) {
  scratch.write("p.kepl", read_file(source_dir() + "/examples/first_picture.kepl"));
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({"p.kepl"}, options);
  EXPECT_EQ(run_output(r), "the scene is built\nsaving  firs0000.tga\n");
  EXPECT_EQ(r.status, 0);
  // A Targa header is 18 bytes, followed here by 160 * 120 pixels of three bytes.
  EXPECT_EQ(scratch.read("firs0000.tga").size(), 18u + 160 * 120 * 3);
}

// One row of the tables below: a whole program with the exit status and the exact console text it
// must give.
struct object_case {
  const char *name;
  std::string program;
  int status;
  std::string output;
};

// Closes the picture's header, so body statements follow it directly. It has to stay above the
// tables, which use it while they are initialised in order of definition.
const std::string headless = " with show_pictures = false; is\n";

// The build messages count how often a body runs. With thing 1, thing 2, thing 1 the third use
// prints nothing, as a declaration for that argument exists already. The call nest 31 recurses
// through n = 31 down to 0, which is 32 objects inside one another.
const object_case object_cases[] = {
    {"a top-level object is built once across two picture calls",
     "do pic, pic;\nobject thing is writeln 'building thing'; end;\n"
     "picture pic" + headless + "  thing; thing;\nend;\n",
     0, "building thing\n"},
    {"an object declared in a picture is rebuilt per call",
     "do pic, pic;\npicture pic" + headless +
         "  object inner is writeln 'building inner'; end;\n  inner; inner;\nend;\n",
     0, "building inner\nbuilding inner\n"},
    {"different arguments build different declarations",
     "do pic;\nobject thing scalar s; is writeln 'building ' s; end;\n"
     "picture pic" + headless + "  thing 1; thing 2; thing 1;\nend;\n",
     0, "building 1.0000\nbuilding 2.0000\n"},
    {"deep nesting overflows the transformation stack",
     "do pic;\nobject nest integer n; is if n > 0 then nest (n - 1); end; end;\n"
     "picture pic" + headless + "  nest 31;\nend;\n",
     1, "Error - transformation stack overflow\n"},
    {"an object's transformation is its own inside and restored after",
     "do pic;\nobject thing is writeln origin; end;\n"
     "picture pic" + headless + "  origin = 1 2 3;\n  thing;\n  writeln origin;\nend;\n",
     0, "0.0000 0.0000 0.0000\n1.0000 2.0000 3.0000\n"},
};

// Each case gets a folder of its own, and the output is compared before the status so that a
// failing program's message is reported too.
void check_object_case(const object_case &c) {
  kepl_folder folder;
  tsl_result r = folder.run(c.program);
  EXPECT_EQ(run_output(r), c.output);
  EXPECT_EQ(r.status, c.status);
}
CASE_TABLE(Pictures, Objects, object_cases, check_object_case);

// Wraps statements in a plain procedure, so the transformations and attributes are exercised with
// no picture open.
std::string main_program(const std::string &body) {
  return "do main;\nprocedure main is\n" + body + "end;\n";
}

// In the transform case the three axes are scaled by 2, 1 and 4, and transform_vector divides 2 3
// 4 by them to give 1 3 1; the origin 5 5 5 plays no part for a vector. A zero axis or direction
// has no length to normalise by, so those cases expect the axes untouched.
const object_case transformation_cases[] = {
    {"rotate turns the x axis", main_program("  rotate 90 about 0 0 1;\n  writeln x_axis;\n"), 0,
     "0.0000 1.0000 0.0000\n"},
    {"rotate about a longer axis turns the same",
     main_program("  rotate 90 about 0 0 2;\n  writeln x_axis ' ' origin;\n"), 0,
     "0.0000 1.0000 0.0000 0.0000 0.0000 0.0000\n"},
    {"rotate about a zero axis changes nothing",
     main_program("  rotate 90 about 0 0 0;\n  writeln x_axis ' ' y_axis;\n"), 0,
     "1.0000 0.0000 0.0000 0.0000 1.0000 0.0000\n"},
    {"orient with a zero direction changes nothing",
     main_program("  orient 0 0 0 to 1 0 0;\n  writeln z_axis;\n"), 0,
     "0.0000 0.0000 1.0000\n"},
    {"transform then transform_vector undoes it",
     main_program("  transform 5 5 5 2 0 0 0 1 0 0 0 4;\n"
                  "  writeln origin;\n  writeln (transform_vector 2 3 4);\n"),
     0, "5.0000 5.0000 5.0000\n1.0000 3.0000 1.0000\n"},
    {"the shader transformation is kept apart",
     main_program("  transform_shader;\n  origin = 1 2 3;\n  transform_object;\n"
                  "  writeln origin;\n  transform_shader;\n  writeln origin;\n"),
     0, "0.0000 0.0000 0.0000\n1.0000 2.0000 3.0000\n"},
    {"a negative facets is refused", main_program("  facets = -1;\n"), 255,
     "Error - facets must be 0 or more\n"},
    {"colour reads back from the attributes",
     main_program("  color = 1 0 0;\n  render_mode = wireframe;\n"
                  "  writeln color ' ' (render_mode = wireframe);\n"),
     0, "1.0000 0.0000 0.0000 true\n"},
};
CASE_TABLE(Pictures, Transformations, transformation_cases, check_object_case);

// The object "thing" of the fixture: every shape and light statement.
std::string every_shape() {
  // The path is built from source_dir because the program itself runs in a scratch folder, away
  // from the fixtures.
  return "include '" + source_dir() + "/tests/fixtures/every_shape.kepl';\n";
}

// An object whose body is the declarations and the statement given.
std::string shape_program(const std::string &decls, const std::string &statement) {
  // The expected outputs leave out 'not reached', so a statement that fails to stop the program is
  // caught by the extra line.
  return "do pic;\nobject thing is\n" + decls + "  " + statement +
         "\n  writeln 'not reached';\nend;\npicture pic" + headless + "  thing;\nend;\n";
}

const std::string three_vertices = "  vector v[1..3] = [0 0 0  1 0 0  0 1 0];\n";
// One element fewer than three_vertices, so it serves as the short array for normals and for
// parametric coordinates alike.
const std::string two_vectors = "  vector two[1..2] = [0 0 1  0 0 1];\n";

// Where the parametric array of a shaded_polygon is the short one, v is passed as the normals as
// well, so that their count matches and the later check is the one reached. The volume has 2 * 2 *
// 2 = 8 densities against 1 * 2 * 2 = 4 positions.
const object_case shape_cases[] = {
    {"every shape and light builds in a shaded picture",
     "do pic, pic;\n" + every_shape() +
         "picture pic with show_pictures = false; render_mode = shaded; is\n"
         "  thing;\n  writeln 'built';\nend;\n",
     0, "built\nbuilt\n"},
    {"every shape and light builds in a ray-traced picture",
     "do pic;\n" + every_shape() +
         "picture pic with show_pictures = false; render_mode = shaded; facets = 0; is\n"
         "  thing;\n  writeln 'built';\nend;\n",
     0, "built\n"},
    {"a shaded polygon's short normals array stops",
     shape_program(three_vertices + two_vectors, "shaded_polygon v two;"), 255,
     "Error - the normals of a shaded_polygon are fewer than its vertices\n"},
    {"a shaded polygon's short parametric array stops",
     shape_program(three_vertices + two_vectors, "shaded_polygon v v parametric two;"), 255,
     "Error - the parametric coordinates of a shaded_polygon are fewer than its vertices\n"},
    {"a polygon's short parametric array stops",
     shape_program(three_vertices + two_vectors, "polygon v parametric two;"), 255,
     "Error - the parametric coordinates of a polygon are fewer than its vertices\n"},
    {"a mesh's short parametric array stops",
     shape_program(three_vertices + two_vectors + "  integer e[1..2] = [1 2];\n",
                   "mesh v e e parametric two;"),
     255, "Error - the parametric coordinates of a mesh are fewer than its vertices\n"},
    {"a volume's short positions array stops",
     shape_program("  scalar d[1..2][1..2][1..2];\n  vector p[1..1][1..2][1..2];\n",
                   "volume d positions p;"),
     255, "Error - the positions of a volume are fewer than its densities\n"},
};
CASE_TABLE(Pictures, Shapes, shape_cases, check_object_case);

// A picture of one object of the bad meshes' fixture. The meshes are
// built with the scene; their numbers are checked when the picture
// prepares to draw them.
std::string bad_mesh_picture(const std::string &object) {
  return "do pic;\ninclude '" + source_dir() + "/tests/fixtures/bad_meshes.kepl';\n" +
         "picture pic" + headless + "  " + object + ";\n  writeln 'built';\nend;\n";
}

// The 'built' line ahead of an error shows that it came after the picture's body had run; an error
// raised while building would leave that line out. The last case expects no message and status 0,
// as its edges are dropped rather than refused.
const object_case mesh_cases[] = {
    {"an edge to a missing vertex stops", bad_mesh_picture("edge_to_missing_vertex"), 1,
     "built\nError - mesh references non existant vertex.\n"},
    {"a face of a missing edge stops", bad_mesh_picture("face_of_missing_edge"), 1,
     "built\nError - mesh references non existant edge.\n"},
    {"edges from out-of-range vertices are left out", bad_mesh_picture("dropped_edges"), 0,
     "built\n"},
};
CASE_TABLE(Pictures, Meshes, mesh_cases, check_object_case);
}  // namespace
