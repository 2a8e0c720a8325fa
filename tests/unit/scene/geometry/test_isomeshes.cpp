#include "scene/geometry/bounds.h"
#include "scene/geometry/isomeshes.h"
#include "scene/geometry/isosurfaces.h"
#include "test_support.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

namespace {

using sampler = std::function<float(int, int, int)>;

// What a mesh holds, copied out: vertices and edges numbered from 1.
struct mesh_copy {
  std::vector<vec3> vertices{vec3{0, 0, 0}};
  std::vector<std::pair<int, int>> edges{{0, 0}};
  std::vector<std::vector<int>> faces;  // signed edge numbers

  explicit mesh_copy(const mesh *m) {
    for (const mesh_vertex &v : m->vertices) vertices.push_back(v.position);
    for (const mesh_edge &e : m->edges) edges.push_back({e.first_vertex, e.second_vertex});
    int next_edge = 0;
    for (const mesh_face &f : m->faces) {
      EXPECT_EQ(f.first_edge, next_edge);  // the faces' runs follow one another
      faces.emplace_back(m->face_edges.begin() + f.first_edge,
                         m->face_edges.begin() + f.first_edge + f.edge_count);
      next_edge = f.first_edge + f.edge_count;
    }
    EXPECT_EQ(size_t(next_edge), m->face_edges.size());
  }
  int start(int signed_edge) const {
    auto [a, b] = edges[size_t(std::abs(signed_edge))];
    return signed_edge > 0 ? a : b;
  }
  int end(int signed_edge) const { return start(-signed_edge); }
  // The face's vertices in order; each edge must start where the one
  // before it ends, around the loop.
  std::vector<int> loop(size_t f) const {
    std::vector<int> result;
    const std::vector<int> &face = faces[f];
    for (size_t i = 0; i < face.size(); i++) {
      EXPECT_EQ(end(face[i]), start(face[(i + 1) % face.size()])) << "face " << f;
      result.push_back(start(face[i]));
    }
    return result;
  }
  // The face's area normal: half the sum of the corners' cross products.
  vec3 area_normal(size_t f) const {
    std::vector<int> l = loop(f);
    double n[3] = {0, 0, 0};
    for (size_t i = 0; i < l.size(); i++) {
      vec3 a = vertices[size_t(l[i])], b = vertices[size_t(l[(i + 1) % l.size()])];
      n[0] += 0.5 * (double(a.y) * b.z - double(a.z) * b.y);
      n[1] += 0.5 * (double(a.z) * b.x - double(a.x) * b.z);
      n[2] += 0.5 * (double(a.x) * b.y - double(a.y) * b.x);
    }
    return vec3{float(n[0]), float(n[1]), float(n[2])};
  }
  int euler_characteristic() const {
    return int(vertices.size() - 1) - int(edges.size() - 1) + int(faces.size());
  }
};

class Isomeshes : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    reset_unit_extents();
    reset_volumes();
    reset_polygons();
    reset_isomeshes();
  }
  void TearDown() override {
    free_mesh(m);
    if (v) free_volume(v);
    reset_isomeshes();
  }
  // A volume of the given sizes whose samples come from f.
  volume *make_volume(int nx, int ny, int nz, double threshold, bool closed, const sampler &f) {
    v = new_volume(closed, 0, threshold);
    v->density = new_density_array(nx, ny, nz);
    for (int k = 0; k < nz; k++)
      for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) *density_sample_address(v->density, i, j, k) = f(i, j, k);
    return v;
  }
  mesh_copy isomesh() {
    free_mesh(m);
    m = make_isomesh(v);
    return mesh_copy(m);
  }
  volume *v = nullptr;
  mesh *m = nullptr;
};

// Every edge is used by exactly two faces, once each way.
void expect_closed_and_oriented(const mesh_copy &c) {
  std::vector<int> forward(c.edges.size()), backward(c.edges.size());
  for (size_t f = 0; f < c.faces.size(); f++) {
    c.loop(f);
    for (int e : c.faces[f]) (e > 0 ? forward : backward)[size_t(std::abs(e))]++;
  }
  for (size_t e = 1; e < c.edges.size(); e++) {
    EXPECT_EQ(forward[e], 1) << "edge " << e;
    EXPECT_EQ(backward[e], 1) << "edge " << e;
  }
}

