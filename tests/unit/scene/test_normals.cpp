/*
 * Checks the normal and the two surface axes u and v that normal_at_point and
 * surface_axes_at_point give for a hit. An instance is built from just a kind and its data, and
 * points are in the unit space of the shape. Simple shapes answer from the point, while meshes,
 * volumes and shaded polygons and triangles take their normal from the hit_records passed beside
 * the instance. The results are not brought to unit length, and kinds without a surface stop the
 * program.
 */
#include "base/console.h"
#include "scene/geometry/volumes.h"
#include "scene/geometry.h"
#include "scene/normals.h"
#include "scene/ray_objects.h"
#include "ray_inst_support.h"
#include "test_support.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// The records of a hit of a kind that keeps none.
const hit_records no_records{};

class Normals : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    reset_volumes();
    reset_console();
  }
  void TearDown() override { reset_console(); }
};

// Everything but the kind and its data is zeroed, so the test of the mesh-like kinds sets
// inst.mesh_data itself.
ray_object_inst inst_of(primitive_kind kind, kind_data data = {}) {
  ray_object_inst inst{};
  inst.kind = int(kind);
  set_kind_data(inst, data);
  return inst;
}

TEST_F(Normals, ExactShapes) {
  struct normal_case {
    const char *name;
    primitive_kind kind;
    kind_data data;
    vec3 p;
    vec3 normal;
  };
  // The normals need not have length 1 or point outwards: the block's bottom gives +z. On the
  // outside of the torus x is 1 - 2/3 = 1/3; on its top a unit z of 1 stands for 1/3 at full size,
  // and the scale enters once more in the gradient, giving 1/9.
  const normal_case cases[] = {
      {"sphere", primitive_kind::sphere, {}, {0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}},
      {"cylinder", primitive_kind::cylinder, {}, {0, 1, 0.5f}, {0, 1, 0}},
      {"paraboloid", primitive_kind::paraboloid, {}, {0.5f, 0, 0}, {0.5f, 0, 0.25f}},
      {"plane", primitive_kind::plane, {}, {3, 4, 0}, {0, 0, 1}},
      {"disk", primitive_kind::disk, {}, {0.5f, 0, 0}, {0, 0, 1}},
      {"ring", primitive_kind::ring, 0.5f, {0.7f, 0, 0}, {0, 0, 1}},
      {"triangle", primitive_kind::triangle, {}, {0, 0, 0}, {0, 0, 1}},
      {"parallelogram", primitive_kind::parallelogram, {}, {0, 0, 0}, {0, 0, 1}},
      {"polygon", primitive_kind::polygon, {}, {0, 0, 0}, {0, 0, 1}},
      {"points", primitive_kind::points, {}, {0, 0, 0}, {0, 0, 1}},
      {"lines", primitive_kind::lines, {}, {0, 0, 0}, {0, 0, 1}},
      {"block bottom", primitive_kind::block, {}, {0.5f, 0.5f, -1}, {0, 0, 1}},
      {"block side", primitive_kind::block, {}, {1, 0.5f, 0.5f}, {1, 0, 0}},
      {"block back", primitive_kind::block, {}, {0.5f, -1, 0.2f}, {0, 1, 0}},
      // Outer equator and top of a tube of radius 1/3 around a ring of 2/3.
      {"torus outside", primitive_kind::torus, 1 / 3.0f, {1, 0, 0}, {1 / 3.0f, 0, 0}},
      {"torus top", primitive_kind::torus, 1 / 3.0f, {0, 2 / 3.0f, 1}, {0, 0, 1 / 9.0f}},
      // Half the gradients of their unit shapes, as for the others.
      {"hyperboloid1", primitive_kind::hyperboloid1, 0.5f, {1, 0, -1}, {1, 0, 0.375f}},
      {"hyperboloid2", primitive_kind::hyperboloid2, 0.5f, {1, 0, -1}, {1, 0, 0.375f}},
  };
  for (const normal_case &c : cases) {
    ray_object_inst inst = inst_of(c.kind, c.data);
    SCOPED_TRACE(c.name);
    expect_near(normal_at_point(&inst, no_records, c.p), c.normal);
  }
}

