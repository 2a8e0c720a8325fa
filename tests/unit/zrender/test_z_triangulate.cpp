#include "display/display.h"
#include "scene/geometry/triangles.h"
#include "zrender/z_buffer.h"
#include "zrender/z_clip.h"
#include "zrender/z_pipeline.h"
#include "zrender/z_triangulate.h"
#include "test_support.h"
#include "view_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

struct pt {
  double x, y;
};

std::vector<pt> points_of(const z_polygon *p) {
  std::vector<pt> out;
  for (const z_vertex *v = p->first; v; v = v->next) out.push_back({v->x, v->y});
  return out;
}

double signed_area(const std::vector<pt> &loop) {
  double a = 0;
  for (std::size_t i = 0; i < loop.size(); i++) {
    pt p = loop[i], q = loop[(i + 1) % loop.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

int chain_length(const z_polygon *p) {
  int n = 0;
  for (; p; p = p->next) n++;
  return n;
}

void add_loop(const std::vector<pt> &loop) {
  for (pt p : loop) add_z_vertex(float(p.x), float(p.y), 1);
}

void make_polygon(const std::vector<pt> &outline) {
  begin_z_polygon();
  add_loop(outline);
}

void make_hole(const std::vector<pt> &loop) {
  begin_z_hole();
  add_loop(loop);
}

std::vector<pt> regular(int n, double radius, pt center, bool clockwise = false) {
  std::vector<pt> out;
  for (int i = 0; i < n; i++) {
    double a = 2 * M_PI * i / n * (clockwise ? -1 : 1);
    out.push_back({center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
  }
  return out;
}

std::vector<pt> square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Every polygon of the list is a triangle turning the way of sign, of the
// colour kind given; returns the sum of their areas.
double triangles_area(int sign, int color_kind) {
  double total = 0;
  for (const z_polygon *p = z_polygon_list; p; p = p->next) {
    EXPECT_EQ(p->count, 3);
    EXPECT_EQ(p->color_kind, color_kind);
    std::vector<pt> t = points_of(p);
    EXPECT_EQ(t.size(), 3u);
    double a = signed_area(t);
    EXPECT_GT(sign * a, -1e-9) << "inverted triangle";
    total += a;
  }
  return total;
}

class ZTriangulate : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_z_pipeline();
    init_triangles();
  }
  void TearDown() override {
    free_z_polygons(z_polygon_list);
    free_z_polygons(z_hole_list);
  }
};

TEST_F(ZTriangulate, ConvexPolygonGivesCountLessTwoTriangles) {
  for (int n = 5; n <= 13; n++)
    for (bool clockwise : {false, true}) {
      std::vector<pt> outline = regular(n, 40, {50, 60}, clockwise);
      make_polygon(outline);
      z_polygon_list->color_kind = vertex_colors;
      z_triangulate_polygons();
      EXPECT_EQ(chain_length(z_polygon_list), n - 2) << n;
      double area = signed_area(outline);
      EXPECT_NEAR(triangles_area(clockwise ? -1 : 1, vertex_colors), area, 1e-6 * std::fabs(area));
      free_z_polygons(z_polygon_list);
    }
}

TEST_F(ZTriangulate, TrianglesAreLeftAlone) {
  make_polygon({{0, 0}, {4, 0}, {0, 3}});
  z_vertex *first = z_polygon_list->first;
  z_triangulate_polygons();
  EXPECT_EQ(chain_length(z_polygon_list), 1);
  EXPECT_EQ(z_polygon_list->first, first);
}

// A quad is split along 1-3 unless it is concave at its second or fourth
// vertex, where that diagonal runs outside it.
TEST_F(ZTriangulate, QuadSplitsAlongTheInsideDiagonal) {
  struct quad_case {
    std::vector<pt> quad;
    pt first_of_first;  // the first vertex of the triangle that p keeps
  } cases[] = {
      {square(0, 0, 10, 10), {0, 0}},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 0}},
      {{{0, 0}, {4, 4}, {0, 10}, {-4, 4}}, {0, 0}},    // a kite, convex
      {{{0, 0}, {5, 2}, {10, 0}, {5, 10}}, {5, 2}},    // concave at the second
      {{{0, 0}, {10, 0}, {0, 10}, {2, 2}}, {10, 0}},   // concave at the fourth
      {{{2, 2}, {10, 0}, {10, 10}, {0, 10}}, {2, 2}},  // concave at the first
      {{{0, 0}, {5, 10}, {10, 0}, {5, 2}}, {5, 10}},   // clockwise, concave at the fourth
  };
  for (const quad_case &c : cases) {
    make_polygon(c.quad);
    z_triangulate_polygons();
    ASSERT_EQ(chain_length(z_polygon_list), 2);
    EXPECT_EQ(z_polygon_list->first->x, c.first_of_first.x);
    EXPECT_EQ(z_polygon_list->first->y, c.first_of_first.y);
    double area = signed_area(c.quad);
    EXPECT_NEAR(triangles_area(area > 0 ? 1 : -1, one_color), area, 1e-9);
    free_z_polygons(z_polygon_list);
  }
}

// An L-shaped hexagon: four triangles, none over the notch.
TEST_F(ZTriangulate, ConcavePolygonKeepsItsArea) {
  std::vector<pt> l = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
  for (int turn = 0; turn < 6; turn++) {
    std::vector<pt> outline;
    for (int i = 0; i < 6; i++) outline.push_back(l[std::size_t((i + turn) % 6)]);
    make_polygon(outline);
    z_triangulate_polygons();
    EXPECT_EQ(chain_length(z_polygon_list), 4);
    EXPECT_NEAR(triangles_area(1, one_color), 300, 1e-9);
    free_z_polygons(z_polygon_list);
  }
}

TEST_F(ZTriangulate, OrientationAndConvexFlags) {
  std::vector<pt> l = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
  for (bool reversed : {false, true}) {
    make_polygon(l);
    if (reversed) z_reverse_polygon(z_polygon_list);
    z_polygon_orientation(z_polygon_list);
    EXPECT_EQ(z_polygon_list->orientation, reversed ? 0 : 1);
    int reflex = 0;
    for (const z_vertex *v = z_polygon_list->first; v; v = v->next) {
      if (!v->convex) {
        reflex++;
        EXPECT_EQ(v->x, 10);
        EXPECT_EQ(v->y, 10);
      }
      EXPECT_NEAR(double(v->edge_dx) * v->edge_dx + double(v->edge_dy) * v->edge_dy, 1, 1e-6);
    }
    EXPECT_EQ(reflex, 1);
    EXPECT_EQ(z_polygon_list->last->next, nullptr);
    free_z_polygons(z_polygon_list);
  }
}

TEST_F(ZTriangulate, ReverseExchangesFirstAndLast) {
  make_polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  z_polygon *p = z_polygon_list;
  z_vertex *first = p->first, *last = p->last;
  z_reverse_polygon(p);
  EXPECT_EQ(p->first, last);
  EXPECT_EQ(p->last, first);
  EXPECT_EQ(p->orientation, 1);
  EXPECT_EQ(p->last->next, nullptr);
  std::vector<pt> got = points_of(p);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1].x, 1);
  EXPECT_EQ(got[1].y, 1);
}

