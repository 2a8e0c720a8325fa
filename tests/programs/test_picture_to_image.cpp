// Whole-program tests of picture_to_image where the picture it runs
// meets another: called from a picture's body, and grabbing a picture
// whose window was first opened without a colour buffer.
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>

namespace {
tsl_result run_in(const scratch_folder &scratch, const std::string &program) {
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  scratch.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = scratch.path();
  return run_program({"p.kepl"}, options);
}

// A 6 x 2 picture of a lit sphere, saved raw; its declarations run the
// initial value given, a picture_to_image of a 4 x 2 picture or not.
std::string enclosing_program(const std::string &initial) {
  return "do user;\n"
         "picture src with show_pictures = false; width = 4; height = 2; is\n"
         "  sphere at 0 0 0 radius 1;\nend;\n"
         "picture user with show_pictures = false; save_pictures = true;\n"
         "  file_format = raw_format; width = 6; height = 2; render_mode = shaded; is\n"
         "  integer i = " + initial + ";\n"
         "  distant_light direction 0 -1 1;\n"
         "  sphere at 0 0 0 radius 1;\n"
         "  background = 0 0 1;\nend;\n";
}

TEST(PictureToImage, FromAPictureBodyTheEnclosingPictureKeepsItsWindowAndView) {
  scratch_folder alone, nested;
  tsl_result a = run_in(alone, enclosing_program("0"));
  tsl_result n = run_in(nested, enclosing_program("picture_to_image src"));
  ASSERT_EQ(a.status, 0) << a.output;
  ASSERT_EQ(n.status, 0) << n.output;
  std::string own = alone.read("user0000.raw");
  // The nested picture counts as a frame of its own before the user's.
  std::string saved = nested.read("user0001.raw");
  EXPECT_EQ(own.size(), 36u);
  EXPECT_EQ(saved.size(), 36u);
  EXPECT_EQ(saved, own);
  EXPECT_EQ(nested.read("src0000.raw").size(), 24u);
}

TEST(PictureToImage, APictureFirstShownWithoutABufferIsGrabbedInColour) {
  scratch_folder scratch;
  tsl_result r = run_in(scratch,
                        "do pic, check;\n"
                        "picture pic with width = 4; height = 4; background = 0.2 0.4 0.6; is end;\n"
                        "procedure check is integer b; b = picture_to_image pic;\n"
                        "  writeln (get_image b at 0.5 0.5); end;\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("running...\n0.2000 0.4000 0.6000\n"), std::string::npos) << r.output;
}
}  // namespace
