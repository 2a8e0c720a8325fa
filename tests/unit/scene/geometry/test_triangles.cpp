#include "base/console.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/triangles.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

struct pt {
  double x, y;
};
using loop2 = std::vector<pt>;

// A one-face surface whose loops (outline first, then holes) are given in
// 2-D and placed in 3-D by a plane: z = 0, x = 0 or 0.6 x + 0.8 z = 0.
enum class plane { xy, yz, tilted };

vec3 place(pt p, plane where) {
  switch (where) {
    case plane::xy:
      return vec3{float(p.x), float(p.y), 0};
    case plane::yz:
      return vec3{0, float(p.x), float(p.y)};
    case plane::tilted:
      return vec3{float(0.8 * p.x), float(p.y), float(-0.6 * p.x)};
  }
  return vec3{0, 0, 0};
}

vec3 plane_normal(plane where) {
  switch (where) {
    case plane::xy:
      return vec3{0, 0, 1};
    case plane::yz:
      return vec3{1, 0, 0};
    case plane::tilted:
      return vec3{0.6f, 0, 0.8f};
  }
  return vec3{0, 0, 1};
}

struct built_face {
  surface *s;
  std::vector<vertex *> vertices;  // every loop's vertices, in loop order
};

// Faces given as lists of loops; each loop as its points (in 3-D).
surface *build_faces(const std::vector<std::vector<std::vector<vec3>>> &faces,
                     const std::vector<vec3> &normals, std::vector<vertex *> *vertices) {
  surface *s = new_surface(dissimilar, closure::open, flat);
  s->geometry = begin_geometry();
  s->topology = begin_topology();
  std::vector<std::vector<std::vector<edge *>>> edges;
  for (const auto &loops : faces) {
    edges.emplace_back();
    for (const auto &loop : loops) {
      std::vector<vertex *> vs;
      for (vec3 p : loop) {
        add_point_geometry(p.x, p.y, p.z);
        add_vertex_geometry(0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0);
        vs.push_back(add_vertex(add_point()));
        if (vertices) vertices->push_back(vs.back());
      }
      std::vector<edge *> es;
      for (size_t i = 0; i < vs.size(); i++)
        es.push_back(add_edge(vs[i], vs[(i + 1) % vs.size()], real_edge, nullptr));
      edges.back().push_back(es);
    }
  }
  for (size_t f = 0; f < faces.size(); f++) {
    begin_face();
    add_face_geometry(normals[f].x, normals[f].y, normals[f].z);
    for (size_t l = 0; l < edges[f].size(); l++) {
      if (l > 0) begin_hole();
      for (edge *e : edges[f][l]) add_directed_edge(e, 1);
    }
  }
  return s;
}

built_face build_face(const std::vector<loop2> &loops, plane where = plane::xy) {
  std::vector<std::vector<vec3>> placed;
  for (const loop2 &loop : loops) {
    placed.emplace_back();
    for (pt p : loop) placed.back().push_back(place(p, where));
  }
  built_face result;
  result.s = build_faces({placed}, {plane_normal(where)}, &result.vertices);
  return result;
}

vec3 position(const vertex *v) {
  return vec3{v->point->geometry->x, v->point->geometry->y, v->point->geometry->z};
}

// The area of a triangle along the normal: positive when it turns the
// normal's way.
double signed_area(const triangle *t, vec3 n) {
  vec3 a = position(t->vertices[0]), b = position(t->vertices[1]), c = position(t->vertices[2]);
  vec3 cr = vec3_cross(vec3_subtract(b, a), vec3_subtract(c, a));
  return 0.5 * (double(cr.x) * n.x + double(cr.y) * n.y + double(cr.z) * n.z);
}

double loop_area(const loop2 &loop) {
  double area = 0;
  for (size_t i = 0; i < loop.size(); i++) {
    pt a = loop[i], b = loop[(i + 1) % loop.size()];
    area += a.x * b.y - a.y * b.x;
  }
  return area / 2;
}

std::vector<const triangle *> as_vector(const triangle *list) {
  std::vector<const triangle *> result;
  for (; list; list = list->next) result.push_back(list);
  return result;
}