TEST_F(Normals, ConeNormalIsPerpendicularToItsSide) {
  for (float q : {0.0f, 0.5f, 2.0f}) {
    ray_object_inst inst = inst_of(primitive_kind::cone, q);
    for (float z : {-1.0f, 0.0f, 0.5f}) {
      // The radius runs linearly from 1 at z = -1 to q at z = 1; q = 0.5 gives 0.75 at z = 0.
      float r = (q - 1) * (z + 1) / 2 + 1;
      vec3 n = normal_at_point(&inst, no_records, {r, 0, z});
      vec3 side = {q - 1, 0, 2};  // from radius 1 at z = -1 to q at z = 1
      EXPECT_NEAR(vec3_dot(n, side), 0, 1e-6) << q << " " << z;
      // The dot product is 0 for either sign and for a zero vector too; this settles that the
      // normal points outwards.
      EXPECT_GT(n.x, 0);
    }
  }
}

// The field of the metaballs at a point of full size about the blob's
// centre.
float blob_field(const metaball *balls, vec3 p) {
  // Each ball's field is asked for at the offset from its own centre, and a null list gives 0.
  float f = 0;
  for (const metaball *m = balls; m; m = m->next) f += metaball_field(m, vec3_subtract(p, m->centre));
  return f;
}

// The gradient is taken in the unit space of the point, where the
// blob's box is not a cube: the field there is that of the point scaled
// up to full size.
TEST_F(Normals, BlobNormalIsMinusTheGradientOfTheField) {
  metaball *balls = new_metaball(-0.5, 0, 0, 1.5, 1);
  balls->next = new_metaball(0.6, 0.2, 0, 1.2, 2);
  blob_data blob{0.3f, {2, 1.5f, 1.5f}, balls};
  ray_object_inst inst = inst_of(primitive_kind::blob, blob);
  const vec3 points[] = {{0.1f, 0.1f, 0.2f}, {-0.3f, 0.2f, -0.1f}, {0.35f, 0.05f, 0.3f},
                         {-0.9f, 0, 0}};
  // Dividing the difference of two samples by 2h = 0.002 magnifies float rounding 500 times, so
  // the comparison below needs a tolerance as wide as 2e-3.
  const float h = 1e-3f;
  for (vec3 p : points) {
    vec3 gradient;
    // g[0], g[1] and g[2] reach x, y and z, which needs the three floats to lie side by side in
    // that order; a and b are stepped the same way.
    float *g = &gradient.x;
    for (int axis = 0; axis < 3; axis++) {
      vec3 a = p, b = p;
      (&a.x)[axis] += h;
      (&b.x)[axis] -= h;
      // Stepping before the scaling keeps the gradient in unit space: a step h along x becomes 2h
      // at full size, so the scale 2 ends up in the result.
      g[axis] = (blob_field(balls, vec3_multiply(a, blob.axis_scales)) -
                 blob_field(balls, vec3_multiply(b, blob.axis_scales))) /
                (2 * h);
    }
    expect_near(normal_at_point(&inst, no_records, p), vec3_negate(gradient), 2e-3);
  }
  // Beyond every ball the field is flat.
  expect_near(normal_at_point(&inst, no_records, {0, 1, 1}), vec3_zero, 0);
  free_metaballs(balls);
}

// With all four corners alike the interpolation gives c whatever the fractions, so the result
// tells which record was read.
interpolation patch_of(vec3 c) { return {0.25f, 0.5f, 0.75f, c, c, c, c}; }

