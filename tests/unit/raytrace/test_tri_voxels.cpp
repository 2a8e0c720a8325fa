#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/geometry/xform_b_rep.h"
#include "octree_support.h"
#include "test_support.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

namespace {

// A height field of n x n cells over -0.99..0.99, two triangular faces a
// cell, as a surface of its own with its triangles.
struct height_field {
  surface *s = nullptr;
  ray_mesh_data data{};
};

float height(float x, float y) { return 0.5f * std::sin(3 * x) * std::cos(2 * y); }

// A surface of the given triangles (corner indices into points), one
// face each, with its triangles; a point's parametric coordinates are its
// params entry, or its x and y without one.
void build_triangle_faces(height_field &h, const std::vector<vec3> &points,
                          const std::vector<std::array<int, 3>> &corners,
                          const std::vector<vec3> &params = {}) {
  h.s = begin_surface(dissimilar, closure::open, flat);
  std::vector<vertex *> vertices;
  for (size_t i = 0; i < points.size(); i++) {
    vec3 p = points[i], q = i < params.size() ? params[i] : vec3{p.x, p.y, 1};
    add_point_geometry(p.x, p.y, p.z);
    add_vertex_geometry(0, 0, 1, q.x, q.y, q.z, 1, 0, 0, 0, 1, 0);
    vertices.push_back(add_vertex(add_point()));
  }
  for (const std::array<int, 3> &c : corners) {
    vertex *a = vertices[size_t(c[0])], *b = vertices[size_t(c[1])], *d = vertices[size_t(c[2])];
    edge *e1 = add_edge(a, b, real_edge, nullptr);
    edge *e2 = add_edge(b, d, real_edge, nullptr);
    edge *e3 = add_edge(d, a, real_edge, nullptr);
    begin_face();
    add_face_geometry(0, 0, 1);
    add_directed_edge(e1, 1);
    add_directed_edge(e2, 1);
    add_directed_edge(e3, 1);
  }
  bind_point_geometries(h.s, h.s->geometry);
  bind_vertex_geometries(h.s, h.s->geometry);
  bind_face_geometries(h.s, h.s->geometry);
  h.s->geometry->face_normals_valid = 0;
  compute_face_normals(h.s);
  h.data.surface = h.s;
  h.data.triangles = triangulate_surface(h.s);
}

// n strips across y, each two triangles as long as the cube along x and
// 1.8 / n wide, on a gentle slope in z.
void build_slivers(height_field &h, int n) {
  std::vector<vec3> points;
  std::vector<std::array<int, 3>> corners;
  for (int j = 0; j <= n; j++) {
    float y = -0.9f + 1.8f * float(j) / float(n), z = 0.3f * y;
    points.push_back({-0.9f, y, z});
    points.push_back({0.9f, y, z + 0.05f});
  }
  for (int j = 0; j < n; j++) {
    int a = 2 * j;
    corners.push_back({a, a + 1, a + 3});
    corners.push_back({a, a + 3, a + 2});
  }
  build_triangle_faces(h, points, corners);
}

// n triangles round one vertex just off the centre, out to 0.9.
void build_fan(height_field &h, int n) {
  std::vector<vec3> points{{0.01f, 0.02f, 0.03f}};
  std::vector<std::array<int, 3>> corners;
  for (int k = 0; k < n; k++) {
    double angle = 2 * 3.14159265358979 * k / n;
    points.push_back({float(0.9 * std::cos(angle)), float(0.9 * std::sin(angle)),
                      float(0.2 * std::sin(3 * angle))});
  }
  for (int k = 0; k < n; k++) corners.push_back({0, 1 + k, 1 + (k + 1) % n});
  build_triangle_faces(h, points, corners);
}

struct octree_shape {
  int leaves = 0, deepest = 0, most_items = 0;
};

octree_shape shape_of(voxel *root) {
  octree_shape shape;
  for_each_leaf(root, [&](voxel *leaf) {
    shape.leaves++;
    shape.deepest = std::max(shape.deepest, int(leaf->level));
    shape.most_items = std::max(shape.most_items, leaf->item_count);
  });
  return shape;
}

void build_height_field(height_field &h, int n) {
  std::vector<vec3> points, params;
  for (int i = 0; i <= n; i++) {
    for (int j = 0; j <= n; j++) {
      float x = -0.99f + 1.98f * float(i) / float(n), y = -0.99f + 1.98f * float(j) / float(n);
      points.push_back({x, y, height(x, y)});
      params.push_back(vec3_make(double(i) / n, double(j) / n, 1));
    }
  }
  auto at = [&](int i, int j) { return i * (n + 1) + j; };
  std::vector<std::array<int, 3>> corners;
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      corners.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      corners.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  build_triangle_faces(h, points, corners, params);
}

// A mesh of the tests of deep octrees: its builder and size.
struct mesh_case {
  const char *what;
  void (*build)(height_field &, int);
  int n;
};

// The case's mesh and its triangle octree, from a run start.
void build_case_octree(height_field &h, const mesh_case &c) {
  reset_octree_modules();
  c.build(h, c.n);
  build_triangle_octree(&h.data);
}

class TriVoxels : public ::testing::Test {
 protected:
  void SetUp() override { reset_octree_modules(); }
};

triangle *one_triangle(vec3 a, vec3 b, vec3 c) {
  surface *s = begin_surface(dissimilar, closure::open, flat);
  add_point_geometry(a.x, a.y, a.z);
  add_vertex_geometry(0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0);
  vertex *va = add_vertex(add_point());
  add_point_geometry(b.x, b.y, b.z);
  add_vertex_geometry(0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0);
  vertex *vb = add_vertex(add_point());
  add_point_geometry(c.x, c.y, c.z);
  add_vertex_geometry(0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 1, 0);
  vertex *vc = add_vertex(add_point());
  bind_point_geometries(s, s->geometry);
  bind_vertex_geometries(s, s->geometry);
  return new_triangle(va, vb, vc, nullptr);
}

TEST_F(TriVoxels, TriangleMeetsBoxTable) {
  extent_box cell{0, 1, 0, 1, 0, 1};
  struct meet_case {
    const char *what;
    vec3 a, b, c;
    bool meets;
  };
  const meet_case cases[] = {
      {"a vertex inside", {0.5f, 0.5f, 0.5f}, {3, 3, 3}, {4, 3, 3}, true},
      {"a vertex on a face", {1, 0.5f, 0.5f}, {3, 3, 3}, {4, 3, 3}, true},
      {"all beyond the top", {-5, -5, 1.1f}, {5, -5, 1.2f}, {0, 5, 1.3f}, false},
      {"all beyond the left", {-0.1f, -5, -5}, {-0.2f, 5, -5}, {-0.3f, 0, 5}, false},
      {"an edge crossing", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 3, 3}, true},
      {"a cell edge piercing it", {-5, -5, 0.5f}, {5, -5, 0.5f}, {0, 10, 0.5f}, true},
      {"beside the box, no overlap", {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, false},
      {"past a corner diagonally", {2.1f, 0.5f, 0.5f}, {0.5f, 2.1f, 0.5f}, {2.1f, 2.1f, 3},
       false},
  };
  for (const meet_case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(triangle_meets_box(one_triangle(c.a, c.b, c.c), cell), c.meets);
  }
}

TEST_F(TriVoxels, HitOnEdgeCountsAndPlaneRayMisses) {
  triangle *t = one_triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  interpolation p{}, u{}, v{};
  // Through the middle of the hypotenuse, an edge.
  EXPECT_NEAR(ray_triangle_hit(t, ray{{0.5f, 0.5f, 2}, {0, 0, -1}}, p, u, v), 2, 1e-6);
  // Through a vertex.
  EXPECT_NEAR(ray_triangle_hit(t, ray{{0, 0, 2}, {0, 0, -1}}, p, u, v), 2, 1e-6);
  // In the plane.
  EXPECT_EQ(ray_triangle_hit(t, ray{{-1, 0.2f, 0}, {1, 0, 0}}, p, u, v), infinity);
  // Too close to the origin.
  EXPECT_EQ(ray_triangle_hit(t, ray{{0.2f, 0.2f, 1e-7f}, {0, 0, -1}}, p, u, v), infinity);
  // Outside.
  EXPECT_EQ(ray_triangle_hit(t, ray{{0.8f, 0.8f, 2}, {0, 0, -1}}, p, u, v), infinity);
}

// A place off the triangle by rounding of the carried origin's size
// counts; one off by more does not, near an origin or far from it.
TEST(TriangleEdges, PlacesOffByRoundingCount) {
  struct {
    float x, y;
    vec3 origin;
    bool inside;
  } cases[] = {
      {0.3f, 0.3f, {0, 0, 1}, true},
      {0, 0.5f, {0, 0, 1}, true},
      {0.5f, 0.5f, {0, 0, 1}, true},
      {-1e-7f, 0.5f, {0, 0, 1}, true},
      {0.5f, -1e-7f, {0, 0, 1}, true},
      {0.5f, 0.5f + 1e-7f, {0, 0, 1}, true},
      {-1e-5f, 0.5f, {0, 0, 1}, false},
      {0.5f, 0.5f + 1e-5f, {0, 0, 1}, false},
      // From a hundred sizes away rounding is a hundred times larger.
      {-5e-5f, 0.5f, {100, 0, 5}, true},
      {0.5f, 0.5f + 5e-5f, {0, -100, 5}, true},
      {-1e-3f, 0.5f, {100, 0, 5}, false},
      {0.6f, 0.5f, {100, 0, 5}, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(in_edge_triangle(c.x, c.y, c.origin), c.inside) << c.x << ", " << c.y;
}

TEST_F(TriVoxels, CornerRecordsInterpolateTheHitPoint) {
  triangle *t = one_triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  interpolation p{}, u{}, v{};
  // The parametric coordinates equal x and y of the vertex positions.
  for (vec3 at : {vec3{0.25f, 0.25f, 0}, vec3{0, 0, 0}, vec3{1, 0, 0}, vec3{0, 1, 0},
                  vec3{0.1f, 0.7f, 0}}) {
    SCOPED_TRACE(at.x * 10 + at.y);
    ASSERT_NE(ray_triangle_hit(t, ray{{at.x, at.y, 1}, {0, 0, -1}}, p, u, v), infinity);
    vec3 q = bilinear_interpolate(p);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    expect_near(q, vec3{at.x, at.y, 1}, 1e-5);
  }
}

TEST_F(TriVoxels, NonFiniteAndZeroRaysMiss) {
  height_field h;
  build_height_field(h, 10);
  build_triangle_octree(&h.data);
  float nan = std::numeric_limits<float>::quiet_NaN();
  const ray rays[] = {
      {{0, 0, 2}, {nan, nan, nan}}, {{nan, 0, 0}, {0, 0, 1}},
      {{0, 0, 0.9f}, {0, 0, 0}},    {{0, 0, 2}, {0, 0, infinity * 10}},
  };
  for (ray r : rays) {
    surface_hit hit{};
    EXPECT_EQ(walk_triangle_voxels(&h.data, r, hit), infinity);
  }
}

// The walk against a test of every triangle, over a 100 x 100 height field.
TEST_F(TriVoxels, WalkAgreesWithLinearScan) {
  height_field h;
  build_height_field(h, 100);
  build_triangle_octree(&h.data);
  ASSERT_TRUE(h.data.triangle_octree->subdivided);
  random_rays rays(23);
  int hits = 0;
  for (int k = 0; k < 10000; k++) {
    ray r = rays.next();
    float linear = infinity;
    const triangle *nearest = nullptr;
    interpolation p{}, u{}, v{}, nearest_params{};
    for (const triangle *t = h.data.triangles; t; t = t->next) {
      float d = ray_triangle_hit(t, r, p, u, v);
      if (d < linear) {
        linear = d;
        nearest = t;
        nearest_params = p;
      }
    }
    surface_hit hit{};
    float walked = walk_triangle_voxels(&h.data, r, hit);
    ASSERT_EQ(walked, linear) << "ray " << k;
    if (linear != infinity) {
      hits++;
      EXPECT_EQ(hit.face, nearest->face);
      EXPECT_EQ(hit.triangle, nearest);
      // The place in the triangle gives the records of the linear scan.
      interpolation wp{}, wu{}, wv{};
      triangle_corner_records(hit.triangle, hit.u, hit.v, nullptr, wp, wu, wv);
      expect_near(bilinear_interpolate(wp), bilinear_interpolate(nearest_params), 0);
    }
  }
  EXPECT_GT(hits, 1000);
}

// The records with the vertex normals (a smooth mesh's) and without them
// (a flat one's) agree on the others, and a repeated ray, whose walk finds
// the tests of the walk before it in its thread's table, gives the same
// hit and place.
TEST_F(TriVoxels, SmoothRecordsAgreeWithFlatOnesAndRepeatedRaysWithTheFirst) {
  height_field h;
  build_height_field(h, 30);
  build_triangle_octree(&h.data);
  random_rays rays(5);
  for (int k = 0; k < 2000; k++) {
    ray r = rays.next();
    surface_hit first{}, again{};
    float t = walk_triangle_voxels(&h.data, r, first);
    ASSERT_EQ(walk_triangle_voxels(&h.data, r, again), t);
    if (t == infinity) continue;
    EXPECT_EQ(again.triangle, first.triangle);
    EXPECT_EQ(again.u, first.u);
    EXPECT_EQ(again.v, first.v);
    interpolation p{}, u{}, v{}, n{}, p2{}, u2{}, v2{};
    triangle_corner_records(first.triangle, first.u, first.v, nullptr, p, u, v);
    triangle_corner_records(first.triangle, first.u, first.v, &n, p2, u2, v2);
    expect_near(bilinear_interpolate(p), bilinear_interpolate(p2), 0);
    expect_near(bilinear_interpolate(u), bilinear_interpolate(u2), 0);
    expect_near(bilinear_interpolate(v), bilinear_interpolate(v2), 0);
  }
}

// Walks on several threads at once, each with its own table of tests
// (made as a worker starts), find what the main thread's find, to the
// bit, whatever order each takes the rays in.
TEST_F(TriVoxels, WalksOnThreadsAgreeWithTheMainThreads) {
  height_field h;
  build_height_field(h, 120);
  build_triangle_octree(&h.data);
  random_rays rays(41);
  std::vector<ray> all;
  for (int k = 0; k < 4000; k++) all.push_back(rays.next());
  std::vector<surface_hit> expected(all.size());
  std::vector<float> distances(all.size());
  for (size_t k = 0; k < all.size(); k++)
    distances[k] = walk_triangle_voxels(&h.data, all[k], expected[k]);
  constexpr int thread_count = 4;
  std::vector<int> mismatches(thread_count, 0);
  std::vector<std::thread> threads;
  for (int w = 0; w < thread_count; w++) {
    threads.emplace_back([&, w] {
      use_thread_triangle_tests();
      // Each thread starts at its own place and strides through all, three
      // times over.
      for (size_t n = 0; n < 3 * all.size(); n++) {
        const size_t k = (n * size_t(2 * w + 1) + size_t(w) * 997) % all.size();
        surface_hit hit{};
        const float t = walk_triangle_voxels(&h.data, all[k], hit);
        const bool same = std::memcmp(&t, &distances[k], sizeof t) == 0 &&
                          (t == infinity || (hit.triangle == expected[k].triangle &&
                                             hit.u == expected[k].u && hit.v == expected[k].v));
        if (!same) mismatches[size_t(w)]++;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  for (int w = 0; w < thread_count; w++) EXPECT_EQ(mismatches[size_t(w)], 0) << "thread " << w;
}

TEST_F(TriVoxels, StartFaceIsSkipped) {
  height_field h;
  build_height_field(h, 10);
  build_triangle_octree(&h.data);
  surface_hit hit{};
  ray down{{0.03f, 0.02f, 2}, {0, 0, -1}};
  float first = walk_triangle_voxels(&h.data, down, hit);
  ASSERT_NE(first, infinity);
  ray again{{0.03f, 0.02f, 1.5f}, {0, 0, -1}};
  EXPECT_EQ(walk_triangle_voxels(&h.data, again, hit,
                                 surface_origin{hit.face, nullptr}),
            infinity);
}

TEST_F(TriVoxels, FreedOctreeGoesBackToThePools) {
  height_field h;
  build_height_field(h, 20);
  build_triangle_octree(&h.data);
  free_triangle_octree(&h.data);
  EXPECT_EQ(h.data.triangle_octree, nullptr);
  EXPECT_EQ(h.data.triangle_nodes, nullptr);
  build_triangle_octree(&h.data);
  EXPECT_NE(h.data.triangle_octree, nullptr);
}

// Meshes of many small or thin triangles are split below level 5 until
// their leaves hold a few each, not the hundreds of a level-5 cell; and
// below level 5 only the axes along which the triangles are short are
// halved: strips as long as the cube are cut across, never along.
TEST_F(TriVoxels, DenseMeshesSplitUntilTheirLeavesHoldFewTriangles) {
  struct {
    mesh_case mesh;
    bool long_along_x;
  } cases[] = {{{"dense field", build_height_field, 200}, false},
               {{"slivers", build_slivers, 400}, true}};
  const float level5_width = 2.0f / float(1 << (voxel_max_level - 1));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mesh.what);
    height_field h;
    build_case_octree(h, c.mesh);
    octree_shape shape = shape_of(h.data.triangle_octree);
    EXPECT_GT(shape.deepest, voxel_max_level);
    EXPECT_LE(shape.deepest, triangle_voxel_max_level);
    EXPECT_LE(shape.most_items, 40);
    if (!c.long_along_x) continue;
    for_each_leaf(h.data.triangle_octree, [&](voxel *leaf) {
      EXPECT_GE(leaf->leaf.box.right - leaf->leaf.box.left, level5_width) << int(leaf->level);
    });
  }
}

// A mesh that level-5 cells already serve keeps the octree it had: no
// leaf below level 5, and none at a shallower level holding more than
// the crowd.
TEST_F(TriVoxels, SparseFieldKeepsItsLevel5Octree) {
  height_field h;
  build_height_field(h, 10);
  build_triangle_octree(&h.data);
  for_each_leaf(h.data.triangle_octree, [&](voxel *leaf) {
    EXPECT_LE(int(leaf->level), voxel_max_level);
    if (leaf->level < voxel_max_level) {
      EXPECT_LE(leaf->item_count, triangle_crowd);
    }
  });
}

// Triangles round one vertex, which every split would leave together in
// one cell, do not drive the cells down to the deepest level.
TEST_F(TriVoxels, TrianglesRoundOneVertexDoNotSplitToTheDeepestLevel) {
  height_field fan;
  build_fan(fan, 400);
  build_triangle_octree(&fan.data);
  octree_shape shape = shape_of(fan.data.triangle_octree);
  EXPECT_LT(shape.deepest, triangle_voxel_max_level);
  EXPECT_LT(shape.leaves, 20000);
}

// The walk of deep octrees against a test of every triangle, with rays
// from every side and rays that graze the meshes.
TEST_F(TriVoxels, DeepWalksAgreeWithLinearScans) {
  struct {
    mesh_case mesh;
    bool deep;  // surely split below level 5
  } cases[] = {{{"dense field", build_height_field, 100}, true},
               {{"slivers", build_slivers, 300}, true},
               {{"fan", build_fan, 300}, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mesh.what);
    height_field h;
    build_case_octree(h, c.mesh);
    if (c.deep) {
      EXPECT_GT(shape_of(h.data.triangle_octree).deepest, voxel_max_level);
    }
    random_rays rays(31);
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    int hits = 0;
    for (int k = 0; k < 3000; k++) {
      ray r = rays.next();
      // Every third ray runs almost level, across the meshes' slopes.
      if (k % 3 == 0) {
        r.origin = vec3{unit(engine), -1.5f, 0.3f * unit(engine)};
        r.direction = vec3{0.2f * unit(engine), 1, 0.05f * unit(engine)};
      }
      float linear = infinity;
      for (const triangle *t = h.data.triangles; t; t = t->next) {
        float a, y;
        linear = std::min(linear, triangle_distance(t, r, a, y));
      }
      surface_hit hit{};
      float walked = walk_triangle_voxels(&h.data, r, hit);
      ASSERT_EQ(walked, linear) << "ray " << k;
      if (linear == infinity) continue;
      hits++;
      float a, y;
      EXPECT_EQ(triangle_distance(hit.triangle, r, a, y), walked);
    }
    EXPECT_GT(hits, 300);
  }
}

// The test of a triangle finds what carrying the whole ray into its frame
// and testing it there finds, to the bit: distance and place alike.
TEST_F(TriVoxels, TriangleTestMatchesTheCarriedRayToTheBit) {
  std::mt19937 engine(3);
  std::uniform_real_distribution<float> place(-1, 1);
  random_rays rays(17);
  auto bits = [](float f) {
    unsigned u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  int hits = 0;
  for (int k = 0; k < 200; k++) {
    triangle *t = one_triangle({place(engine), place(engine), place(engine)},
                               {place(engine), place(engine), place(engine)},
                               {place(engine), place(engine), place(engine)});
    for (int j = 0; j < 200; j++) {
      ray r = rays.next();
      ray carried = r;
      xform_ray(carried, t->inverse);
      vec3 o = carried.origin, d = carried.direction;
      float expected = infinity, ea = 0, ey = 0;
      if (std::fabs(d.z) >= epsilon) {
        float s = -o.z / d.z;
        float x = o.x + s * d.x, y = o.y + s * d.y;
        if (s >= epsilon && in_edge_triangle(x, y, o)) {
          expected = s;
          ea = 1 - y > 0 ? x / (1 - y) : 0;
          ey = y;
        }
      }
      float a = 0, y = 0;
      float got = triangle_distance(t, r, a, y);
      ASSERT_EQ(bits(got), bits(expected)) << k << " " << j;
      if (expected == infinity) continue;
      hits++;
      EXPECT_EQ(bits(a), bits(ea));
      EXPECT_EQ(bits(y), bits(ey));
    }
  }
  EXPECT_GT(hits, 1000);
}

}  // namespace