TEST_F(Isomeshes, OneInsideCornerGivesOneTriangle) {
  make_volume(2, 2, 2, 0.25, false,
              [](int i, int j, int k) { return i + j + k == 0 ? 1.0f : 0.0f; });
  mesh_copy c = isomesh();
  // The crossings of the x, y and z edges from the corner, in that order,
  // three quarters of the way to the outside samples.
  ASSERT_EQ(c.vertices.size(), 4u);
  expect_near(c.vertices[1], {0.5f, -1, -1});
  expect_near(c.vertices[2], {-1, 0.5f, -1});
  expect_near(c.vertices[3], {-1, -1, 0.5f});
  ASSERT_EQ(c.faces.size(), 1u);
  EXPECT_EQ(c.faces[0].size(), 3u);
  EXPECT_EQ(c.edges.size(), 4u);
  // The face turns toward the inside corner.
  vec3 n = c.area_normal(0);
  EXPECT_LT(n.x, 0);
  EXPECT_LT(n.y, 0);
  EXPECT_LT(n.z, 0);
}

TEST_F(Isomeshes, CrossingsFollowThePointArray) {
  make_volume(2, 2, 2, 0.25, false,
              [](int i, int j, int k) { return i + j + k == 0 ? 1.0f : 0.0f; });
  v->points = new_point_array(2, 2, 2);
  for (int k = 0; k < 2; k++)
    for (int j = 0; j < 2; j++)
      for (int i = 0; i < 2; i++)
        *point_array_address(v->points, i, j, k) = {4.0f * i, 2.0f * j, 1.0f * k};
  mesh_copy c = isomesh();
  ASSERT_EQ(c.vertices.size(), 4u);
  expect_near(c.vertices[1], {3, 0, 0});
  expect_near(c.vertices[2], {0, 1.5f, 0});
  expect_near(c.vertices[3], {0, 0, 0.75f});
}

TEST_F(Isomeshes, SampleAtTheThresholdIsInside) {
  make_volume(2, 2, 2, 0.5, false,
              [](int i, int j, int k) { return i + j + k == 0 ? 0.5f : 0.0f; });
  mesh_copy c = isomesh();
  EXPECT_EQ(c.faces.size(), 1u);
  expect_near(c.vertices[1], {-1, -1, -1});  // the crossing sits on the inside sample
}

TEST_F(Isomeshes, ClosedCornerGetsThreeTriangularCaps) {
  make_volume(2, 2, 2, 0.25, true,
              [](int i, int j, int k) { return i + j + k == 0 ? 1.0f : 0.0f; });
  mesh_copy c = isomesh();
  ASSERT_EQ(c.faces.size(), 4u);
  // Each cap: the corner's own cap vertex and two crossings of its own, in
  // the planes z, y and x = -1 in that order.
  const int fixed_axis[3] = {2, 1, 0};
  for (size_t f = 1; f < 4; f++) {
    std::vector<int> l = c.loop(f);
    ASSERT_EQ(l.size(), 3u);
    int corners = 0;
    for (int p : l) {
      vec3 q = c.vertices[size_t(p)];
      const float coordinate[3] = {q.x, q.y, q.z};
      EXPECT_EQ(coordinate[fixed_axis[f - 1]], -1);
      EXPECT_GT(p, 3) << "cap vertices are the cap's own";
      corners += q.x == -1 && q.y == -1 && q.z == -1;
    }
    EXPECT_EQ(corners, 1);
  }
  EXPECT_EQ(c.vertices.size(), 1u + 3 + 3 * 3);
}

