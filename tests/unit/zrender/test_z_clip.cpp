#include "zrender/z_clip.h"
#include "zrender/z_pipeline.h"
#include "test_support.h"
#include "view_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

std::vector<vec3> vertices_of(const z_polygon *p) {
  std::vector<vec3> out;
  for (const z_vertex *v = p->first; v; v = v->next) out.push_back({v->x, v->y, v->z});
  return out;
}

int chain_length(const z_polygon *p) {
  int n = 0;
  for (; p; p = p->next) n++;
  return n;
}

void make_polygon(std::initializer_list<vec3> points) {
  begin_z_polygon();
  for (vec3 p : points) add_z_vertex(p.x, p.y, p.z);
}

class ZClip : public ::testing::Test {
 protected:
  void SetUp() override { init_z_pipeline(); }
  void TearDown() override {
    free_z_polygons(z_polygon_list);
    free_z_polygons(z_line_list);
    free_z_polygons(z_point_list);
  }
};

TEST_F(ZClip, ParallelTriangleBehindTheEyeIsEmpty) {
  set_view(orthographic, 20, 100, 100);
  make_polygon({{0, -1, 0}, {1, -2, 0}, {0, 0.000005f, 1}});
  z_clip_polygons();
  ASSERT_NE(z_polygon_list, nullptr);
  EXPECT_EQ(z_polygon_list->first, nullptr);
  EXPECT_EQ(z_polygon_list->count, 0);
}

TEST_F(ZClip, PlaneClipInterpolatesByColourKind) {
  set_view(orthographic, 20, 100, 100);
  begin_z_polygon();
  set_z_color(0, 0, 0);
  set_z_location(vec3{0, 0, 0});
  add_z_vertex(0, -1, 0);
  set_z_color_exact(vec3{2, 2, 2});
  set_z_location(vec3{4, 4, 4});
  add_z_vertex(0, 3, 0);
  add_z_vertex(1, 3, 0);
  clip_polygon_to_plane(z_polygon_list, vec3_y);
  EXPECT_EQ(z_polygon_list->count, 4);
  // The crossings on the way in (a quarter along the first edge) and out
  // (three quarters along the closing edge).
  const z_vertex *in = z_polygon_list->first, *out = z_polygon_list->last;
  expect_near(vec3{in->x, in->y, in->z}, vec3{0, 0, 0});
  expect_near(in->color, vec3{0.5f, 0.5f, 0.5f});
  expect_near(in->location, vec3{1, 1, 1});
  expect_near(vec3{out->x, out->y, out->z}, vec3{0.25f, 0, 0});
  expect_near(out->color, vec3{0.5f, 0.5f, 0.5f});
  expect_near(out->location, vec3{1, 1, 1});
}

TEST_F(ZClip, ScreenEdgeKeepsPolygonVertexDropsPoint) {
  set_view(orthographic, 20, 100, 80);
  make_polygon({{100, 10, 0}, {50, 10, 0}, {50, 20, 0}});
  clip_polygon_to_screen(z_polygon_list);
  std::vector<vec3> kept = vertices_of(z_polygon_list);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_FLOAT_EQ(kept[0].x, 100);

  begin_z_points();
  add_z_vertex(100, 10, 0);
  add_z_vertex(50, 10, 0);
  add_z_vertex(0, 10, 0);
  clip_points_to_screen(z_point_list);
  kept = vertices_of(z_point_list);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FLOAT_EQ(kept[0].x, 50);
}

TEST_F(ZClip, PolylineLeavingAndComingBackMakesTwoPieces) {
  set_view(orthographic, 20, 100, 100);
  begin_z_lines();
  add_z_vertex(10, 10, 0);
  add_z_vertex(150, 10, 0);
  add_z_vertex(150, 50, 0);
  add_z_vertex(10, 50, 0);
  z_polygon *next = new_z_polygon(one_color);
  z_line_list->next = next;
  clip_lines_to_screen(z_line_list);
  ASSERT_EQ(chain_length(z_line_list), 3);
  EXPECT_EQ(z_line_list->next->next, next);
  std::vector<vec3> a = vertices_of(z_line_list), b = vertices_of(z_line_list->next);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_FLOAT_EQ(a[1].x, 100);
  EXPECT_FLOAT_EQ(b[0].x, 100);
  EXPECT_FLOAT_EQ(b[1].x, 10);
}

