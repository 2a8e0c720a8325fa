// Whole programs that switch between ray-traced and faceted pictures: the
// ray tracer's structures are rebuilt and dropped as facets and the grid
// resolution change, and the ray-traced frames stay the same.
#include <gtest/gtest.h>

#include <string>

#include "program_cases.h"
#include "tsl_runner.h"

namespace {

class RayStructures : public ::testing::Test {
 protected:
  void SetUp() override { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }
  tsl_result run(const std::string &program) {
    scratch.write("p.kepl", program);
    tsl_run_options options;
    options.cwd = scratch.path();
    return run_program({"p.kepl"}, options);
  }
  scratch_folder scratch;
};

// Unswept and swept quadrics, a torus and enough members for the scene's
// object octree; shadows make the faceted pictures build ray structures.
const char *const members =
    "  sphere at 0 0 0.5 radius 1 with color = 0.9 0.2 0.1; end;\n"
    "  sphere at 2 0 0.5 radius 0.5 sweep 0 270 with color = 0.2 0.9 0.1; end;\n"
    "  sphere at -2 0 0.5 radius 0.5 with color = 0.2 0.2 0.9; end;\n"
    "  cylinder from 1.5 1 0 to 1.5 1 2 radius 0.3 with color = 0.9 0.9 0.2; end;\n"
    "  cylinder from -1.5 1 0 to -1.5 1 2 radius 0.3 sweep 0 180;\n"
    "  paraboloid from 0 2 0 to 0 2 1 radius 0.4;\n"
    "  cone from 1 -1 0 to 1 -1 1 radii 0.4 0;\n"
    "  torus at -1 -1 0.3 radii 0.1 0.4;\n"
    "  block at -3 -3 -1 edges 6 0 0  0 6 0  0 0 0.4;\n";

std::string picture(const std::string &name, const std::string &settings) {
  return "picture " + name +
         " with\n  show_pictures = false;\n  save_pictures = true;\n"
         "  file_format = raw_format;\n  width = 24;\n  height = 18;\n"
         "  render_mode = shaded;\n  eye = 4 -6 3;\n  lookat = 0 0 0;\n" +
         settings + "is\n" + members + "end;\n";
}

TEST_F(RayStructures, AlternatingFacetsKeepsTheRayTracedFramesTheSame) {
  std::string program = "do film;\n" + picture("exact", "  facets = 0;\n") +
                        picture("faceted", "  facets = 8;\n  shadows = true;\n") +
                        "anim film is exact; faceted; exact; faceted; exact; end;\n";
  tsl_result r = run(program);
  ASSERT_EQ(r.status, 0) << run_output(r);
  std::string first = scratch.read("exac0000.raw");
  EXPECT_EQ(first.size(), 24u * 18u * 3u);
  EXPECT_EQ(scratch.read("exac0002.raw"), first);
  EXPECT_EQ(scratch.read("exac0004.raw"), first);
  EXPECT_EQ(scratch.read("face0003.raw"), scratch.read("face0001.raw"));
}

TEST_F(RayStructures, FacetedPicturesAtChangingResolutionsRunClean) {
  std::string program = "do film;\n" + picture("fine", "  facets = 8;\n  shadows = true;\n") +
                        picture("coarse", "  facets = 2;\n  shadows = true;\n") +
                        "anim film is fine; coarse; fine; coarse; end;\n";
  tsl_result r = run(program);
  ASSERT_EQ(r.status, 0) << run_output(r);
  EXPECT_EQ(scratch.read("fine0002.raw"), scratch.read("fine0000.raw"));
  EXPECT_EQ(scratch.read("coar0003.raw"), scratch.read("coar0001.raw"));
}

}  // namespace
