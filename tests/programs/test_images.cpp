// Whole-program tests of the image built-ins: load_image through the
// search folders and the 8.3 name, get_image, free_image and file_format,
// with their errors.
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A 2 x 1 targa image: pixels (R, G, B) = (30, 20, 10) and (60, 50, 40).
std::string two_pixel_targa() {
  // The header is 18 bytes, zero but for the type, the width 2 at byte 12, the height 1 at byte 14
  // and the 24 bits a pixel at byte 16. The pixels store blue first: 0x0a 0x14 0x1e is 10, 20, 30,
  // which reads as (30, 20, 10).
  std::string h(18, '\0');
  h[2] = 2;
  h[12] = 2;
  h[14] = 1;
  h[16] = 24;
  return h + std::string("\x0a\x14\x1e\x28\x32\x3c", 6);
}

// A scratch folder whose tslrc searches the repository (for kepl_prims)
// and a folder "textures" that holds the image only as TEXTURE.TAR.
class Images : public ::testing::Test {
 protected:
  // Runs before each test. The image lies one folder below the one that tslrc names and under a
  // cut, upper-case name, so loading 'texture.targa' needs both the search of subfolders and the
  // short name.
  void SetUp() override {
    scratch.write("textures/deep/TEXTURE.TAR", two_pixel_targa());
    scratch.write("tslrc", "search_path = " + source_dir() + " " + scratch.path() + "/textures\n");
  }
  tsl_result run(const std::string &body) {
    scratch.write("p.kepl", "do main;\nprocedure main is\n" + body + "end;\n");
    tsl_run_options options;
    options.cwd = scratch.path();
    return run_program({"p.kepl"}, options);
  }
  scratch_folder scratch;
};

TEST_F(Images, TextureIsLoadedReadAndFreed) {
  // Colours are bytes over 255: 60 gives 0.2353. The place -0.25 3 wraps round to 0.75 0 and finds
  // the same pixel. Interpolating at 0.25 0.5 gives 37.5 / 255 = 0.1471, three quarters of 30 and
  // one quarter of 60. The last load gives 1 again because free_image released that number.
  tsl_result r = run(
      "  integer i = load_image 'texture.targa';\n"
      "  writeln i ' ' (get_image i at 0.75 0);\n"
      "  writeln (get_image i at -0.25 3);\n"
      "  writeln (get_image i at 0.25 0.5 interpolate true);\n"
      "  free_image i;\n"
      "  writeln (load_image 'texture.targa');\n");
  EXPECT_EQ(run_output(r),
            "1 0.2353 0.1961 0.1569\n"
            "0.2353 0.1961 0.1569\n"
            "0.1471 0.1078 0.0686\n"
            "1\n");
  EXPECT_EQ(r.status, 0);
}

