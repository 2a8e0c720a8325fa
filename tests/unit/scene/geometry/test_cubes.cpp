/*
 * Tests the table that gives, for each inside/outside pattern of a cube's eight corners, the
 * polygons separating the two kinds. The fixture builds the table afresh for its tests,
 * polygons_of copies a case's linked lists into vectors of edge numbers, and the point3 helpers
 * place those edges in space so that orientation can be measured. Corners and edges are numbered
 * from 1 and index the cube tables directly, while the flags arrays count from 0, so a corner
 * number is lowered by one before it indexes flags.
 */
#include "scene/geometry/cubes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

class Cubes : public ::testing::Test {
 protected:
  // make_cube_cases keeps a table that is already built, so the reset must come first for a test
  // to get its own build.
  void SetUp() override {
    reset_cubes();
    make_cube_cases();
  }
  void TearDown() override { reset_cubes(); }
};

// The corner flags of a case.
void case_flags(int index, unsigned char flags[cube_corner_count]) {
  // Bit i of the index is the flag of corner i + 1: 77 = 64 + 8 + 4 + 1 marks corners 1, 3, 4 and
  // 7.
  for (int i = 0; i < cube_corner_count; i++) flags[i] = (index >> i) & 1;
}

// Keeps the order of the lists, so comparing results also compares which polygon and which edge
// come first. An empty case gives an empty vector.
std::vector<std::vector<int>> polygons_of(int index) {
  std::vector<std::vector<int>> result;
  for (voxel_polygon *p = cube_case_table[index]; p; p = p->next) {
    std::vector<int> edges;
    for (voxel_vertex *v = p->first; v; v = v->next) edges.push_back(v->edge);
    result.push_back(edges);
  }
  return result;
}

struct point3 {
  double x, y, z;
};

point3 corner_position(int c) {
  return {double(cube_corner_offsets[c][0]), double(cube_corner_offsets[c][1]),
          double(cube_corner_offsets[c][2])};
}

