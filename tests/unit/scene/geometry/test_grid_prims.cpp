/*
 * Tests the functions that sample unit shapes into a grid of points, normals and tangents. The
 * shapes table pairs a filler with an implicit function that is zero on its surface, so one loop
 * can check the nodes of all the listed shapes; the other tests pin single nodes, counts and
 * closure flags. The resolution is global and not part of the grid: it has to be set before a
 * filler is called, and each fill overwrites the fixture's one grid.
 */
#include "scene/geometry/grid_prims.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class GridPrims : public ::testing::Test {
 protected:
  void SetUp() override {
    // Puts the global resolution back to 1, so a value set by an earlier test does not leak into
    // this one.
    init_grid_resolution();
    g = new_grid();
  }
  void TearDown() override { free_grid(g); }
  grid *g = nullptr;
};

TEST_F(GridPrims, ResolutionIsClampedToOneThroughThirtyTwo) {
  EXPECT_EQ(grid_resolution(), 1);
  const int cases[][2] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {32, 32}, {40, 32}};
  for (const auto &c : cases) {
    set_grid_resolution(c[0]);
    EXPECT_EQ(grid_resolution(), c[1]) << c[0];
  }
  // The last case left the resolution at its limit of 32, so this is the largest plane grid: 2 *
  // 32 cells each way, with nodes 0 to 64.
  fill_plane_grid(g);
  EXPECT_EQ(g->u_count, 64);
  EXPECT_EQ(g->v_count, 64);
  expect_near(g->points[grid_node(64, 64)], {1, 1, 0});
}

// The unit shape each filler samples, as an implicit function that is 0
// on it, with the kind's parameter.
struct shape_case {
  const char *name;
  // A plain function pointer, so the lambdas capture nothing and the angles and ratios are fixed
  // in the table.
  void (*fill)(grid *g);
  double (*on_shape)(vec3 p);
  int rows_per_n;  // 0: one row
};

const shape_case shapes[] = {
    {"sphere", [](grid *g) { fill_sphere_grid(g, 0, 360, -90, 90); },
     [](vec3 p) { return double(vec3_dot(p, p)) - 1; }, 1},
    {"sphere band", [](grid *g) { fill_sphere_grid(g, 30, 200, -40, 70); },
     [](vec3 p) { return double(vec3_dot(p, p)) - 1; }, 1},
    {"cylinder", [](grid *g) { fill_cylinder_grid(g, 0, 360); },
     [](vec3 p) { return double(p.x * p.x + p.y * p.y) - 1; }, 0},
    {"cone", [](grid *g) { fill_cone_grid(g, 0.25, 10, 300); },
     [](vec3 p) {
       // The radius shrinks linearly from 1 at z = -1 to the ratio 0.25 at z = 1; at z = 0 it is 1
       // - 0.5 * 0.75 = 0.625.
       double r = 1 - (p.z + 1) / 2 * 0.75;
       return std::sqrt(double(p.x * p.x + p.y * p.y)) - r;
     },
     0},
    {"paraboloid", [](grid *g) { fill_paraboloid_grid(g, 0, 360); },
     [](vec3 p) { return double(p.z) - (2 * (1 - double(p.x * p.x + p.y * p.y)) - 1); }, 1},
    {"hyperboloid1", [](grid *g) { fill_hyperboloid1_grid(g, 0.5, 0, 360); },
     [](vec3 p) {
       // The squared radius falls from 1 at z = -1 to 0.5 * 0.5 = 0.25 at z = 1.
       double h = (p.z + 1) / 2;
       return double(p.x * p.x + p.y * p.y) - ((1 - h) * (1 - h) * 0.75 + 0.25);
     },
     1},
    {"hyperboloid2", [](grid *g) { fill_hyperboloid2_grid(g, 0.5, 0, 360); },
     [](vec3 p) {
       // On the axis the root is 0.5 and z is 1; at radius 1 it is sqrt(2.25) = 1.5 and z is -1.
       double w2 = double(p.x * p.x + p.y * p.y);
       return double(p.z) - (1 - 2 * (std::sqrt(2 * w2 + 0.25) - 0.5));
     },
     1},
    {"disk", [](grid *g) { fill_disk_grid(g, 0, 360); },
     [](vec3 p) { return double(p.z); }, 0},
    {"ring", [](grid *g) { fill_ring_grid(g, 0.5, 0, 90); },
     [](vec3 p) { return double(p.z); }, 0},
    {"torus", [](grid *g) { fill_torus_grid(g, 0.25, 0, 360, 0, 360); },
     [](vec3 p) {
       // Unit z carries the tube radius in the instance's Z axis.
       double r = std::sqrt(double(p.x * p.x + p.y * p.y)) - 0.75;
       double z = 0.25 * p.z;
       return r * r + z * z - 0.0625;
     },
     2},
};

TEST_F(GridPrims, EveryNodeLiesOnItsUnitShapeWithTheNormalAcrossTheUTangent) {
  for (int n : {1, 2, 3, 8, 32}) {
    set_grid_resolution(n);
    for (const shape_case &s : shapes) {
      s.fill(g);
      EXPECT_EQ(g->u_count, 2 * n) << s.name;
      EXPECT_EQ(g->v_count, s.rows_per_n ? s.rows_per_n * n : 1) << s.name;
      // The counts are cells, so the nodes run up to and including them; on a closed grid this
      // covers the repeated seam column.
      for (int c = 0; c <= g->u_count; c++)
        for (int r = 0; r <= g->v_count; r++) {
          int k = grid_node(c, r);
          EXPECT_NEAR(s.on_shape(g->points[k]), 0, 1e-5) << s.name << " " << c << "," << r;
          EXPECT_NEAR(vec3_dot(g->normals[k], g->u_tangents[k]), 0, 1e-5) << s.name;
        }
    }
  }
}