// The hole's first vertex sees the outline's first vertex: the bridge
// joins those two, and the merged loop has 4 + 4 + 2 vertices.
TEST_F(ZTriangulate, OneHoleIsBridgedToTheOutline) {
  for (bool same_way : {false, true}) {
    make_polygon(square(0, 0, 10, 10));
    std::vector<pt> hole = square(3, 3, 7, 7);  // counterclockwise, as the outline
    if (!same_way) hole = {{3, 3}, {3, 7}, {7, 7}, {7, 3}};
    make_hole(hole);
    z_merge_holes();
    EXPECT_EQ(z_hole_list, nullptr);
    ASSERT_EQ(chain_length(z_polygon_list), 1);
    EXPECT_EQ(z_polygon_list->count, 10);
    std::vector<pt> merged = points_of(z_polygon_list);
    ASSERT_EQ(merged.size(), 10u);
    EXPECT_EQ(z_polygon_list->orientation, 1);
    // outline copy, hole (4 vertices, against the outline), hole copy,
    // outline vertex, the rest of the outline
    EXPECT_EQ(merged[0].x, 0);
    EXPECT_EQ(merged[0].y, 0);
    // The hole's first vertex once it runs against the outline.
    pt h = same_way ? hole.back() : hole.front();
    EXPECT_EQ(merged[1].x, h.x);
    EXPECT_EQ(merged[1].y, h.y);
    std::vector<pt> hole_run(merged.begin() + 1, merged.begin() + 5);
    EXPECT_NEAR(signed_area(hole_run), -16, 1e-9) << "the hole runs against the outline";
    EXPECT_EQ(merged[5].x, h.x);
    EXPECT_EQ(merged[5].y, h.y);
    EXPECT_EQ(merged[6].x, 0);
    EXPECT_EQ(merged[6].y, 0);
    EXPECT_NEAR(signed_area(merged), 100 - 16, 1e-9);
    // Every vertex record is distinct (the bridge ends are copies).
    for (const z_vertex *v = z_polygon_list->first; v; v = v->next)
      for (const z_vertex *w = v->next; w; w = w->next) EXPECT_NE(v, w);

    z_triangulate_polygons();
    EXPECT_EQ(chain_length(z_polygon_list), 8);
    EXPECT_NEAR(triangles_area(1, one_color), 84, 1e-9);
    free_z_polygons(z_polygon_list);
  }
}

