/*
 * Checks how a hit point becomes texture coordinates, and the angle functions beneath that. The
 * tests build a ray instance of some primitive kind, pass it to texture_coords with hit records
 * and a point, and compare the vector that comes back. Most kinds work from the point and the
 * instance's sweeps or parameter, while a mesh takes its answer from the records of the hit. The
 * fixture sets up the math and vector modules before each test.
 */
#include "scene/geometry.h"
#include "scene/ray_objects.h"
#include "zrender/textures.h"
#include "ray_inst_support.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
// The records of a hit of a kind that keeps none.
const hit_records no_records{};


class Textures : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
  }
};

ray_object_inst make_inst(primitive_kind kind, float k = 0) {
  ray_object_inst inst{};
  inst.kind = int(kind);
  set_full_sweeps(inst);
  // A k of 0 means no parameter: the kind data is then left as the zeroed instance has it.
  if (k != 0) set_kind_data(inst, k);
  return inst;
}

TEST_F(Textures, CoordinatesPerKind) {
  using enum primitive_kind;
  struct texture_case {
    const char *name;
    primitive_kind kind;
    float k;
    vec3 point, expected;
  };
  // Angles run as fractions of the sweep: (0, -1) lies at 270 degrees, and 270 / 360 gives the
  // 0.75 of "cylinder bottom". Planes keep the part above the floor, so -0.75 becomes 0.25. Block
  // faces map -1..1 to 0..1, and -z mirrors x: 0.5 gives (1 - 0.5) / 2 = 0.25.
  const texture_case cases[] = {
      {"sphere at x", sphere, 0, {1, 0, 0}, {0, 0.5f, 1}},
      {"sphere at y", sphere, 0, {0, 1, 0}, {0.25f, 0.5f, 1}},
      {"sphere pole", sphere, 0, {0, 0, 1}, {0.25f, 1, 1}},
      {"plane repeats", plane, 0, {2.25f, -0.75f, 0}, {0.25f, 0.25f, 1}},
      {"cylinder bottom", cylinder, 0, {0, -1, -1}, {0.75f, 0, 1}},
      {"cylinder top", cylinder, 0, {-1, 0, 1}, {0.5f, 1, 1}},
      {"paraboloid rim", paraboloid, 0, {1, 0, -1}, {0, 0, 1}},
      {"disk centre", disk, 0, {0, 0, 0}, {0.25f, 1, 1}},
      {"ring outer rim", ring, 0.5f, {1, 0, 0}, {0, 0, 1}},
      {"ring inner rim", ring, 0.5f, {0, 0.5f, 0}, {0.25f, 1, 1}},
      {"triangle corner", triangle, 0, {-1, 1, 0}, {0, 1, 1}},
      {"block +z", block, 0, {0, 0, 1}, {0.5f, 0.5f, 1}},
      {"block -z", block, 0, {0.5f, 0, -1}, {0.25f, 0.5f, 1}},
      {"block +x", block, 0, {1, 0.5f, 0}, {0.75f, 0.5f, 1}},
      {"block -y", block, 0, {0.5f, -1, 0.2f}, {0.75f, 0.6f, 1}},
      {"blob passes the point", blob, 0, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
  };
  for (const texture_case &c : cases) {
    ray_object_inst inst = make_inst(c.kind, c.k);
    vec3 t = texture_coords(&inst, no_records, c.point);
    EXPECT_NEAR(t.x, c.expected.x, 1e-5) << c.name;
    EXPECT_NEAR(t.y, c.expected.y, 1e-5) << c.name;
    EXPECT_NEAR(t.z, c.expected.z, 1e-5) << c.name;
  }
}

TEST_F(Textures, DegenerateParametersGiveZero) {
  using enum primitive_kind;
  ray_object_inst swept = make_inst(cylinder);
  set_sweeps(swept, 90, 90, -90, 90);  // no sweep
  // The point lies exactly on the empty sweep, where dividing by its width would be 0 / 0. A NaN
  // equals nothing, so the comparison with 0 rejects it too.
  EXPECT_EQ(texture_coords(&swept, no_records, vec3{0, 1, 0.5f}).x, 0);
  // An inner radius of 1 meets the outer rim and leaves no width to divide by.
  ray_object_inst ring_one = make_inst(ring, 1);
  EXPECT_EQ(texture_coords(&ring_one, no_records, vec3{1, 0, 0}).y, 0);
  ray_object_inst hyperbola = make_inst(hyperboloid2, -0.5f);
  EXPECT_EQ(texture_coords(&hyperbola, no_records, vec3{1, 0, 0}).y, 0);
  ray_object_inst flat_sphere = make_inst(sphere);
  set_sweeps(flat_sphere, 0, 360, 0, 0);
  vec3 t = texture_coords(&flat_sphere, no_records, vec3{1, 0, 0.5f});
  EXPECT_EQ(t.y, 0);
  EXPECT_TRUE(std::isfinite(t.x));
}

TEST_F(Textures, MeshKindsReadTheRecordsOfTheirHit) {
  ray_mesh_data data{};
  hit_records hit{};
  // The expected {1, 0.5, 0} lies halfway between the corner values {1, 0, 0} and {1, 1, 0}.
  hit.corners[corner_parametrics] =
      interpolation{0.5f, 1, 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  ray_object_inst inst = make_inst(primitive_kind::mesh);
  expect_near(texture_coords(&inst, hit, vec3_zero), vec3_zero);  // no data yet
  // The mesh data stays empty, so the coordinates can come only from the hit's records.
  inst.mesh_data = &data;
  expect_near(texture_coords(&inst, hit, vec3_zero), vec3{1, 0.5f, 0});
}

TEST_F(Textures, Angles) {
  // Longitudes count up from 0, so this is 270 and not -90.
  EXPECT_NEAR(longitude_degrees(0, -1), 270, 1e-4);
  EXPECT_NEAR(longitude_degrees(1, 0), 0, 1e-6);
  EXPECT_NEAR(latitude_degrees(1, 0, 1), 45, 1e-4);
  // On the axis the horizontal distance is 0, and the length of 2 shows that no unit vector is
  // needed.
  EXPECT_NEAR(latitude_degrees(0, 0, -2), -90, 1e-6);
}

}  // namespace