TEST_F(GridPrims, FullSweepsCloseTheGridAndPartialOnesKeepTheirColumns) {
  set_grid_resolution(4);
  fill_sphere_grid(g, 0, 360, -90, 90);
  EXPECT_EQ(g->closed_in_u, 1);
  EXPECT_EQ(g->closed_in_v, 1);
  expect_near(g->points[grid_node(0, 0)], {0, 0, -1});
  expect_near(g->points[grid_node(3, 4)], {0, 0, 1});
  // 270..90 runs from -90 to 90 degrees.
  fill_sphere_grid(g, 270, 90, -90, 90);
  EXPECT_EQ(g->closed_in_u, 0);
  EXPECT_EQ(g->u_count, 8);
  // The sweep is 180 degrees over 8 columns, 22.5 each, so column 4 is at angle 0. Row 2 of 4 is
  // the equator.
  expect_near(g->points[grid_node(0, 2)], {0, -1, 0});
  expect_near(g->points[grid_node(4, 2)], {1, 0, 0});
  expect_near(g->points[grid_node(8, 2)], {0, 1, 0});
  // A band from the south pole to the equator.
  fill_sphere_grid(g, 0, 360, -90, 0);
  EXPECT_EQ(g->closed_in_v, 0);
  expect_near(g->points[grid_node(2, 0)], {0, 0, -1});
  EXPECT_NEAR(g->points[grid_node(2, 4)].z, 0, 1e-6);
  fill_torus_grid(g, 0.25, 0, 360, 0, 180);
  EXPECT_EQ(g->closed_in_u, 1);
  EXPECT_EQ(g->closed_in_v, 0);
}

TEST_F(GridPrims, DegenerateRatiosGiveTheApexAndRadialNormals) {
  set_grid_resolution(3);
  fill_cone_grid(g, 0, 0, 360);
  for (int c = 0; c <= 6; c++) expect_near(g->points[grid_node(c, 1)], {0, 0, 1});
  // With ratio 0 the top row has radius 0, so its radial direction cannot be had from the
  // position; the normal must still have a radial part of length 1 there.
  fill_hyperboloid1_grid(g, 0, 0, 360);
  for (int r = 0; r <= 3; r++)
    for (int c = 0; c <= 6; c++) {
      vec3 nrm = g->normals[grid_node(c, r)];
      EXPECT_NEAR(nrm.x * nrm.x + nrm.y * nrm.y, 1, 1e-5);
    }
}

TEST_F(GridPrims, ResolutionOneSphereHasTwoColumnsAndOneRow) {
  fill_sphere_grid(g, 0, 360, -90, 90);
  EXPECT_EQ(g->u_count, 2);
  EXPECT_EQ(g->v_count, 1);
  expect_near(g->parametrics[grid_node(1, 1)], {0.5, 1, 1});
}

// Every node's normal is the unit shape's own: parallel to the gradient
// of its implicit function there, with the v tangent across it too.
TEST_F(GridPrims, EveryNormalIsAlongTheGradientOfItsUnitShape) {
  set_grid_resolution(6);
  for (const shape_case &s : shapes) {
    s.fill(g);
    double worst = 0, worst_v = 0;
    for (int c = 0; c <= g->u_count; c++)
      for (int r = 0; r <= g->v_count; r++) {
        int k = grid_node(c, r);
        vec3 p = g->points[k], n = g->normals[k], v = g->v_tangents[k];
        const double h = 1e-4;
        double grad[3];
        for (int axis = 0; axis < 3; axis++) {
          vec3 a = p, b = p;
          (&a.x)[axis] += float(h);
          (&b.x)[axis] -= float(h);
          // Central difference. It divides by the step really taken, because p + h and p - h are
          // rounded to float and are not exactly 2h apart.
          grad[axis] = (s.on_shape(a) - s.on_shape(b)) / (double((&a.x)[axis]) - (&b.x)[axis]);
        }
        double gn = std::sqrt(grad[0] * grad[0] + grad[1] * grad[1] + grad[2] * grad[2]);
        double nn = vec3_length(n);
        double cosine = (grad[0] * n.x + grad[1] * n.y + grad[2] * n.z) / (gn * nn);
        // The sign is dropped, so a normal may point to either side. The cap at 1 matters:
        // rounding could push the cosine above it, acos would give NaN, and std::max would then
        // keep the old worst and hide the node.
        worst = std::max(worst, std::acos(std::min(1.0, std::fabs(cosine))));
        // Divided by both lengths, so the bound is on the angle and does not depend on how long
        // the tangents are.
        worst_v = std::max(worst_v, std::fabs(double(vec3_dot(n, v))) / (nn * vec3_length(v)));
      }
    EXPECT_LT(worst, 2e-3) << s.name;
    EXPECT_LT(worst_v, 1e-5) << s.name;
  }
}

}  // namespace