TEST_F(ZClip, FisheyeAt180CutsOnlyAtTheEyePlane) {
  set_view(fisheye, 180, 200, 200);
  // Far out to the side, but in front: kept whole by the plane and the
  // picture.
  make_polygon({{-50, 0.5f, -1}, {50, 0.5f, -1}, {0, 0.5f, 1}, {0, -3, 0}});
  z_clip_polygons();
  std::vector<vec3> got = vertices_of(z_polygon_list);

  make_polygon({{-50, 0.5f, -1}, {50, 0.5f, -1}, {0, 0.5f, 1}, {0, -3, 0}});
  clip_polygon_to_plane(z_polygon_list, vec3_y);
  project_z_polygons(z_polygon_list);
  clip_polygon_to_screen(z_polygon_list);
  std::vector<vec3> expected = vertices_of(z_polygon_list);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); i++) expect_near(got[i], expected[i]);
}

TEST_F(ZClip, PerspectiveDropsWhatMeetsTheEye) {
  set_view(perspective, 90, 100, 100);
  make_polygon({{0, 0, 0}, {1, 5, 0}, {-1, 5, 0}});
  z_clip_polygons();
  for (const z_vertex *v = z_polygon_list->first; v; v = v->next) {
    EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
  }
  begin_z_points();
  add_z_vertex(0, 0, 0);
  add_z_vertex(0, 5, 0);
  z_clip_points();
  EXPECT_EQ(vertices_of(z_point_list).size(), 1u);
}

TEST_F(ZClip, WideViewSplitsInEight) {
  set_view(fisheye, 270, 200, 200);
  make_polygon({{-1, 5, -1}, {1, 5, -1}, {1, 5, 1}, {-1, 5, 1}});
  z_clip_polygons();
  ASSERT_EQ(chain_length(z_polygon_list), 8);
  int front = 0, back = 0, i = 0;
  for (const z_polygon *p = z_polygon_list; p; p = p->next, i++) {
    if (p->first) (i < 4 ? front : back)++;
  }
  EXPECT_EQ(front, 4);  // the square straddles the axis
  EXPECT_EQ(back, 0);
  free_z_polygons(z_polygon_list);

  // Straight behind the eye, inside the unseen cone.
  make_polygon({{-1, -5, -1}, {1, -5, -1}, {0, -5, 1}});
  z_clip_polygons();
  for (const z_polygon *p = z_polygon_list; p; p = p->next) EXPECT_EQ(p->first, nullptr);
  free_z_polygons(z_polygon_list);

  // Beside the eye and a little behind: seen, through the back pieces.
  make_polygon({{5, -0.2f, -0.5f}, {5, -0.2f, 0.5f}, {5, -0.4f, 0}});
  z_clip_polygons();
  int kept = 0;
  for (const z_polygon *p = z_polygon_list; p; p = p->next) kept += p->first != nullptr;
  EXPECT_GT(kept, 0);
}

TEST_F(ZClip, WideViewSplitsLines) {
  set_view(panoramic, 300, 300, 100);
  begin_z_lines();
  add_z_vertex(-3, 5, 0);
  add_z_vertex(3, 5, 0);
  z_clip_lines();
  int pieces = 0;
  for (const z_polygon *p = z_line_list; p; p = p->next) pieces += p->first != nullptr;
  EXPECT_GE(pieces, 2);
  for (const z_polygon *p = z_line_list; p; p = p->next)
    for (const z_vertex *v = p->first; v; v = v->next) {
      EXPECT_GE(v->x, 0);
      EXPECT_LE(v->x, 300);
    }
}

