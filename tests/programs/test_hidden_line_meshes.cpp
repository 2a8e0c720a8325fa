// Hidden-line pictures of one solid given as a mesh and as a block: the
// same lines, the outline included, whichever way the mesh's faces wind.
#include "saved_pictures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// A unit cube's faces as signed edge numbers, each face ended by a 0.
const char *const outward_faces =
    "-4 -3 -2 -1 0  5 6 7 8 0  1 10 -5 -9 0  2 11 -6 -10 0  3 12 -7 -11 0  4 9 -8 -12 0";
const char *const inward_faces =
    "1 2 3 4 0  -8 -7 -6 -5 0  9 5 -10 -1 0  10 6 -11 -2 0  11 7 -12 -3 0  12 8 -9 -4 0";

std::string cube_picture(const std::string &name, const std::string &settings,
                         const std::string &body) {
  return "picture " + name +
         " with\n\twidth = 160;\n\theight = 120;\n\tsave_pictures = true;\n"
         "\tshow_pictures = false;\n\tbackground = 0.1 0.2 0.3;\n\tfacets = 8;\n"
         "\trender_mode = hidden_line;\n\teye = 3 -4 2.5;\n\tlookat = 0.5 0.5 0.5;\n"
         "\tfield_of_view = 40;\n" +
         settings + "is\n" + body + "end;\n";
}

// The mesh picture and the block picture of the cube, in that order.
std::vector<rgb_picture> mesh_and_block(const char *faces, const std::string &settings) {
  scratch_folder scratch;
  return run_for_pictures(
      scratch,
      "do cube_mesh, cube_block;\nobject mesh_cube is\n"
      "\tvector v[1..8] = [0 0 0  1 0 0  1 1 0  0 1 0  0 0 1  1 0 1  1 1 1  0 1 1];\n"
      "\tinteger e[1..24] = [1 2  2 3  3 4  4 1  5 6  6 7  7 8  8 5  1 5  2 6  3 7  4 8];\n"
      "\tinteger f[1..30] = [" +
          std::string(faces) + "];\n\tmesh v e f;\nend;\n" +
          cube_picture("cube_mesh", settings, "\tmesh_cube with color = 1 1 0; end;\n") +
          cube_picture("cube_block", settings,
                       "\tblock at 0 0 0 edges 1 0 0  0 1 0  0 0 1 with color = 1 1 0; end;\n"),
      {"cube0000.tga", "cube0001.tga"});
}

int edge_pixels(const rgb_picture &p) {
  int n = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      n += p.at(x, y, 0) == 255 && p.at(x, y, 1) == 255 && p.at(x, y, 2) == 0;
  return n;
}

TEST(HiddenLineMeshes, AMeshCubeDrawsTheBlocksOutline) {
  for (const char *faces : {outward_faces, inward_faces}) {
    for (const char *shading : {"vertex_shading", "face_shading"}) {
      SCOPED_TRACE(std::string(faces == outward_faces ? "outward" : "inward") + " " + shading);
      std::vector<rgb_picture> p =
          mesh_and_block(faces, std::string("\tedge_mode = outline;\n\tshading = ") + shading +
                                    ";\n");
      ASSERT_EQ(p[0].width, 160);
      ASSERT_EQ(p[1].width, 160);
      // The outline of six edges and the three edges between the faces.
      EXPECT_GT(edge_pixels(p[1]), 300);
      EXPECT_EQ(p[0].rgb, p[1].rgb);
    }
  }
}

TEST(HiddenLineMeshes, AMeshCubeDrawsItsSilhouette) {
  // In silhouette mode the block leaves out a few pixels of its inner
  // edges that each of its faces draws through its own edge records; the
  // silhouette itself is the same.
  for (const char *faces : {outward_faces, inward_faces}) {
    SCOPED_TRACE(faces == outward_faces ? "outward" : "inward");
    std::vector<rgb_picture> p = mesh_and_block(faces, "\tedge_mode = silhouette;\n");
    ASSERT_EQ(p[0].width, 160);
    EXPECT_GT(edge_pixels(p[1]), 300);
    EXPECT_NEAR(edge_pixels(p[0]), edge_pixels(p[1]), 10);
  }
}

}  // namespace
