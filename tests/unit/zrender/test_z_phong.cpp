// The per-pixel scan converter with a shader that reports what it is
// given: locations interpolated linearly in parallel views and by depth
// in perspective, one run per drawn pixel, none for hidden ones or on a
// shared edge twice.
#include "display/display.h"
#include "scene/coords.h"
#include "scene/shading_hooks.h"
#include "scene/state_vars.h"
#include "zrender/z_buffer.h"
#include "zrender/z_phong.h"
#include "zrender/z_pipeline.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace {
vec3 last_location;
int runs = 0;
std::map<std::pair<int, int>, int> runs_at;

vec3 location_as_color(shade_context &c, const attributes &, const ray_hit &) {
  runs++;
  last_location = get_sample_location(c, world_coords);
  return vec3{last_location.x / 100, last_location.y / 100, 0};
}

class ZPhong : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_z_pipeline();
    init_z_buffers();
    init_coords();
    init_display();
    display_set_no_buffer(0);
    display_open("z", 100, 100, 300, 300);
    display_set_color(0, 0, 0);
    display_clear();
    open_z_buffer(100, 100);
    clear_z_buffer();
    set_shade_point_hook(location_as_color);
    runs = 0;
    runs_at.clear();
  }
  void TearDown() override {
    set_shade_point_hook(nullptr);
    render_state.projection = perspective;
  }
  // A triangle whose vertices carry their pixel x and y as locations.
  static void triangle(vec3 a, vec3 b, vec3 c) {
    begin_z_polygon()->color_kind = exact_values;
    for (vec3 p : {a, b, c}) {
      set_z_color_exact(vec3{0, 0, 1});
      set_z_location(vec3{p.x, p.y, 0});
      set_z_parametric(vec3{0, 0, 1});
      add_z_vertex(p.x, p.y, p.z);
    }
    build_z_edges();
    phong_scan_polygons();
  }
  static int red_at(int x, int y) {
    int r, g, b;
    display_pixel_rgb(x, y, &r, &g, &b);
    return r;
  }
};

TEST_F(ZPhong, ParallelViewsInterpolateLocationsLinearlyWhateverTheDepth) {
  render_state.projection = orthographic;
  // Depths 0 (a vertex on the eye's plane), 5 and 40: in a parallel view
  // depth is camera y and must not weight the locations.
  triangle({10, 10, 0}, {90, 10, 5}, {10, 90, 40});
  EXPECT_GT(runs, 2000);
  for (auto [x, y] : {std::pair{20, 20}, std::pair{50, 30}, std::pair{30, 60}})
    EXPECT_NEAR(red_at(x, y), int(255 * x / 100.0), 2) << x << "," << y;
}

TEST_F(ZPhong, PerspectiveViewsUndoTheDepthWeights) {
  render_state.projection = perspective;
  // One depth everywhere: the weights cancel exactly.
  triangle({10, 10, -0.2f}, {90, 10, -0.2f}, {10, 90, -0.2f});
  for (auto [x, y] : {std::pair{20, 20}, std::pair{50, 30}, std::pair{30, 60}})
    EXPECT_NEAR(red_at(x, y), int(255 * x / 100.0), 2) << x << "," << y;
}

TEST_F(ZPhong, TheShaderRunsOncePerDrawnPixelAndNeverForHiddenOnes) {
  render_state.projection = orthographic;
  // Two triangles sharing the diagonal of a square: every pixel once.
  triangle({10, 10, 5}, {50, 10, 5}, {50, 50, 5});
  int first = runs;
  triangle({10, 10, 5}, {50, 50, 5}, {10, 50, 5});
  int drawn = 0;
  for (int y = 0; y <= 100; y++)
    for (int x = 0; x <= 100; x++) drawn += *z_cell(current_z_buffer(), x, y) != infinity;
  EXPECT_EQ(runs, drawn);
  EXPECT_EQ(drawn, 40 * 40);
  // A farther square behind it: no shader runs at all.
  runs = 0;
  triangle({12, 12, 9}, {48, 12, 9}, {48, 48, 9});
  EXPECT_EQ(runs, 0);
  EXPECT_GT(first, 0);
}

TEST_F(ZPhong, ZBufferWeightsByProjection) {
  render_state.projection = orthographic;
  EXPECT_EQ(z_location_weight(7), 1);
  EXPECT_EQ(z_location_unweight(0), 1);
  render_state.projection = perspective;
  EXPECT_EQ(z_location_weight(-0.25f), -0.25f);
  EXPECT_EQ(z_location_unweight(-0.25f), -4);
  EXPECT_EQ(z_location_unweight(0), 1);
}
}  // namespace