class Triangles : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_trans();
    init_b_rep();
    reset_b_rep_builder();
    init_triangles();
    reset_console();
  }
  void TearDown() override {
    free_triangles(list);
    if (s) release_surface(s);
  }
  // Triangulates the face and keeps what it made for TearDown.
  std::vector<const triangle *> triangulate(const built_face &f) {
    s = f.s;
    list = triangulate_surface(s);
    return as_vector(list);
  }
  surface *s = nullptr;
  triangle *list = nullptr;
};

TEST_F(Triangles, TriangleKeepsItsOrder) {
  built_face f = build_face({{{0, 0}, {1, 0}, {0, 1}}});
  auto ts = triangulate(f);
  ASSERT_EQ(ts.size(), 1u);
  for (int i = 0; i < 3; i++) EXPECT_EQ(ts[0]->vertices[i], f.vertices[size_t(i)]);
  EXPECT_EQ(ts[0]->face, f.s->topology->faces);
}

TEST_F(Triangles, FrameCarriesPointsAlongTheTwoEdges) {
  built_face f = build_face({{{1, 2}, {3, 1}, {4, 5}}}, plane::tilted);
  auto ts = triangulate(f);
  ASSERT_EQ(ts.size(), 1u);
  vec3 p[3] = {position(f.vertices[0]), position(f.vertices[1]), position(f.vertices[2])};
  // The second vertex is the origin; the third and the first lie on the
  // X and Y axes; the normal side is +Z.
  vec3 expected[3] = {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}};
  for (int i = 0; i < 3; i++) {
    vec3 q = p[i];
    xform_point(q, ts[0]->inverse);
    expect_near(q, expected[i]);
  }
  vec3 above = vec3_add(p[1], vec3_cross(vec3_subtract(p[2], p[1]), vec3_subtract(p[0], p[1])));
  xform_point(above, ts[0]->inverse);
  expect_near(above, {0, 0, 1});
}

// Flattened, the frame measures a point along the edges of the triangle
// the points make on z = 0, however high the point and the corners are.
TEST_F(Triangles, FlattenedFrameIgnoresHeights) {
  built_face f = build_face({{{1, 2}, {3, 1}, {4, 5}}}, plane::tilted);
  auto ts = triangulate(f);
  ASSERT_EQ(ts.size(), 1u);
  flatten_triangle_frames(list);
  vec3 p[3] = {position(f.vertices[0]), position(f.vertices[1]), position(f.vertices[2])};
  vec2 expected[3] = {{0, 1}, {0, 0}, {1, 0}};
  for (int i = 0; i < 3; i++) {
    for (float z : {p[i].z, 0.0f, 7.0f}) {
      vec3 q{p[i].x, p[i].y, z};
      xform_point(q, ts[0]->inverse);
      EXPECT_NEAR(q.x, expected[i].x, 1e-5) << i << " at " << z;
      EXPECT_NEAR(q.y, expected[i].y, 1e-5) << i << " at " << z;
    }
  }
  vec3 middle = vec3_scale(vec3_add(vec3_add(p[0], p[1]), p[2]), 1.0 / 3);
  middle.z = -3;
  xform_point(middle, ts[0]->inverse);
  EXPECT_NEAR(middle.x, 1.0 / 3, 1e-5);
  EXPECT_NEAR(middle.y, 1.0 / 3, 1e-5);
}

struct quad_case {
  const char *name;
  loop2 loop;
  plane where;
  int split_from;  // 0: (A, B, C), (C, D, A); 1: (B, C, D), (D, A, B)
};