TEST_F(ZTriangulate, SeveralHolesAreAllMerged) {
  make_polygon(square(0, 0, 30, 10));
  make_hole(square(2, 2, 8, 8));
  make_hole(square(12, 2, 18, 8));
  make_hole(regular(7, 3, {25, 5}, true));
  z_merge_holes();
  EXPECT_EQ(z_polygon_list->count, 4 + 4 + 4 + 7 + 6);
  double area = 300 - 36 - 36 - std::fabs(signed_area(regular(7, 3, {25, 5})));
  EXPECT_NEAR(signed_area(points_of(z_polygon_list)), area, 1e-4);
  z_triangulate_polygons();
  EXPECT_EQ(chain_length(z_polygon_list), 4 + 4 + 4 + 7 + 6 - 2);
  EXPECT_NEAR(triangles_area(1, one_color), area, 1e-4);
}

// A hole that no outline vertex sees is left out after a round without
// progress, and the merge ends.
TEST_F(ZTriangulate, HoleWithoutABridgeIsLeftOut) {
  make_polygon(square(0, 0, 10, 10));
  make_hole(square(20, 20, 24, 24));  // outside the outline
  make_hole(square(3, 3, 7, 7));
  make_hole({{1, 1}, {2, 1}});  // too few vertices to bound anything
  z_merge_holes();
  EXPECT_EQ(z_hole_list, nullptr);
  EXPECT_EQ(z_polygon_list->count, 10);
  EXPECT_NEAR(signed_area(points_of(z_polygon_list)), 84, 1e-9);
}

TEST_F(ZTriangulate, HolesWithoutAnOutlineAreFreed) {
  make_hole(square(3, 3, 7, 7));
  z_merge_holes();
  EXPECT_EQ(z_hole_list, nullptr);
  EXPECT_EQ(z_polygon_list, nullptr);
  make_polygon({{0, 0}, {1, 0}});
  make_hole(square(3, 3, 7, 7));
  z_merge_holes();
  EXPECT_EQ(z_hole_list, nullptr);
  EXPECT_EQ(z_polygon_list->count, 2);
}

// Pieces of a wide view: each is cut where it stands and all are kept.
TEST_F(ZTriangulate, EveryPieceOfTheListIsCut) {
  make_polygon(regular(6, 5, {10, 10}));
  z_polygon *second = new_z_polygon(vertex_colors);
  z_polygon_list->next = second;
  current_z_polygon = second;
  add_loop(square(20, 0, 30, 10));
  z_polygon *third = new_z_polygon(one_color);
  second->next = third;
  current_z_polygon = third;
  add_loop({{40, 0}, {45, 0}, {40, 5}});
  z_triangulate_polygons();
  EXPECT_EQ(chain_length(z_polygon_list), 4 + 2 + 1);
  const z_polygon *p = z_polygon_list;
  for (int i = 0; i < 4; i++, p = p->next) EXPECT_EQ(p->color_kind, one_color);
  EXPECT_EQ(p, second);
  EXPECT_EQ(p->next->color_kind, vertex_colors);
  EXPECT_EQ(p->next->next, third);
}

// Random star-shaped outlines (simple polygons), some with a hole around
// their centre: the triangles tile the outline less the hole.
TEST_F(ZTriangulate, RandomSimplePolygonsAreTiled) {
  std::mt19937 random(19);
  std::uniform_real_distribution<double> radius(4, 10), unit(0, 1);
  std::uniform_int_distribution<int> count(3, 24);
  for (int round = 0; round < 400; round++) {
    int n = count(random);
    std::vector<pt> outline;
    double start = unit(random);
    for (int i = 0; i < n; i++) {
      double a = 2 * M_PI * (i + 0.8 * unit(random) + start) / n;
      double r = radius(random);
      outline.push_back({50 + r * std::cos(a), 50 + r * std::sin(a)});
    }
    if (round % 2) std::reverse(outline.begin(), outline.end());
    make_polygon(outline);
    double area = signed_area(outline);
    int vertices = n;
    // With eight corners or more the outline holds the disc of radius 3
    // around its centre, and so the hole.
    if (round % 3 == 0 && n >= 8) {
      std::vector<pt> hole =
          regular(3 + round % 5, 2, {50 + 0.5 * unit(random), 50 + 0.5 * unit(random)},
                                     round % 4 == 0);
      make_hole(hole);
      area -= (area > 0 ? 1 : -1) * std::fabs(signed_area(hole));
      vertices += int(hole.size()) + 2;
    }
    z_merge_holes();
    ASSERT_EQ(z_polygon_list->count, vertices) << round;
    // The merged loop as stored, in floats.
    double stored = signed_area(points_of(z_polygon_list));
    EXPECT_NEAR(stored, area, 1e-4 * std::fabs(area)) << round;
    z_triangulate_polygons();
    if (vertices == 4) {
      free_z_polygons(z_polygon_list);
      continue;  // a quad is split without looking at its outline
    }
    EXPECT_EQ(chain_length(z_polygon_list), vertices - 2) << round;
    EXPECT_NEAR(triangles_area(area > 0 ? 1 : -1, one_color), stored, 1e-9 * std::fabs(area))
        << round;
    free_z_polygons(z_polygon_list);
  }
}