// The crossing is put halfway along the edge: a case depends on which edges are crossed, not on
// where.
point3 edge_midpoint(int e) {
  point3 a = corner_position(cube_edges[e].corners[0]);
  point3 b = corner_position(cube_edges[e].corners[1]);
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

point3 minus(point3 a, point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
point3 cross(point3 a, point3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(point3 a, point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The side of a polygon between two crossings runs across one cube face, so both edges must border
// that face.
bool share_a_face(int e1, int e2) {
  for (int a : cube_edges[e1].faces)
    for (int b : cube_edges[e2].faces)
      if (a == b) return true;
  return false;
}

// The sum of the cross products of consecutive edge vectors around the
// loop of edge midpoints (the right-hand rule of the face normals).
point3 loop_normal(const std::vector<int> &edges) {
  // The indices wrap, so the turns at the last two edges count too. A triangle adds the same
  // product three times; callers use the direction, not the length.
  size_t n = edges.size();
  point3 sum = {0, 0, 0};
  for (size_t i = 0; i < n; i++) {
    point3 p0 = edge_midpoint(edges[i]);
    point3 p1 = edge_midpoint(edges[(i + 1) % n]);
    point3 p2 = edge_midpoint(edges[(i + 2) % n]);
    point3 c = cross(minus(p1, p0), minus(p2, p1));
    sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
  }
  return sum;
}

TEST(CubeCaseIndex, CornerOneIsBitZero) {
  unsigned char flags[8] = {1, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(cube_case_index(flags), 129);
  for (int index : {0, 1, 2, 77, 128, 255}) {
    case_flags(index, flags);
    EXPECT_EQ(cube_case_index(flags), index);
  }
}

TEST(CubeTopology, EdgesLieOnTheirFacesAndJoinNeighbouringCorners) {
  for (int e = 1; e <= cube_edge_count; e++) {
    point3 a = corner_position(cube_edges[e].corners[0]);
    point3 b = corner_position(cube_edges[e].corners[1]);
    point3 d = minus(a, b);
    EXPECT_EQ(dot(d, d), 1.0) << "edge " << e;
    for (int f : cube_edges[e].faces) {
      int found = 0;
      for (int fe : cube_faces[f].edges) found += fe == e;
      EXPECT_EQ(found, 1) << "edge " << e << " face " << f;
    }
  }
}

TEST_F(Cubes, AllOutsideAndAllInsideAreEmpty) {
  EXPECT_EQ(cube_case_table[0], nullptr);
  EXPECT_EQ(cube_case_table[255], nullptr);
}

TEST_F(Cubes, CornerOneGivesOneTriangle) {
  EXPECT_EQ(polygons_of(1), (std::vector<std::vector<int>>{{1, 9, 4}}));
}

TEST_F(Cubes, OppositeCornersGiveTwoTrianglesHigherEdgesFirst) {
  std::vector<std::vector<int>> polygons = polygons_of(1 | 64);  // corners 1 and 7
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(polygons[1], (std::vector<int>{1, 9, 4}));
  // The start of this loop is left open, so the edges are sorted before comparing.
  std::vector<int> around_7 = polygons[0];
  std::sort(around_7.begin(), around_7.end());
  EXPECT_EQ(around_7, (std::vector<int>{6, 7, 11}));
}

TEST_F(Cubes, AmbiguousFaceJoinsItsInsideCorners) {
  // Corners 1 and 3 are diagonal on face 5: inside, they are joined into
  // one hexagon; outside, the inside corners 2 and 4 are joined instead
  // and 1 and 3 are cut off by a triangle each.
  EXPECT_EQ(polygons_of(1 | 4).size(), 1u);
  EXPECT_EQ(polygons_of(1 | 4)[0].size(), 6u);
  std::vector<std::vector<int>> complement = polygons_of(255 & ~(1 | 4));
  ASSERT_EQ(complement.size(), 2u);
  EXPECT_EQ(complement[0].size(), 3u);
  EXPECT_EQ(complement[1].size(), 3u);
}

TEST_F(Cubes, TableHoldsEachCasesPolygons) {
  unsigned char flags[8];
  for (int index = 0; index < cube_case_count; index++) {
    case_flags(index, flags);
    std::vector<std::vector<int>> direct;
    for (voxel_polygon *p = cube_case_polygons(flags); p; p = p->next) {
      std::vector<int> edges;
      for (voxel_vertex *v = p->first; v; v = v->next) edges.push_back(v->edge);
      direct.push_back(edges);
    }
    EXPECT_EQ(direct, polygons_of(index)) << "case " << index;
  }
}

// Every case: its crossed edges are used exactly once; every polygon has
// at least three edges, consecutive edges (the last and first included)
// share a cube face, and its normal points toward its inside corners.
TEST_F(Cubes, EveryCaseIsAConsistentSeparation) {
  unsigned char flags[8];
  for (int index = 0; index < cube_case_count; index++) {
    case_flags(index, flags);
    int uses[cube_edge_count + 1] = {};
    for (const std::vector<int> &polygon : polygons_of(index)) {
      ASSERT_GE(polygon.size(), 3u) << "case " << index;
      point3 normal = loop_normal(polygon);
      double toward_inside = 0;
      for (size_t i = 0; i < polygon.size(); i++) {
        int e = polygon[i];
        // Must stop the test before uses[e] is touched, since a number out of range would write
        // outside the array.
        ASSERT_TRUE(e >= 1 && e <= cube_edge_count);
        uses[e]++;
        EXPECT_TRUE(share_a_face(e, polygon[(i + 1) % polygon.size()]))
            << "case " << index << " edges " << e << ", " << polygon[(i + 1) % polygon.size()];
        const cube_edge &edge = cube_edges[e];
        // A crossed edge has one inside end, so if the first is outside the second is taken; an
        // uncrossed edge is caught by the count below.
        int inside = flags[edge.corners[0] - 1] ? edge.corners[0] : edge.corners[1];
        // Summed over the polygon, so its overall facing is judged and not that of each edge
        // alone.
        toward_inside += dot(normal, minus(corner_position(inside), edge_midpoint(e)));
      }
      EXPECT_GT(toward_inside, 0) << "case " << index;
    }
    for (int e = 1; e <= cube_edge_count; e++) {
      bool crossed = flags[cube_edges[e].corners[0] - 1] != flags[cube_edges[e].corners[1] - 1];
      EXPECT_EQ(uses[e], crossed ? 1 : 0) << "case " << index << " edge " << e;
    }
  }
}

TEST_F(Cubes, CornerOneNormalPointsTowardTheCorner) {
  point3 n = loop_normal(polygons_of(1)[0]);
  EXPECT_LT(n.x, 0);
  EXPECT_DOUBLE_EQ(n.x, n.y);
  EXPECT_DOUBLE_EQ(n.y, n.z);
}

TEST_F(Cubes, BuiltOncePerRun) {
  voxel_polygon *first = cube_case_table[1];
  make_cube_cases();
  // The same address shows that the second call built nothing. After the reset the case is
  // compared by content, as its new nodes may lie elsewhere.
  EXPECT_EQ(cube_case_table[1], first);
  reset_cubes();
  EXPECT_EQ(cube_case_table[1], nullptr);
  make_cube_cases();
  EXPECT_EQ(polygons_of(1), (std::vector<std::vector<int>>{{1, 9, 4}}));
}

}  // namespace