TEST_F(Triangles, QuadSplits) {
  const quad_case cases[] = {
      {"convex", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, plane::xy, 0},
      {"concave at A", {{1.2, 1.2}, {2, 0}, {2, 2}, {0, 2}}, plane::xy, 0},
      {"concave at C", {{0, 0}, {2, 0}, {0.8, 0.8}, {0, 2}}, plane::xy, 0},
      {"concave at B", {{0, 0}, {1, 1}, {2, 0}, {1, 3}}, plane::xy, 1},
      {"concave at D", {{0, 0}, {2, 0}, {2, 2}, {1, 0.5}}, plane::xy, 1},
      {"concave at B, clockwise", {{0, 0}, {1, -1}, {2, 0}, {1, -3}}, plane::xy, 1},
      {"concave at B, tilted plane", {{0, 0}, {1, 1}, {2, 0}, {1, 3}}, plane::tilted, 1},
  };
  for (const quad_case &c : cases) {
    SCOPED_TRACE(c.name);
    free_triangles(list);
    if (s) release_surface(s);
    built_face f = build_face({c.loop}, c.where);
    auto ts = triangulate(f);
    ASSERT_EQ(ts.size(), 2u);
    for (int t = 0; t < 2; t++)
      for (int i = 0; i < 3; i++)
        EXPECT_EQ(ts[size_t(t)]->vertices[i], f.vertices[size_t((c.split_from + 2 * t + i) % 4)]);
    // Both triangles lie inside: they turn the quad's way.
    double sign = loop_area(c.loop) > 0 ? 1 : -1;
    for (const triangle *t : ts) EXPECT_GT(sign * signed_area(t, plane_normal(c.where)), 0);
  }
}

TEST_F(Triangles, NonPlanarQuadKeepsTheFixedSplit) {
  // Concave at B in projection, but D lies well off the plane of A, B, C,
  // as the quads of isosurfaces do.
  std::vector<vertex *> vs;
  s = build_faces({{{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, 3, 1}}}}, {{0, 0, 1}}, &vs);
  list = triangulate_surface(s);
  auto ts = as_vector(list);
  ASSERT_EQ(ts.size(), 2u);
  EXPECT_EQ(ts[0]->vertices[0], vs[0]);
  EXPECT_EQ(ts[0]->vertices[2], vs[2]);
  EXPECT_EQ(ts[1]->vertices[0], vs[2]);
  EXPECT_EQ(ts[1]->vertices[2], vs[0]);
}