// Random polygons with holes, merged in camera space, clipped, projected,
// triangulated and filled, through every projection and wide fields of
// view: each piece of n vertices gives n - 2 triangles and the fill stays
// inside the buffer.
TEST_F(ZTriangulate, RandomSweepThroughEveryProjection) {
  struct view {
    projection_kind kind;
    float fov;
  } views[] = {{orthographic, 10}, {perspective, 60}, {perspective, 120}, {fisheye, 90},
               {fisheye, 180},     {fisheye, 270},    {fisheye, 359},     {panoramic, 120},
               {panoramic, 180},   {panoramic, 270},  {panoramic, 359}};
  std::mt19937 random(23);
  std::uniform_real_distribution<float> coordinate(-10, 10), unit(0, 1);
  std::uniform_int_distribution<int> count(3, 12);
  init_z_buffers();
  init_display();
  display_set_no_buffer(0);
  display_open("z", 160, 120, 300, 300);
  open_z_buffer(160, 120);
  set_z_mode(gouraud_z_mode);
  for (const view &v : views) {
    set_view(v.kind, v.fov, 160, 120);
    init_triangles();
    int seen = 0;
    for (int round = 0; round < 150; round++) {
      clear_z_buffer();
      // A star around a random centre in a random plane through it.
      vec3 centre{coordinate(random), coordinate(random), coordinate(random)};
      vec3 u{coordinate(random), coordinate(random), coordinate(random)};
      vec3 w{coordinate(random), coordinate(random), coordinate(random)};
      u = vec3_scale(u, 0.3f);
      w = vec3_scale(w, 0.3f);
      auto at = [&](double a, double r) {
        return vec3_add(centre, vec3_add(vec3_scale(u, float(r * std::cos(a))),
                                         vec3_scale(w, float(r * std::sin(a)))));
      };
      int n = count(random);
      begin_z_polygon();
      set_z_color(unit(random), unit(random), unit(random));
      for (int i = 0; i < n; i++) {
        vec3 p = at(2 * M_PI * (i + 0.8 * unit(random)) / n, 1 + unit(random));
        if (round % 17 == 0 && i == 0) p = vec3_zero;  // through the eye
        set_z_color(unit(random), unit(random), unit(random));
        add_z_vertex(p.x, p.y, p.z);
      }
      if (round % 2 == 0) {
        begin_z_hole();
        for (int i = 0; i < 4; i++) {
          vec3 p = at(-2 * M_PI * i / 4, 0.5);
          add_z_vertex(p.x, p.y, p.z);
        }
      }
      z_merge_holes();
      ASSERT_EQ(z_hole_list, nullptr);
      z_clip_polygons();
      int expected = 0;
      for (const z_polygon *p = z_polygon_list; p; p = p->next) {
        int k = 0;
        for (const z_vertex *x = p->first; x; x = x->next) k++;
        expected += k >= 3 ? k - 2 : 0;
      }
      z_triangulate_polygons();
      int triangles = 0;
      for (const z_polygon *p = z_polygon_list; p; p = p->next) {
        int k = 0;
        for (const z_vertex *x = p->first; x; x = x->next) {
          k++;
          ASSERT_TRUE(std::isfinite(x->x) && std::isfinite(x->y) && std::isfinite(x->z));
        }
        ASSERT_LE(k, 3);
        EXPECT_EQ(k, p->count);
        triangles += k == 3;
      }
      EXPECT_EQ(triangles, expected) << v.kind << " " << v.fov << " round " << round;
      seen += triangles;
      build_z_edges();
      z_render_polygons();
      free_z_polygons(z_polygon_list);
    }
    EXPECT_GT(seen, 20) << v.kind << " " << v.fov;
  }
}

}  // namespace