TEST_F(Normals, MeshLikeKindsReadTheRecordsOfTheirHit) {
  ray_mesh_data mesh{};
  hit_records hit{};
  hit.face_normal = {1, 0, 0};
  hit.corners[corner_normals] = patch_of({0, 1, 0});
  hit.corners[corner_u_tangents] = patch_of({0, 0, 2});
  hit.corners[corner_v_tangents] = patch_of({3, 0, 0});
  volume *flat_volume = new_volume(0, 0, 0.5);
  // The volumes differ only in the second argument, which decides between the face normal and the
  // corner normals, as the second field of mesh_data does.
  volume *smooth_volume = new_volume(0, 1, 0.5);
  struct hit_case {
    const char *name;
    primitive_kind kind;
    kind_data data;
    vec3 normal;
  };
  const hit_case cases[] = {
      {"shaded polygon", primitive_kind::shaded_polygon, {}, {0, 1, 0}},
      {"flat mesh", primitive_kind::mesh, mesh_data{nullptr, 0}, {1, 0, 0}},
      {"smooth mesh", primitive_kind::mesh, mesh_data{nullptr, 1}, {0, 1, 0}},
      {"flat volume", primitive_kind::volume, flat_volume, {1, 0, 0}},
      {"smooth volume", primitive_kind::volume, smooth_volume, {0, 1, 0}},
  };
  for (const hit_case &c : cases) {
    SCOPED_TRACE(c.name);
    ray_object_inst inst = inst_of(c.kind, c.data);
    inst.mesh_data = &mesh;
    expect_near(normal_at_point(&inst, hit, vec3_zero), c.normal);
    vec3 u, v;
    surface_axes_at_point(&inst, hit, vec3_zero, c.normal, u, v);
    // The flat kinds take their axes from the tangents too, and the lengths 2 and 3 show that
    // nothing is normalised.
    expect_near(u, {0, 0, 2});
    expect_near(v, {3, 0, 0});
  }
  // A shaded triangle interpolates its own corner normals.
  interpolation corners = {0.5f, 0, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}};
  ray_object_inst triangle = inst_of(primitive_kind::shaded_triangle);
  hit_records triangle_hit{};
  // This kind reads normal_patch, not the corners array. The result is the mean of the first two
  // corner normals, left at length 0.71.
  triangle_hit.normal_patch = corners;
  expect_near(normal_at_point(&triangle, triangle_hit, vec3_zero), {0.5f, 0.5f, 0});
  free_volume(flat_volume);
  free_volume(smooth_volume);
}

TEST_F(Normals, SurfaceAxes) {
  struct axes_case {
    const char *name;
    primitive_kind kind;
    vec3 p;
    vec3 n;
    vec3 u;
    vec3 v;
  };
  // On the disk and ring u runs round the centre, as (-y, x, 0), and v towards it, both as long as
  // the distance from the centre: the ring point (0, 0.8, 0) gives (-0.8, 0, 0) and (0, -0.8, 0).
  const axes_case cases[] = {
      {"sphere", primitive_kind::sphere, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"torus", primitive_kind::torus, {0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {"blob", primitive_kind::blob, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"cylinder", primitive_kind::cylinder, {0, 2, 0.5f}, {0, 2, 0}, {-2, 0, 0}, {0, 0, 1}},
      {"plane", primitive_kind::plane, {3, 4, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {"shaded triangle", primitive_kind::shaded_triangle, {0, 0, 0}, {0, 0, 1}, {1, 0, 0},
       {0, 1, 0}},
      {"disk", primitive_kind::disk, {0.5f, 0, 0}, {0, 0, 1}, {0, 0.5f, 0}, {-0.5f, 0, 0}},
      {"ring", primitive_kind::ring, {0, 0.8f, 0}, {0, 0, 1}, {-0.8f, 0, 0}, {0, -0.8f, 0}},
      {"block side", primitive_kind::block, {1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {"block top", primitive_kind::block, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const axes_case &c : cases) {
    SCOPED_TRACE(c.name);
    ray_object_inst inst = inst_of(c.kind);
    vec3 u, v;
    surface_axes_at_point(&inst, no_records, c.p, c.n, u, v);
    expect_near(u, c.u);
    expect_near(v, c.v);
  }
}

TEST_F(Normals, KindsWithoutASurfaceAreNotHandled) {
  // kind is captured by value because the parameter is gone by the time run_to_stop runs the
  // closure.
  auto normal_of = [](primitive_kind kind) {
    return [kind] {
      ray_object_inst inst = inst_of(kind);
      normal_at_point(&inst, no_records, vec3_zero);
    };
  };
  auto axes_of = [](primitive_kind kind) {
    return [kind] {
      ray_object_inst inst = inst_of(kind);
      vec3 u, v;
      surface_axes_at_point(&inst, no_records, vec3_zero, vec3_z, u, v);
    };
  };
  const std::function<void()> codes[] = {normal_of(primitive_kind::complex_object),
                                         normal_of(primitive_kind::spot_light),
                                         axes_of(primitive_kind::point_light)};
  for (const std::function<void()> &code : codes) {
    stop_result r = run_to_stop(code);
    EXPECT_EQ(r.status, 3);
    // rfind from position 0 can match only at the start, so nothing may be printed ahead of the
    // message; the line number after it is left open.
    EXPECT_EQ(r.output.rfind("Case value not handled on line ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("of file normals.cpp"), std::string::npos) << r.output;
  }
}

}  // namespace