TEST_F(Triangles, ProjectionPlaneRule) {
  struct {
    vec3 n;
    int dropped;
  } cases[] = {
      {{0, 0, 1}, 2},          {{1, 0, 0}, 0},          {{0, 1, 0}, 1},
      {{0.6f, 0, 0.8f}, 2},    {{0.9f, 0.1f, 0.2f}, 2},  // not the largest component
      {{0.2f, 0.9f, 0.1f}, 1}, {{0.9f, 0.3f, 0.3f}, 0}, {{0, 0, 0}, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(projection_dropped_axis(c.n), c.dropped);
}

const loop2 l_shape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// The L-shaped hexagon in each plane: four triangles covering the L and
// none reaching into the notch (1..2, 1..2).
TEST_F(Triangles, LShapedHexagon) {
  for (plane where : {plane::xy, plane::yz, plane::tilted}) {
    free_triangles(list);
    if (s) release_surface(s);
    built_face f = build_face({l_shape}, where);
    auto ts = triangulate(f);
    ASSERT_EQ(ts.size(), 4u);
    double area = 0;
    for (const triangle *t : ts) {
      double a = signed_area(t, plane_normal(where));
      EXPECT_GT(a, 0);
      area += a;
      // The centroid back in the plane's 2-D coordinates.
      vec3 c = vec3_scale(vec3_add(vec3_add(position(t->vertices[0]), position(t->vertices[1])),
                                   position(t->vertices[2])),
                          1.0 / 3);
      pt q = where == plane::xy   ? pt{c.x, c.y}
             : where == plane::yz ? pt{c.y, c.z}
                                  : pt{c.x / 0.8, c.y};
      EXPECT_FALSE(q.x > 1 && q.y > 1) << "centroid in the notch";
    }
    EXPECT_NEAR(area, 3, 1e-5);
  }
}

TEST_F(Triangles, ClockwiseLoopIsClippedLikeItsMirror) {
  loop2 mirrored;
  for (pt p : l_shape) mirrored.push_back({-p.x, p.y});
  built_face f = build_face({l_shape});
  auto ts = triangulate(f);
  std::vector<std::vector<size_t>> original;
  for (const triangle *t : ts) {
    original.emplace_back();
    for (vertex *v : t->vertices) original.back().push_back(size_t(v->id));
  }
  free_triangles(list);
  release_surface(s);
  built_face g = build_face({mirrored});
  auto ms = triangulate(g);
  ASSERT_EQ(ms.size(), original.size());
  for (size_t t = 0; t < ms.size(); t++)
    for (int i = 0; i < 3; i++) EXPECT_EQ(size_t(ms[t]->vertices[i]->id), original[t][size_t(i)]);
}

TEST_F(Triangles, SquareWithSquareHole) {
  built_face f = build_face({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}});
  auto ts = triangulate(f);
  ASSERT_EQ(ts.size(), 8u);
  double area = 0;
  for (const triangle *t : ts) {
    EXPECT_GT(signed_area(t, {0, 0, 1}), 0);
    area += signed_area(t, {0, 0, 1});
  }
  EXPECT_NEAR(area, 12, 1e-5);
}

// Two holes that overlap, each with its first vertex inside the other,
// can never be bridged: the face still ends, triangulated without them,
// whatever the order in which the holes are tried, and a third hole that
// can be bridged still is.
TEST_F(Triangles, HolesThatCannotBeBridgedAreLeftOut) {
  loop2 outline = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  loop2 a = {{6, 6}, {6, 2}, {2, 2}, {2, 6}};          // clockwise, first vertex inside b
  loop2 b = {{4, 4.5}, {4, 9}, {8.5, 9}, {8.5, 4.5}};  // clockwise, first vertex inside a
  loop2 c = {{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}};
  struct {
    std::vector<loop2> loops;
    size_t triangles;
    double area;
  } cases[] = {
      {{outline, a, b}, 2, 100},
      {{outline, b, a}, 2, 100},
      {{outline, a, b, c}, 8, 99},
      {{outline, c, a, b}, 8, 99},
  };
  for (const auto &k : cases) {
    free_triangles(list);
    if (s) release_surface(s);
    auto ts = triangulate(build_face(k.loops));
    ASSERT_EQ(ts.size(), k.triangles);
    double area = 0;
    for (const triangle *t : ts) area += signed_area(t, {0, 0, 1});
    EXPECT_NEAR(area, k.area, 1e-4);
  }
}

// Loops of fewer than three vertices bound nothing: such a hole is left
// out and such an outline gives no triangles.
TEST_F(Triangles, DegenerateLoops) {
  // Outline: a square; holes made by hand below.
  for (int hole_edges : {0, 1, 2}) {
    SCOPED_TRACE(hole_edges);
    free_triangles(list);
    if (s) release_surface(s);
    s = new_surface(dissimilar, closure::open, flat);
    s->geometry = begin_geometry();
    s->topology = begin_topology();
    std::vector<vertex *> vs;
    for (pt p : loop2{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.4, 0.4}, {0.6, 0.6}}) {
      add_point_geometry(p.x, p.y, 0);
      add_vertex_geometry(0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0);
      vs.push_back(add_vertex(add_point()));
    }
    edge *square[4];
    for (int i = 0; i < 4; i++)
      square[i] = add_edge(vs[size_t(i)], vs[size_t((i + 1) % 4)], real_edge, nullptr);
    edge *slit = add_edge(vs[4], vs[5], real_edge, nullptr);
    begin_face();
    add_face_geometry(0, 0, 1);
    for (edge *e : square) add_directed_edge(e, 1);
    begin_hole();
    if (hole_edges >= 1) add_directed_edge(slit, 1);
    if (hole_edges >= 2) add_directed_edge(slit, 0);
    list = triangulate_surface(s);
    EXPECT_EQ(as_vector(list).size(), 2u);
  }
  free_triangles(list);
  release_surface(s);
  // An outline of two directed edges.
  s = new_surface(dissimilar, closure::open, flat);
  s->geometry = begin_geometry();
  s->topology = begin_topology();
  add_point_geometry(0, 0, 0);
  add_point_geometry(1, 0, 0);
  for (int i = 0; i < 2; i++) add_vertex_geometry(0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0);
  vertex *a = add_vertex(add_point()), *b = add_vertex(add_point());
  edge *e = add_edge(a, b, real_edge, nullptr);
  begin_face();
  add_face_geometry(0, 0, 1);
  add_directed_edge(e, 1);
  add_directed_edge(e, 0);
  list = triangulate_surface(s);
  EXPECT_EQ(list, nullptr);
}