// Random polygons, lines and points through every projection: what comes
// out is finite and, where the screen clip ran, inside the picture (and
// its margin).
TEST_F(ZClip, RandomSweepStaysFinite) {
  struct view {
    projection_kind kind;
    float fov;
  } views[] = {{orthographic, 10}, {perspective, 60}, {perspective, 120}, {fisheye, 90},
               {fisheye, 180},     {fisheye, 270},    {fisheye, 359},     {panoramic, 120},
               {panoramic, 180},   {panoramic, 270},  {panoramic, 359}};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-10, 10);
  std::uniform_int_distribution<int> count(1, 7);
  for (const view &v : views) {
    set_view(v.kind, v.fov, 160, 120);
    for (int round = 0; round < 200; round++) {
      int n = count(random);
      begin_z_polygon();
      set_z_color_exact(vec3{1, 2, 3});
      begin_z_lines();
      begin_z_points();
      for (z_polygon **list : {&z_polygon_list, &z_line_list, &z_point_list}) {
        current_z_polygon = *list;
        for (int i = 0; i < n; i++) {
          vec3 p{coordinate(random), coordinate(random), coordinate(random)};
          if (round % 10 == 0 && i == 0) p = vec3_zero;  // through the eye
          add_z_vertex(p.x, p.y, p.z);
        }
      }
      z_clip_polygons();
      z_clip_lines();
      z_clip_points();
      for (z_polygon *list : {z_polygon_list, z_line_list, z_point_list})
        for (const z_polygon *p = list; p; p = p->next)
          for (const z_vertex *w = p->first; w; w = w->next) {
            ASSERT_TRUE(std::isfinite(w->x) && std::isfinite(w->y) && std::isfinite(w->z));
            // A polyline of one vertex draws nothing and is left alone.
            bool single = list == z_line_list && !p->first->next;
            // Polygons reach a pixel past the low sides, so that they fill
            // the first row and column.
            bool polygon = list == z_polygon_list;
            float low = polygon ? -1 : 0;
            if ((polygon || v.kind != perspective) && !single) {
              ASSERT_GE(w->x, low - 1e-3f) << v.kind << " " << v.fov << " round " << round;
              ASSERT_LE(w->x, 160 + 1e-3f);
              ASSERT_GE(w->y, low - 1e-3f);
              ASSERT_LE(w->y, 120 + 1e-3f);
            }
          }
      free_z_polygons(z_polygon_list);
      free_z_polygons(z_line_list);
      free_z_polygons(z_point_list);
    }
  }
}

}  // namespace

TEST_F(ZClip, PolygonsCoveringThePictureReachPastItsLowSides) {
  // A square far larger than the picture, in front of a perspective eye:
  // after the clip its top and left edges lie a pixel outside the picture.
  for (projection_kind kind : {perspective, orthographic}) {
    set_view(kind, 60, 160, 120);
    make_polygon({{-100, 5, -100}, {100, 5, -100}, {100, 5, 100}, {-100, 5, 100}});
    z_clip_polygons();
    float min_x = 1e9f, min_y = 1e9f, max_x = -1e9f, max_y = -1e9f;
    for (vec3 p : vertices_of(z_polygon_list)) {
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    EXPECT_NEAR(min_x, -1, 1e-3f) << kind;
    EXPECT_NEAR(min_y, -1, 1e-3f) << kind;
    EXPECT_NEAR(max_x, 160, 1e-3f) << kind;
    EXPECT_NEAR(max_y, 120, 1e-3f) << kind;
    free_z_polygons(z_polygon_list);
  }
}

TEST_F(ZClip, PerspectiveBorderVerticesCarryTheirOwnSurfacePoint) {
  // A sloping plane far wider than the picture, whose vertices carry their
  // own camera position in every value: wherever the clip puts a vertex,
  // on any of the four borders, its values are those of the point of the
  // plane that projects there.
  set_view(perspective, 60, 160, 120);
  const vec3 corners[4] = {{-60, 2, -3}, {60, 2, -3}, {60, 60, 40}, {-60, 60, 40}};
  begin_z_polygon();
  for (vec3 p : corners) {
    set_z_color_exact(p);
    set_z_location(p);
    set_z_parametric(vec3_scale(p, 0.1f));
    set_z_surface_vectors(p, vec3_scale(p, 2));
    add_z_vertex(p.x, p.y, p.z);
  }
  z_clip_polygons();
  bool on_side[4] = {false, false, false, false};  // x = -1, x = width, y = -1, y = height
  for (const z_vertex *v = z_polygon_list->first; v; v = v->next) {
    on_side[0] |= std::fabs(v->x + 1) < 1e-3f;
    on_side[1] |= std::fabs(v->x - 160) < 1e-3f;
    on_side[2] |= std::fabs(v->y + 1) < 1e-3f;
    on_side[3] |= std::fabs(v->y - 120) < 1e-3f;
    vec3 seen = project_point_depth(v->location);
    EXPECT_NEAR(seen.x, v->x, 0.01f);
    EXPECT_NEAR(seen.y, v->y, 0.01f);
    EXPECT_NEAR(seen.z, v->z, 1e-4f * std::fabs(v->z));
    expect_near(v->color, v->location, 1e-3);
    expect_near(v->parametric, vec3_scale(v->location, 0.1f), 1e-3);
    expect_near(v->surface_vector1, v->location, 1e-3);
    expect_near(v->surface_vector2, vec3_scale(v->location, 2), 1e-3);
  }
  for (int side = 0; side < 4; side++) EXPECT_TRUE(on_side[side]) << "side " << side;
}