TEST_F(Isomeshes, ClosedAllInsideLatticeIsABoxOfCaps) {
  make_volume(3, 3, 3, 0.5, true, [](int, int, int) { return 1.0f; });
  mesh_copy c = isomesh();
  EXPECT_EQ(c.vertices.size(), 1u + 6 * 9);
  ASSERT_EQ(c.faces.size(), 6u * 4);
  // Four faces per plane, in the plane order z-, z+, y-, y+, x-, x+; the
  // two planes of an axis are walked alike, so they face the same way.
  const vec3 normals[6] = {{0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {0, -1, 0}, {1, 0, 0}, {1, 0, 0}};
  for (size_t f = 0; f < c.faces.size(); f++) {
    EXPECT_EQ(c.faces[f].size(), 4u);
    expect_near(c.area_normal(f), normals[f / 4]);
  }
}

TEST_F(Isomeshes, FlatClosedVolumeIsItsPlanarRegion) {
  // One inside sample in the middle of a 3 x 3 plane: a diamond of four
  // triangles through the crossings halfway to its neighbours.
  make_volume(3, 3, 1, 0.5, true, [](int i, int j, int) { return i == 1 && j == 1 ? 1.0f : 0.0f; });
  mesh_copy c = isomesh();
  ASSERT_EQ(c.faces.size(), 4u);
  double area = 0;
  for (size_t f = 0; f < c.faces.size(); f++) {
    EXPECT_EQ(c.faces[f].size(), 3u);
    area += c.area_normal(f).z;
  }
  EXPECT_NEAR(area, 0.5, 1e-6);
  for (size_t p = 1; p < c.vertices.size(); p++) EXPECT_EQ(c.vertices[p].z, 0);
}

TEST_F(Isomeshes, FlatLatticePicksItsSingleAxis) {
  make_volume(1, 2, 2, 0.5, true, [](int, int, int) { return 1.0f; });
  mesh_copy c = isomesh();
  ASSERT_EQ(c.faces.size(), 1u);
  expect_near(c.area_normal(0), {4, 0, 0});
  for (size_t p = 1; p < c.vertices.size(); p++) EXPECT_EQ(c.vertices[p].x, 0);
}

TEST_F(Isomeshes, OppositeCornersOfACapCellAreJoined) {
  make_volume(2, 2, 1, 0.5, true, [](int i, int j, int) { return i == j ? 1.0f : 0.0f; });
  mesh_copy c = isomesh();
  ASSERT_EQ(c.faces.size(), 1u);
  EXPECT_EQ(c.loop(0).size(), 6u);
  EXPECT_NEAR(c.area_normal(0).z, 4 - 2 * 0.5, 1e-6);  // the square less two corners
}

TEST_F(Isomeshes, FlatOpenVolumeHasVerticesOnly) {
  make_volume(3, 3, 1, 0.5, false,
              [](int i, int j, int) { return i == 1 && j == 1 ? 1.0f : 0.0f; });
  mesh_copy c = isomesh();
  EXPECT_EQ(c.vertices.size(), 1u + 4);
  EXPECT_EQ(c.edges.size(), 1u);
  EXPECT_TRUE(c.faces.empty());
}

TEST_F(Isomeshes, EmptyVolumeGivesAnEmptyMesh) {
  make_volume(0, 3, 3, 0.5, true, [](int, int, int) { return 1.0f; });
  mesh_copy c = isomesh();
  EXPECT_EQ(c.vertices.size(), 1u);
  EXPECT_TRUE(c.faces.empty());
}

// Random inside samples in a 7 x 7 x 7 lattice whose boundary is outside:
// the surface is closed and consistently oriented, every edge made once.
TEST_F(Isomeshes, RandomPolaritiesGiveAClosedOrientedSurface) {
  std::mt19937 rng(16);
  for (int trial = 0; trial < 40; trial++) {
    SCOPED_TRACE(trial);
    free_volume(v);
    make_volume(7, 7, 7, 0.5, false, [&rng](int i, int j, int k) {
      bool boundary = i == 0 || j == 0 || k == 0 || i == 6 || j == 6 || k == 6;
      return !boundary && (rng() & 1) ? 1.0f : 0.0f;
    });
    mesh_copy c = isomesh();
    expect_closed_and_oriented(c);
    if (HasFailure()) return;
  }
}

TEST_F(Isomeshes, MetaballGivesASphere) {
  make_volume(12, 12, 12, 0.3, false, [](int, int, int) { return 0.0f; });
  metaball *ball = new_metaball(0.05, -0.1, 0.1, 0.8, 1);
  metaballs_field(ball, v, unit_extent_box);
  mesh_copy c = isomesh();
  EXPECT_GT(c.faces.size(), 50u);
  expect_closed_and_oriented(c);
  EXPECT_EQ(c.euler_characteristic(), 2);
  // Every face turns toward the inside, the centre.
  for (size_t f = 0; f < c.faces.size(); f++) {
    vec3 n = c.area_normal(f);
    vec3 p = c.vertices[size_t(c.loop(f)[0])];
    EXPECT_LT(vec3_dot(n, vec3_subtract(p, ball->centre)), 0) << "face " << f;
  }
  free_metaballs(ball);
}

TEST_F(Isomeshes, TorusDensityGivesATorus) {
  const int n = 24;
  make_volume(n, n, n, 0, false, [](int i, int j, int k) {
    double x = -1 + 2.0 * i / (n - 1), y = -1 + 2.0 * j / (n - 1), z = -1 + 2.0 * k / (n - 1);
    double ring = std::sqrt(x * x + y * y) - 0.55;
    return float(0.25 - std::sqrt(ring * ring + z * z));
  });
  mesh_copy c = isomesh();
  expect_closed_and_oriented(c);
  EXPECT_EQ(c.euler_characteristic(), 0);
}

// Two runs of one volume give the same mesh: the edge nodes and the cube
// table are rebuilt or reused without leftovers.
TEST_F(Isomeshes, RepeatedRunsAgree) {
  std::mt19937 rng(7);
  std::vector<float> samples(125);
  for (float &s : samples) s = float(rng() % 100) / 100;
  make_volume(5, 5, 5, 0.5, true,
              [&samples](int i, int j, int k) { return samples[size_t(i + 5 * (j + 5 * k))]; });
  mesh_copy first = isomesh();
  mesh_copy second = isomesh();
  reset_isomeshes();
  mesh_copy third = isomesh();
  EXPECT_EQ(first.faces, second.faces);
  EXPECT_EQ(first.faces, third.faces);
  EXPECT_EQ(first.edges, third.edges);
}

}  // namespace