// A picture rendered into an image: red on its left half and its upper
// quarter, the background elsewhere.
TEST_F(Images, APictureTurnedIntoAnImageReadsBackItsColours) {
  // Written directly, as run has room for the body of main alone. The green block starts at height
  // 1.5, so on the right half a point at 0.9 hits it while one at 0.25 sees the background; the
  // second coordinate therefore grows upwards.
  scratch.write(
      "p.kepl",
      "do main;\n"
      "shader paint colour vector k = 1 1 1; return vector c = 0 0 0; is c = k; end;\n"
      "picture card with\n"
      "  width = 40; height = 30; save_pictures = false; show_pictures = false;\n"
      "  background = 0.2 0.4 0.6; render_mode = shaded; facets = 0;\n"
      "  eye = 0 0 0; lookat = 0 1 0; field_of_view = 60;\nis\n"
      "  paint colour (1 0 0) block at -100 10 -100 edges 100 0 0  0 1 0  0 0 200;\n"
      "  paint colour (0 1 0) block at 0 10 1.5 edges 100 0 0  0 1 0  0 0 100;\n"
      "end;\n"
      "procedure main is\n"
      "  integer image = picture_to_image card;\n"
      "  writeln image;\n"
      "  writeln (get_image image at 0.25 0.5);\n"
      "  writeln (get_image image at 0.75 0.25);\n"
      "  writeln (get_image image at 0.75 0.9);\n"
      "end;\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({"p.kepl"}, options);
  EXPECT_EQ(run_output(r),
            "1\n1.0000 0.0000 0.0000\n0.2000 0.4000 0.6000\n0.0000 1.0000 0.0000\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Images, RawFormatGivesAnEmptyImageThatReadsBlack) {
  // The raw format prints its message but does not stop: the image still gets number 1 and the
  // status stays 0.
  tsl_result r = run(
      "  integer i;\n"
      "  file_format = raw_format;\n"
      "  i = load_image 'texture.targa';\n"
      "  writeln i ' ' (get_image i at 0.5 0.5);\n");
  EXPECT_EQ(run_output(r), "can't load raw image\n1 0.0000 0.0000 0.0000\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Images, BadIdsAndMissingFilesStop) {
  struct stop_case {
    const char *name;
    std::string body;
    std::string output;
    int status;
  };
  // A bad image number is a run-time error with status 255, while a file that is not found ends
  // the run with status 1.
  const stop_case cases[] = {
      {"get_image of an id never handed out", "  writeln (get_image 3 at 0 0);\n",
       "Error - there is no image number 3\n", 255},
      {"free_image twice",
       "  integer i = load_image 'texture.targa';\n  free_image i;\n  free_image i;\n",
       "Error - there is no image number 1\n", 255},
      {"get_image after free_image",
       "  integer i = load_image 'texture.targa';\n  free_image i;\n"
       "  writeln (get_image i at 0 0);\n",
       "Error - there is no image number 1\n", 255},
      {"a texture that is not found", "  integer i = load_image 'missing.targa';\n",
       "Unable to open file: missing.targa\n", 1},
  };
  for (const stop_case &c : cases) {
    tsl_result r = run(c.body);
    EXPECT_EQ(run_output(r), c.output) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_FALSE(r.timed_out) << c.name;
  }
}

// An empty texture file says so, with its name, on the console as well as
// on the standard error stream.
TEST_F(Images, EmptyTextureIsNamedWithItsReason) {
  scratch.write("empty.tga", "");
  tsl_result r = run("  integer i = load_image 'empty.tga';\n");
  const char *message = "read() failed\n        empty.tga: is empty\n";
  EXPECT_EQ(run_output(r), message);
  EXPECT_EQ(r.errors, message);
  EXPECT_EQ(r.status, 1);
}

// A picture that can not be saved gives the system's reason after the
// file's name.
TEST_F(Images, UnsavedPictureGivesTheReason) {
  const std::string program =
      "do pic;\n"
      "picture pic with show_pictures = false; save_pictures = true;\n"
      "  width = 8; height = 8; is sphere; end;\n";
  scratch.write("p.kepl", program);
  // A folder that takes the picture's file name makes opening it for writing fail, for root as
  // well.
  scratch.make_folder("pic0000.tga");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({"p.kepl"}, options);
  EXPECT_EQ(r.errors, "Could not open pic0000.tga\n        is a folder\n");
  EXPECT_EQ(r.status, 1);
  // Permission bits do not hold root back, so the second half could not fail as expected.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  std::string locked = scratch.make_folder("locked");
  scratch.write("locked/p.kepl", program);
  scratch.write("locked/tslrc", read_file(scratch.path() + "/tslrc"));
  // Comes after the program and tslrc are written, since from here on no file can be created in
  // the folder.
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  options.cwd = locked;
  r = run_program({"p.kepl"}, options);
  // Restored before the checks, as files in a folder without write permission could not be
  // removed.
  chmod(locked.c_str(), 0755);
  EXPECT_EQ(r.errors, "Could not open pic0000.tga\n        permission denied\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Images, MalformedTargaStopsWithItsName) {
  // Eighteen zero bytes are a whole header with bad contents; the five bytes further down end
  // before the header does, which gives a different message.
  scratch.write("bad.tga", std::string(18, '\0'));
  tsl_result r = run("  integer i = load_image 'bad.tga';\n");
  EXPECT_EQ(run_output(r), "Error - bad targa file: bad.tga\n");
  EXPECT_EQ(r.status, 1);
  scratch.write("short.tga", std::string(5, '\0'));
  r = run("  integer i = load_image 'short.tga';\n");
  const char *short_header = "read() failed\n        short.tga: is too short for a targa header\n";
  EXPECT_EQ(r.errors, short_header);
  EXPECT_EQ(run_output(r), short_header);
  EXPECT_EQ(r.status, 1);
}
}  // namespace
