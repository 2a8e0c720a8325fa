/*
 * Checks the records that the z pipeline builds, copies and draws, with no clipping or scan
 * conversion. Most tests open a polygon, set the running values and then add vertices, and that
 * order matters because a vertex takes the values in force when it is added. The lists and the
 * current polygon are globals, so the fixture initialises the pipeline before each test and
 * releases the polygon and hole lists after it.
 */
#include "display/display.h"
#include "zrender/z_pipeline.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

class ZPipeline : public ::testing::Test {
 protected:
  void SetUp() override { init_z_pipeline(); }
  void TearDown() override {
    free_z_polygons(z_polygon_list);
    free_z_polygons(z_hole_list);
  }
};

TEST_F(ZPipeline, RunStartValues) {
  begin_z_polygon();
  add_z_vertex(1, 2, 3);
  const z_vertex *v = z_polygon_list->first;
  expect_near(vec3{v->x, v->y, v->z}, vec3{1, 2, 3});
  expect_near(v->color, vec3_zero);
  expect_near(v->location, vec3_zero);
  expect_near(v->parametric, vec3_zero);
  expect_near(v->surface_vector1, vec3{1, 0, 0});
  expect_near(v->surface_vector2, vec3{0, 1, 0});
  EXPECT_EQ(z_polygon_list->count, 1);
  EXPECT_EQ(z_polygon_list->orientation, 0);
}

// set_z_color clamps to 0..1, so (1.5, -0.2, 0.5) is stored as (1, 0, 0.5), and it switches the
// polygon to vertex_colors only once a vertex exists. set_z_color_exact keeps values outside that
// range and switches the kind at once.
TEST_F(ZPipeline, ColorKinds) {
  begin_z_polygon();
  set_z_color(1.5f, -0.2f, 0.5f);
  EXPECT_EQ(z_polygon_list->color_kind, one_color);  // before the first vertex
  add_z_vertex(0, 0, 0);
  expect_near(z_polygon_list->first->color, vec3{1, 0, 0.5f});
  set_z_color(0.2f, 0.2f, 0.2f);
  EXPECT_EQ(z_polygon_list->color_kind, vertex_colors);
  free_z_polygon(z_polygon_list);

  begin_z_polygon();
  set_z_color_exact(vec3{2, -3, 4});
  EXPECT_EQ(z_polygon_list->color_kind, exact_values);  // even with no vertex
  add_z_vertex(0, 0, 0);
  expect_near(z_polygon_list->first->color, vec3{2, -3, 4});
}

// Each new hole goes to the head of the list and becomes current, so vertices added next belong to
// the newest hole.
TEST_F(ZPipeline, HolesChainLaterFirst) {
  begin_z_polygon();
  z_polygon *a = begin_z_hole();
  z_polygon *b = begin_z_hole();
  EXPECT_EQ(z_hole_list, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(current_z_polygon, b);
}

TEST_F(ZPipeline, CopySwapFree) {
  begin_z_polygon();
  for (int i = 0; i < 3; i++) add_z_vertex(float(i), 0, 0);
  z_polygon *copy = copy_z_polygon(z_polygon_list);
  // The vertices are duplicated but the count is not carried over: the copy holds three vertices
  // and still reports 0.
  EXPECT_EQ(copy->count, 0);
  ASSERT_NE(copy->first, z_polygon_list->first);
  EXPECT_EQ(copy->last->x, 2);
  z_polygon *empty = new_z_polygon(vertex_colors);
  z_polygon *after = new_z_polygon(one_color);
  empty->next = after;
  // The swap exchanges contents but leaves each next link in place, so a polygon can be replaced
  // without breaking its chain.
  swap_z_polygons(empty, copy);
  EXPECT_EQ(empty->next, after);
  EXPECT_EQ(empty->color_kind, one_color);
  EXPECT_EQ(copy->color_kind, vertex_colors);
  EXPECT_EQ(copy->first, nullptr);
  free_z_polygon(copy);  // a polygon without vertices
  EXPECT_EQ(copy, nullptr);
  free_z_polygons(empty);
  EXPECT_EQ(empty, nullptr);
  // Released records are handed out again.
  z_polygon *again = new_z_polygon(one_color);
  EXPECT_TRUE(again == after || again->first == nullptr);
  free_z_polygon(again);
}

TEST_F(ZPipeline, PrintsColourSlots) {
  stop_result r = run_to_stop([] {
    begin_z_polygon();
    set_z_color(1, 0, 0);
    add_z_vertex(0, 0, 0);
    print_z_polygon(z_polygon_list);
  });
  EXPECT_TRUE(r.returned);
  EXPECT_NE(r.output.find("z_polygon = "), std::string::npos);
  EXPECT_NE(r.output.find("1) vector =  1.00000E+00 0.00000E+00 0.00000E+00"), std::string::npos)
      << r.output;
}

TEST_F(ZPipeline, DrawsOutlinesWithoutADepthBuffer) {
  init_display();
  display_set_no_buffer(0);
  display_open("z", 20, 20, 300, 300);
  display_set_color(0, 0, 0);
  display_clear();
  begin_z_polygon();
  set_z_color(1, 0, 0);
  // Fractions are dropped, not rounded: 2.7 becomes 2, which puts the closing edge on the exact
  // diagonal through (7, 7).
  add_z_vertex(2.7f, 2.2f, 0);
  add_z_vertex(12, 2, 0);
  add_z_vertex(12, 12, 0);
  // A polygon without vertices in the chain must not upset the drawing.
  z_polygon *empty = new_z_polygon(one_color);
  z_polygon_list->next = empty;
  draw_z_polygons(z_polygon_list);
  int r, g, b;
  display_pixel_rgb(7, 2, &r, &g, &b);
  EXPECT_EQ(r, 255);
  display_pixel_rgb(12, 7, &r, &g, &b);
  EXPECT_EQ(r, 255);
  display_pixel_rgb(7, 7, &r, &g, &b);  // on the closing edge from (12, 12) to (2, 2)
  EXPECT_EQ(r, 255);
  display_pixel_rgb(10, 4, &r, &g, &b);  // inside: outlines only
  EXPECT_EQ(r, 0);
}

}  // namespace
