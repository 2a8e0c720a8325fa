// Edges drawn through the z pipeline: depth-tested lines from the work
// arrays, clipped or projected, and narrow quads.
#include "scene/geometry/xform_b_rep.h"
#include "scene/project_points.h"
#include "zrender/render_lines.h"
#include "zrender/z_buffer.h"
#include "zrender/z_pipeline.h"
#include "line_picture_support.h"
#include "tessellation_support.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {
// A projected end: pixel x, pixel y, depth and colour.
z_vertex z_end(float x, float y, float depth, vec3 color) {
  // Value-initialising zeroes whatever z_vertex fields are not set here, so a test never passes an
  // indeterminate value to the renderer.
  z_vertex v{};
  v.x = x, v.y = y, v.z = depth;
  v.color = color;
  return v;
}

class RenderLines : public ::testing::Test {
 protected:
  // The 120 by 90 picture is opened first and the z buffer is given the same size, then selected
  // and cleared before a test draws. Flat mode and white are the starting state; a test that needs
  // another mode or colour sets it after this.
  void SetUp() override {
    open_line_picture(perspective, 60, 120, 90);
    reset_tessellation_modules();
    reset_xform_b_rep();
    init_z_pipeline();
    init_z_buffers();
    reset_render_lines();
    select_z_buffer(open_z_buffer(120, 90));
    clear_z_buffer();
    set_z_mode(flat_z_mode);
    set_z_color(1, 1, 1);
  }
  void TearDown() override { reset_render_lines(); }

  // A unit cube 5 in front of the eye, its work arrays in camera
  // coordinates and projected.
  surface *cube() {
    surface *s = block_b_rep();
    bind_point_geometries(s, s->geometry);
    bind_vertex_geometries(s, s->geometry);
    load_point_data(s->topology);
    load_vertex_data(s->topology);
    // The three axes are the identity, so the cube is moved without turning or scaling. Projection
    // comes after the move because it must see the camera coordinates.
    transform_point_data(trans{vec3{0.5f, 5, 0.3f}, vec3{1, 0, 0}, vec3{0, 1, 0}, vec3{0, 0, 1}});
    project_point_data_3d();
    return s;
  }
};

TEST_F(RenderLines, EdgesDrawTheSameClippedOrProjected) {
  surface *s = cube();
  // This pass, with the flag false, draws from the projections that cube() stored; the second pass
  // draws the same edges with the flag true.
  for (const edge *e = s->topology->edges; e; e = e->next)
    render_line(e->first_vertex, e->second_vertex, false);
  auto projected = picture_words();
  EXPECT_GT(lit_pixels().size(), 100u);
  EXPECT_EQ(z_line_list, nullptr);
  // Pixels and depths must both be reset. With old pixels left, the second picture would contain
  // the first, and old depths could hide the new lines.
  display_set_color(0, 0, 0);
  display_clear();
  clear_z_buffer();
  for (const edge *e = s->topology->edges; e; e = e->next)
    render_line(e->first_vertex, e->second_vertex, true);
  // The same lines within a pixel: every lit pixel has a lit neighbour in
  // the other drawing.
  auto clipped = picture_words();
  int w = picture_width, h = picture_height;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (!clipped[std::size_t(y * w + x)]) continue;
      bool near = false;
      // Searches the 3 by 3 block about the pixel, because the two paths may round differently. At
      // the corner (0, 0) the range test leaves x and y from 0 to 1, which keeps the index inside
      // the picture.
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < w && ny < h && projected[std::size_t(ny * w + nx)])
            near = true;
        }
      EXPECT_TRUE(near) << x << "," << y;
    }
}

TEST_F(RenderLines, VertexShadingWithASecondShaderTakesThePointColours) {
  surface *s = cube();
  // The points are red while the current z colour is green, so the red lit pixels expected below
  // can come only from the point data.
  for (point *p = s->topology->points; p; p = p->next) {
    point_data &d = point_data_of(p);
    d.r = 1, d.g = 0, d.b = 0;
  }
  set_z_color(0, 1, 0);
  set_line_shading(vertex_shading, true);
  set_z_mode(gouraud_z_mode);
  const edge *e = s->topology->edges;
  render_line(e->first_vertex, e->second_vertex, false);
  auto lit = lit_pixels();
  ASSERT_FALSE(lit.empty());
  for (const lit_pixel &p : lit) {
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
  }
}

TEST_F(RenderLines, WideSegmentIsAQuadAboutTheSegment) {
  // The bounds follow from the half width of 2: x from 20 - 2 = 18 to 80 + 2 = 82, and y from 28
  // to 32.
  render_wide_segment(z_end(20, 30, 0.5f, vec3{1, 1, 1}), z_end(80, 30, 0.5f, vec3{1, 1, 1}), 2);
  for (const lit_pixel &p : lit_pixels()) {
    EXPECT_GE(p.x, 18);
    EXPECT_LE(p.x, 82);
    EXPECT_LE(std::abs(p.y - 30), 2);
  }
  EXPECT_NE(pixel_red(50, 30), 0);
  EXPECT_NE(pixel_red(50, 31), 0);
}

TEST_F(RenderLines, ZeroLengthWideSegmentDrawsAFiniteSquare) {
  z_vertex a = z_end(40, 40, 0.5f, vec3{1, 1, 1});
  // Identical ends give the segment no direction, so a plain division by its length would be by
  // zero.
  render_wide_segment(a, a, 2);
  auto lit = lit_pixels();
  EXPECT_FALSE(lit.empty());
  for (const lit_pixel &p : lit) {
    EXPECT_LE(std::abs(p.x - 40), 2);
    EXPECT_LE(std::abs(p.y - 40), 2);
  }
  // Ends a hair apart: the same.
  z_vertex b = a;
  b.x += 1e-8f;
  render_wide_segment(a, b, 2);
  // Nothing is cleared between the two draws, so an equal count means the second lit no pixel
  // outside the first square.
  EXPECT_EQ(lit_pixels().size(), lit.size());
}

TEST_F(RenderLines, WideLineFreesItsLineList) {
  surface *s = cube();
  for (const edge *e = s->topology->edges; e; e = e->next) {
    // The last argument alternates with the parity of the edge id, so even and odd edges take
    // different settings of it.
    render_wide_line(e->first_vertex, e->second_vertex, 1, e->id % 2 == 0);
    EXPECT_EQ(z_line_list, nullptr);
  }
  EXPECT_GT(lit_pixels().size(), 200u);
}

TEST_F(RenderLines, FartherLinesHideBehindNearerOnes) {
  // The near red quad at depth 0.2 is drawn before the far green line at 0.9. Without a depth test
  // the later green would win at the crossing, (55, 40).
  render_wide_segment(z_end(10, 40, 0.2f, vec3{1, 0, 0}), z_end(100, 40, 0.2f, vec3{1, 0, 0}), 2);
  begin_z_lines();
  set_z_color(0, 1, 0);
  add_z_vertex(55, 10, 0.9f);
  add_z_vertex(55, 80, 0.9f);
  z_render_lines();
  EXPECT_EQ(pixel_red(55, 40), 255);
  int r, g, b2;
  // Row 20 is well clear of the quad about row 40, so green here shows that the line was drawn and
  // is hidden just where the quad covers it.
  display_pixel_rgb(55, 20, &r, &g, &b2);
  EXPECT_EQ(g, 255);
}
}  // namespace
