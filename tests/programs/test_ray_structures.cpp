// Whole programs that switch between ray-traced and faceted pictures: the
// ray tracer's structures are rebuilt and dropped as facets and the grid
// resolution change, and the ray-traced frames stay the same.
#include "program_cases.h"
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>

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

// A volume inside a small declaration, which is flattened into its user:
// ray queries and ray-traced pictures see the volume's surface where the z
// buffer draws it, the first time the declaration is traced as later.

// Densities 0.1 x - 0.2 y + 0.3 z at the corners of the cube 1..2: the
// surface is the plane 0.1 x - 0.2 y + 0.3 z = 0.5.
const char *const volume_object =
    "object v is\n"
    "  scalar d[1..2][1..2][1..2];\n"
    "  vector p[1..2][1..2][1..2];\n"
    "  integer i, j, k;\n"
    "  for i = 1 .. 2 do for j = 1 .. 2 do for k = 1 .. 2 do\n"
    "    d[i][j][k] = 0.1 * k - 0.2 * j + 0.3 * i;\n"
    "    p[i][j][k] = k j i;\n"
    "  end; end; end;\n"
    "  volume d positions p threshold 0.5;\n"
    "end;\n";

// Pixels of a saved raw picture that are not black.
int covered_pixels(const std::string &data) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < data.size(); i += 3)
    count += data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 0;
  return count;
}

TEST_F(RayStructures, TheSameQueryTwiceHitsThePlaneOfTheDensities) {
  for (const char *facets : {"0", "1"}) {
    std::string program = std::string("do main;\n") + volume_object +
                          "procedure main is\n"
                          "  vector o = 1.9 1.1 -5, d = 0 0 1;\n"
                          "  facets = " + facets + ";\n"
                          "  writeln ray_hits_object o d v; writeln o ' ' d;\n"
                          "  o = 1.9 1.1 -5; d = 0 0 1;\n"
                          "  writeln ray_hits_object o d v; writeln o ' ' d;\n"
                          "end;\n";
    tsl_result r = run(program);
    ASSERT_EQ(r.status, 0) << run_output(r);
    // z = (0.5 - 0.19 + 0.22) / 0.3; the normal is -(0.1, -0.2, 0.3) normalised.
    const std::string hit = "true\n1.9000 1.1000 1.7667 -0.2673 0.5345 -0.8018\n";
    EXPECT_EQ(run_output(r), hit + hit) << "facets " << facets;
  }
}

TEST_F(RayStructures, TheFirstTracedPictureCoversWhatTheZBufferDraws) {
  auto picture = [](const std::string &name, const std::string &facets) {
    return "picture " + name +
           " with width = 64; height = 48; save_pictures = true; show_pictures = false;\n"
           "  file_format = raw_format; background = 0 0 0; render_mode = shaded;\n"
           "  facets = " + facets + "; eye = 1.5 1.5 -1; lookat = 1.5 1.5 1.5;\n"
           "is\n  distant_light direction 0 0 1;\n  v;\nend;\n";
  };
  std::string program = std::string("do film;\n") + volume_object + picture("traced", "0") +
                        picture("zbuf", "1") + "anim film is traced; zbuf; traced; end;\n";
  tsl_result r = run(program);
  ASSERT_EQ(r.status, 0) << run_output(r);
  int first = covered_pixels(scratch.read("trac0000.raw"));
  EXPECT_GT(first, 50);
  EXPECT_EQ(first, covered_pixels(scratch.read("trac0002.raw")));
  EXPECT_NEAR(first, covered_pixels(scratch.read("zbuf0001.raw")), 8);
}

}  // namespace