TEST_F(Triangles, LaterFacesComeFirst) {
  std::vector<vertex *> vs;
  s = build_faces(
      {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}},
      {{0, 0, 1}, {0, 0, 1}}, &vs);
  list = triangulate_surface(s);
  auto ts = as_vector(list);
  ASSERT_EQ(ts.size(), 3u);
  face *first = s->topology->faces;
  EXPECT_EQ(ts[0]->face, first->next);
  EXPECT_EQ(ts[1]->face, first->next);
  EXPECT_EQ(ts[2]->face, first);
}

TEST_F(Triangles, FreedTrianglesAreReused) {
  auto ts = triangulate(build_face({{{0, 0}, {1, 0}, {0, 1}}}));
  const triangle *old = ts[0];
  free_triangles(list);
  EXPECT_EQ(list, nullptr);
  list = triangulate_surface(s);
  EXPECT_EQ(list, old);
}

TEST_F(Triangles, PrintTriangle) {
  auto ts = triangulate(build_face({{{0, 0}, {1, 0}, {0, 1}}}));
  print_triangles(list);
  EXPECT_EQ(console_text(),
            "triangle:\r\n"
            "point1 =  0.00000E+00 0.00000E+00 0.00000E+00\r\n"
            "point2 =  1.00000E+00 0.00000E+00 0.00000E+00\r\n"
            "point3 =  0.00000E+00 1.00000E+00 0.00000E+00\r\n");
}

// Random simple polygons.

bool segments_intersect(pt a, pt b, pt c, pt d) {
  auto orient = [](pt p, pt q, pt r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  double d1 = orient(c, d, a), d2 = orient(c, d, b), d3 = orient(a, b, c), d4 = orient(a, b, d);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// A simple polygon through n random points: a random order untangled by
// reversing the runs between crossing edges until none cross.
loop2 random_simple_polygon(std::mt19937 &rng, int n) {
  std::uniform_real_distribution<double> u(-1, 1);
  loop2 p;
  for (int i = 0; i < n; i++) p.push_back({u(rng), u(rng)});
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < n; i++)
      for (int j = i + 2; j < n; j++) {
        if (i == 0 && j == n - 1) continue;
        if (segments_intersect(p[size_t(i)], p[size_t(i + 1)], p[size_t(j)],
                               p[size_t((j + 1) % n)])) {
          std::reverse(p.begin() + i + 1, p.begin() + j + 1);
          changed = true;
        }
      }
  }
  return p;
}

// A polygon star-shaped about c whose vertices lie between r0 and r1 from
// it, at angles spread at most 1.8 times evenly.
loop2 random_star(std::mt19937 &rng, int n, pt c, double r0, double r1) {
  std::uniform_real_distribution<double> u(0, 1);
  loop2 p;
  for (int i = 0; i < n; i++) {
    double angle = 2 * 3.14159265358979 * (i + 0.8 * u(rng)) / n;
    double r = r0 + (r1 - r0) * u(rng);
    p.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
  }
  return p;
}

bool inside_loop(const loop2 &loop, pt q) {
  bool inside = false;
  for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    pt a = loop[i], b = loop[j];
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

// Whether q lies in the triangle, and how far it is from its sides.
bool in_triangle(pt a, pt b, pt c, pt q, double &margin) {
  auto side = [](pt p0, pt p1, pt r) {
    double dx = p1.x - p0.x, dy = p1.y - p0.y;
    double length = std::sqrt(dx * dx + dy * dy);
    return length == 0 ? 0.0 : (dx * (r.y - p0.y) - dy * (r.x - p0.x)) / length;
  };
  double s0 = side(a, b, q), s1 = side(b, c, q), s2 = side(c, a, q);
  double sign = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0 ? 1 : -1;
  margin = std::fmin(std::fabs(s0), std::fmin(std::fabs(s1), std::fabs(s2)));
  return sign * s0 > 0 && sign * s1 > 0 && sign * s2 > 0;
}

// Checks that the triangles tile the outline less its holes: the count is
// V + 2H - 2, every triangle turns the outline's way, the areas sum to
// the region's, and random points away from every side are covered once
// inside the region and not at all outside it.
void expect_tiling(const std::vector<loop2> &loops, const triangle *list, std::mt19937 &rng) {
  size_t vertices = 0;
  for (const loop2 &l : loops) vertices += l.size();
  size_t holes = loops.size() - 1;
  auto ts = as_vector(list);
  ASSERT_EQ(ts.size(), vertices + 2 * holes - 2);
  double sign = loop_area(loops[0]) > 0 ? 1 : -1;
  double expected = std::fabs(loop_area(loops[0]));
  for (size_t h = 1; h < loops.size(); h++) expected -= std::fabs(loop_area(loops[h]));
  double area = 0;
  for (const triangle *t : ts) {
    double a = sign * signed_area(t, {0, 0, 1});
    ASSERT_GE(a, -1e-7) << "inverted triangle";
    area += a;
  }
  ASSERT_NEAR(area, expected, 1e-4);
  std::uniform_real_distribution<double> u(-1.1, 1.1);
  for (int i = 0; i < 50; i++) {
    pt q = {u(rng), u(rng)};
    bool in_region = inside_loop(loops[0], q);
    for (size_t h = 1; h < loops.size(); h++) in_region = in_region && !inside_loop(loops[h], q);
    int covered = 0;
    bool near_a_side = false;
    for (const triangle *t : ts) {
      vec3 a = position(t->vertices[0]), b = position(t->vertices[1]), c = position(t->vertices[2]);
      double margin;
      if (in_triangle({a.x, a.y}, {b.x, b.y}, {c.x, c.y}, q, margin)) covered++;
      if (margin < 1e-4) near_a_side = true;
    }
    if (!near_a_side) {
      ASSERT_EQ(covered, in_region ? 1 : 0) << "at " << q.x << ", " << q.y;
    }
  }
}

class TrianglesProperty : public Triangles {
 protected:
  // Runs the given count of cases from a case maker: the same cases on
  // every machine, loaded or not.
  template <class Make>
  void run_cases(int count, Make make) {
    std::mt19937 rng(20240611);
    for (int i = 0; i < count; i++) {
      std::vector<loop2> loops = make(rng);
      free_triangles(list);
      if (s) release_surface(s);
      built_face f = build_face(loops);
      s = f.s;
      list = triangulate_surface(s);
      SCOPED_TRACE(i);
      expect_tiling(loops, list, rng);
      if (HasFatalFailure()) return;
    }
  }
};

TEST_F(TrianglesProperty, RandomSimplePolygonsAreTiled) {
  run_cases(3000, [](std::mt19937 &rng) {
    int n = std::uniform_int_distribution<int>(5, 30)(rng);
    return std::vector<loop2>{random_simple_polygon(rng, n)};
  });
}

TEST_F(TrianglesProperty, RandomPolygonsWithHolesAreTiled) {
  run_cases(3000, [](std::mt19937 &rng) {
    std::uniform_int_distribution<int> sides(3, 10), outline_sides(12, 30), hole_count(1, 4);
    // The outline keeps the square -0.3..0.3 inside it; the holes sit in
    // its four quarters, some clockwise and some not.
    std::vector<loop2> loops = {random_star(rng, outline_sides(rng), {0, 0}, 0.6, 1.0)};
    if (rng() & 1) std::reverse(loops[0].begin(), loops[0].end());
    int holes = hole_count(rng);
    for (int h = 0; h < holes; h++) {
      pt c = {h % 2 ? 0.15 : -0.15, h / 2 ? 0.15 : -0.15};
      loops.push_back(random_star(rng, sides(rng), c, 0.04, 0.14));
      if (rng() & 1) std::reverse(loops.back().begin(), loops.back().end());
    }
    return loops;
  });
}

}  // namespace
