#include "scene/geometry/b_rep.h"
#include "scene/geometry/triangles.h"
#include "raytrace/intersect.h"
#include "raytrace/octree.h"
#include "intersect_support.h"
#include "ray_inst_support.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {
using Intersect = RayTest;

// The test's hit made the shaded hit of inst: its corner records kept.
hit_records keep_records_of(ray_object_inst &inst, const surface_hit &s) {
  ray_hit hit;
  clear_ray_hit(hit);
  hit.inst = &inst;
  set_hit_surface(hit, s);
  hit_records records{};
  keep_hit_records(hit, records);
  return records;
}

struct quadric_case {
  primitive_kind kind;
  float k;
  float distance;
};
const quadric_case quadric_cases[] = {
    {primitive_kind::sphere, 0, 4},
    {primitive_kind::cylinder, 0, 4},
    {primitive_kind::cone, 0.5f, 4.25f},
    {primitive_kind::paraboloid, 0, 4.2929f},
    {primitive_kind::hyperboloid1, 0.5f, 4.3386f},
    {primitive_kind::hyperboloid2, 1, 4.3545f},
};

TEST_F(Intersect, QuadricsAlongXThroughTheirMiddle) {
  for (const quadric_case &c : quadric_cases) {
    ray_object_inst inst = make_inst(c.kind, c.k);
    EXPECT_NEAR(intersect_object(&inst, make_ray(-5, 0, 0, 1, 0, 0)).t, c.distance, 1e-4)
        << int(c.kind);
    EXPECT_EQ(intersect_object(&inst, make_ray(-5, 0, 1.5f, 1, 0, 0)).t, infinity) << int(c.kind);
    EXPECT_EQ(intersect_object_leaving(&inst, make_ray(-5, 0, 1.5f, 1, 0, 0)).t, infinity)
        << int(c.kind);
  }
}

TEST_F(Intersect, SphereEnteringAndLeaving) {
  ray_object_inst inst = make_inst(primitive_kind::sphere);
  EXPECT_FLOAT_EQ(intersect_object(&inst, make_ray(0, 0, -5, 0, 0, 1)).t, 4);
  EXPECT_FLOAT_EQ(intersect_object_leaving(&inst, make_ray(0, 0, -1, 0, 0, 1)).t, 2);
  EXPECT_FLOAT_EQ(intersect_object(&inst, make_ray(0, 0, 0, 0, 0, 1)).t, 1);
  EXPECT_EQ(intersect_object(&inst, make_ray(0, 0, 5, 0, 0, 1)).t, infinity);
}

TEST_F(Intersect, RayAlongTheCylinderAxisMissesWithoutNaN) {
  ray_object_inst inst = make_inst(primitive_kind::cylinder);
  for (ray r : {make_ray(0, 0, 0, 0, 0, 1), make_ray(0.5f, 0, -5, 0, 0, 1),
                make_ray(0, 0, 0, 0, 0, 0)}) {
    float t = intersect_object(&inst, r).t;
    EXPECT_EQ(t, infinity);
    t = intersect_object_leaving(&inst, r).t;
    EXPECT_EQ(t, infinity);
  }
}

TEST_F(Intersect, ParaboloidHitAlongItsAxis) {
  ray_object_inst inst = make_inst(primitive_kind::paraboloid);
  EXPECT_FLOAT_EQ(intersect_object(&inst, make_ray(0.5f, 0, 5, 0, 0, -1)).t, 4.5f);
  EXPECT_FLOAT_EQ(intersect_object(&inst, make_ray(0.5f, 0, -5, 0, 0, 1)).t, 5.5f);
  EXPECT_FLOAT_EQ(intersect_object_leaving(&inst, make_ray(0.5f, 0, 0, 0, 0, 1)).t, 0.5f);
  // Outside the rim at z = -1 the axis ray meets nothing.
  EXPECT_EQ(intersect_object(&inst, make_ray(1.5f, 0, 5, 0, 0, -1)).t, infinity);
}

TEST_F(Intersect, ConeAlongAGenerator) {
  // With k = 0 the radius runs from 1 at z = -1 to 0 at z = 1; a ray
  // parallel to a generator has A = 0 and crosses the cone once.
  ray_object_inst inst = make_inst(primitive_kind::cone, 0.0f);
  EXPECT_FLOAT_EQ(intersect_object(&inst, make_ray(0, 0, -1, -0.5f, 0, 1)).t, 1);
  EXPECT_FLOAT_EQ(intersect_object_leaving(&inst, make_ray(0, 0, -1, -0.5f, 0, 1)).t, 1);
}

TEST_F(Intersect, SphereSweeps) {
  ray_object_inst half = make_inst(primitive_kind::sphere);
  set_sweeps(half, 0, 180, -90, 90);
  // The near side at y = -1 is swept away: the far side at y = 1.
  EXPECT_FLOAT_EQ(intersect_object(&half, make_ray(0, -5, 0, 0, 1, 0)).t, 6);
  EXPECT_EQ(intersect_object_leaving(&half, make_ray(0, 1, 0, 0, -1, 0)).t, infinity);

  ray_object_inst wrap = make_inst(primitive_kind::sphere);
  set_sweeps(wrap, 270, 90, -90, 90);
  EXPECT_FLOAT_EQ(intersect_object(&wrap, make_ray(5, 0, 0, -1, 0, 0)).t, 4);  // angle 0
  float c = float(std::cos(300 * M_PI / 180)), s = float(std::sin(300 * M_PI / 180));
  EXPECT_NEAR(intersect_object(&wrap, make_ray(5 * c, 5 * s, 0, -c, -s, 0)).t, 4, 1e-5);
  // Angle 180 is swept away: the far side at angle 0.
  EXPECT_FLOAT_EQ(intersect_object(&wrap, make_ray(-5, 0, 0, 1, 0, 0)).t, 6);

  ray_object_inst north = make_inst(primitive_kind::sphere);
  set_sweeps(north, 0, 360, 0, 90);
  EXPECT_FLOAT_EQ(intersect_object(&north, make_ray(0, 0, -5, 0, 0, 1)).t, 6);
  EXPECT_FLOAT_EQ(intersect_object(&north, make_ray(0, 0, 5, 0, 0, -1)).t, 4);
}

TEST_F(Intersect, AngleTable) {
  struct {
    float x, y, degrees;
  } cases[] = {{1, 0, 0},   {0, 1, 90},    {-1, 0, 180},      {0, -1, 270},
               {1, -1, 315}, {2, 1, 26.5651f}, {-1, -2, 243.4349f}, {-3, 1, 161.5651f}};
  for (auto c : cases) {
    EXPECT_NEAR(angle_degrees(c.x, c.y), c.degrees, 0.12) << c.x << ", " << c.y;
  }
  EXPECT_FLOAT_EQ(atan_table[0], 0);
  EXPECT_NEAR(atan_table[512], 45, 1e-5);
  EXPECT_NEAR(atan_degrees(1, 2), 26.5651, 0.12);
  EXPECT_NEAR(atan_degrees(-2, 1), -63.4349, 0.12);
  // Undefined ratios read nothing outside the table.
  float nan = std::nanf("");
  EXPECT_TRUE(std::isfinite(atan_degrees(nan, 1)));
  EXPECT_TRUE(std::isfinite(atan_degrees(0, 0)));
  EXPECT_TRUE(std::isfinite(angle_degrees(nan, nan)));
  EXPECT_TRUE(std::isfinite(angle_degrees(infinity * 10, infinity * 10)));
}

TEST_F(Intersect, Sweeps) {
  EXPECT_TRUE(in_u_sweep(0, -1, 0, 360));
  EXPECT_TRUE(in_u_sweep(0, 1, 0, 180));
  EXPECT_FALSE(in_u_sweep(0, -1, 0, 180));
  EXPECT_TRUE(in_u_sweep(1, -1, 270, 90));
  EXPECT_FALSE(in_u_sweep(-1, 0, 270, 90));
  EXPECT_TRUE(in_v_sweep(0, 0, -1, -90, 90));
  EXPECT_FALSE(in_v_sweep(0, 0, -1, 0, 90));
  EXPECT_TRUE(in_v_sweep(0, 0, 1, 0, 90));
  EXPECT_TRUE(in_v_sweep(1, 0, 1, 40, 50));
  EXPECT_FALSE(in_v_sweep(1, 0, -1, 40, 50));
}

TEST_F(Intersect, Box) {
  vec3 outside{-5, 0, 0}, inside{0, 0, 0}, x{1, 0, 0};
  EXPECT_FLOAT_EQ(intersect_box(entering, outside, x), 4);
  EXPECT_FLOAT_EQ(intersect_box(entering, inside, x), 1);
  EXPECT_FLOAT_EQ(intersect_box(leaving, inside, x), 1);
  EXPECT_NEAR(intersect_box(leaving, vec3{1, 0.3f, 0}, vec3{-0.1f, 1, 0}), 0.7, 1e-6);
  EXPECT_EQ(intersect_box(entering, vec3{-5, 2, 0}, x), infinity);
  EXPECT_EQ(intersect_box(entering, outside, vec3{0, 0, 0}), infinity);
  ray_object_inst block = make_inst(primitive_kind::block);
  EXPECT_FLOAT_EQ(intersect_object(&block, make_ray(0, -5, 0, 0, 1, 0)).t, 4);
  EXPECT_FLOAT_EQ(intersect_object_leaving(&block, make_ray(0, -1, 0, 0, 1, 0)).t, 2);
  ray_object_inst group = make_inst(primitive_kind::complex_object);
  EXPECT_FLOAT_EQ(intersect_object(&group, make_ray(0, 0, 3, 0, 0, -1)).t, 2);
}

TEST_F(Intersect, InsideTheBoxIsOneTest) {
  EXPECT_TRUE(inside_unit_box(vec3{1, -1, 1}));
  EXPECT_TRUE(inside_unit_box(vec3{1 + epsilon / 2, 0, 0}));
  EXPECT_FALSE(inside_unit_box(vec3{1 + 2 * epsilon, 0, 0}));
  EXPECT_FALSE(inside_unit_box(vec3{std::nanf(""), 0, 0}));
  // Within epsilon outside, the box gives its far face.
  EXPECT_FLOAT_EQ(intersect_box(entering, vec3{-1 - epsilon / 2, 0, 0}, vec3{1, 0, 0}),
                  2 + epsilon / 2);
}

TEST_F(Intersect, PlanarKindsMissRaysInTheirPlane) {
  static triangle_normals normals{{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
  primitive_kind kinds[] = {primitive_kind::plane,         primitive_kind::disk,
                            primitive_kind::ring,          primitive_kind::triangle,
                            primitive_kind::parallelogram, primitive_kind::shaded_triangle,
                            primitive_kind::polygon,       primitive_kind::shaded_polygon};
  for (primitive_kind kind : kinds) {
    ray_object_inst inst = make_inst(kind);
    if (kind == primitive_kind::ring) set_kind_data(inst, 0.5f);
    if (kind == primitive_kind::shaded_triangle) set_kind_data(inst, &normals);
    EXPECT_EQ(intersect_object(&inst, make_ray(-5, -0.5f, 0, 1, 0, 0)).t, infinity) << int(kind);
    EXPECT_EQ(intersect_object(&inst, make_ray(-0.5f, -0.5f, 1, 1, 0, 0)).t, infinity)
        << int(kind);
    EXPECT_EQ(intersect_object(&inst, make_ray(-0.5f, -0.5f, -1, 0, 0, -1)).t, infinity)
        << int(kind);  // behind
    EXPECT_EQ(intersect_object_leaving(&inst, make_ray(-0.5f, -0.5f, 1, 0, 0, -1)).t, infinity)
        << int(kind);
  }
}

// A planar kind is never left: its leaving test misses, from either side
// and along its normal.
TEST_F(Intersect, LeavingAPlanarKindMissesAndEnteringCarriesTheRay) {
  primitive_kind kinds[] = {primitive_kind::plane,         primitive_kind::disk,
                            primitive_kind::ring,          primitive_kind::triangle,
                            primitive_kind::parallelogram, primitive_kind::shaded_triangle,
                            primitive_kind::polygon,       primitive_kind::shaded_polygon};
  for (primitive_kind kind : kinds) {
    ray_object_inst inst = make_inst(kind);
    inst.object_frame = make_coord_axes(trans{vec3_make(0, 0, 2), vec3_x, vec3_y, vec3_z});
    // Through the plane from either side, and along its normal from on it.
    EXPECT_EQ(intersect_object_leaving(&inst, make_ray(0, 0, 0, 0, 0, 1)).t, infinity) << int(kind);
    EXPECT_EQ(intersect_object_leaving(&inst, make_ray(0, 0, 5, 0, 0, -1)).t, infinity) << int(kind);
    EXPECT_EQ(intersect_object_leaving(&inst, make_ray(0, 0, 2, 0, 0, 1)).t, infinity) << int(kind);
  }
  // The entering test carries the ray into the primitive's space.
  ray_object_inst plane = make_inst(primitive_kind::plane);
  plane.object_frame = make_coord_axes(trans{vec3_make(0, 0, 2), vec3_x, vec3_y, vec3_z});
  surface_hit hit = intersect_object(&plane, make_ray(0, 0, 0, 0, 0, 1));
  EXPECT_EQ(hit.t, 2);
  EXPECT_TRUE(same_ray(hit.object_ray, make_ray(0, 0, -2, 0, 0, 1)));
  EXPECT_EQ(hit.face, nullptr);
  EXPECT_EQ(hit.triangle, nullptr);
}

TEST_F(Intersect, PlanarKinds) {
  struct {
    primitive_kind kind;
    float k, x, y;
    bool hit;
  } cases[] = {
      {primitive_kind::plane, 0, 100, -40, true},
      {primitive_kind::disk, 0, 1, 0, true},  // on the rim
      {primitive_kind::disk, 0, 0.8f, 0.7f, false},
      {primitive_kind::ring, 0.5f, 0.75f, 0, true},
      {primitive_kind::ring, 0.5f, 0.25f, 0, false},
      {primitive_kind::ring, 0.5f, 0, -1.01f, false},
      {primitive_kind::triangle, 0, -0.5f, -0.6f, true},
      // Edges count, so that triangles sharing one leave no crack.
      {primitive_kind::triangle, 0, 0.5f, -0.5f, true},  // on the hypotenuse
      {primitive_kind::triangle, 0, -1, -0.5f, true},
      {primitive_kind::triangle, 0, -0.5f, -1, true},
      {primitive_kind::triangle, 0, -1, 1, true},  // a corner
      {primitive_kind::triangle, 0, 0.5f, -0.499f, false},
      {primitive_kind::triangle, 0, -1.001f, -0.5f, false},
      {primitive_kind::triangle, 0, -0.5f, -1.001f, false},
      {primitive_kind::shaded_triangle, 0, 0.25f, -0.25f, true},
      {primitive_kind::shaded_triangle, 0, 0.25f, -0.249f, false},
      {primitive_kind::parallelogram, 0, 0.9f, -0.9f, true},
      {primitive_kind::parallelogram, 0, 1, 0, false},
  };
  for (auto &c : cases) {
    ray_object_inst inst = make_inst(c.kind, c.k);
    float t = intersect_object(&inst, make_ray(c.x, c.y, 2, 0, 0, -1)).t;
    EXPECT_EQ(t, c.hit ? 2 : infinity) << int(c.kind) << " at " << c.x << ", " << c.y;
  }
  ray_object_inst quarter = make_inst(primitive_kind::disk);
  set_sweeps(quarter, 0, 90, -90, 90);
  EXPECT_EQ(intersect_object(&quarter, make_ray(0.5f, 0.5f, 1, 0, 0, -1)).t, 1);
  EXPECT_EQ(intersect_object(&quarter, make_ray(-0.5f, 0.5f, 1, 0, 0, -1)).t, infinity);
}

TEST_F(Intersect, ShadedTriangleNormals) {
  vec3 n[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  interpolation corner = shaded_triangle_patch(n, 1, -1);
  vec3 at_second = bilinear_interpolate(corner);
  EXPECT_EQ(at_second.x, 0);
  EXPECT_EQ(at_second.y, 1);
  EXPECT_EQ(at_second.z, 0);
  vec3 at_first = bilinear_interpolate(shaded_triangle_patch(n, -1, -1));
  EXPECT_TRUE(vec3_equal(at_first, n[0]));
  expect_near(bilinear_interpolate(shaded_triangle_patch(n, -1, 0.999f)), n[2], 1e-3);
  // The centroid blends the three equally.
  float third = 1.0f / 3;
  expect_near(bilinear_interpolate(shaded_triangle_patch(n, -third, -third)),
              vec3{third, third, third}, 1e-5);

  triangle_normals normals{{n[0], n[1], n[2]}};
  ray_object_inst inst = make_inst(primitive_kind::shaded_triangle, &normals);
  surface_hit hit = intersect_object(&inst, make_ray(0.99f, -0.999f, 1, 0, 0, -1));
  EXPECT_EQ(hit.t, 1);
  expect_near(bilinear_interpolate(keep_records_of(inst, hit).normal_patch), n[1], 0.01);
}

class IntersectPolygon : public RayTest {
 protected:
  // One triangle over (0, 1), (0, 0), (1, 0) in z = 0, its parametric
  // coordinates the points themselves.
  void SetUp() override {
    RayTest::SetUp();
    vec3 p[3] = {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; i++) {
      geometries[i] = vertex_geometry{};
      geometries[i].normal = vec3{0, float(i), 1};
      geometries[i].parametric = vec3{p[i].x, p[i].y, 1};
      geometries[i].u_tangent = vec3{1, 0, float(i)};
      geometries[i].v_tangent = vec3{0, 1, float(i)};
      vertices[i] = vertex{};
      vertices[i].geometry = &geometries[i];
      tri.vertices[i] = &vertices[i];
    }
    trans frame{p[1], vec3_subtract(p[2], p[1]), vec3_subtract(p[0], p[1]), vec3{0, 0, 1}};
    tri.inverse = invert_trans(frame);
    tri.face = nullptr;
    tri.next = nullptr;
    mesh = ray_mesh_data{};
    mesh.triangles = &tri;
  }

  vertex_geometry geometries[3];
  vertex vertices[3];
  triangle tri;
  ray_mesh_data mesh;
};

TEST_F(IntersectPolygon, HitInterpolatesTheVertexData) {
  ray_object_inst inst = make_inst(primitive_kind::shaded_polygon);
  inst.mesh_data = &mesh;
  surface_hit hit = intersect_object(&inst, make_ray(0.25f, 0.25f, 3, 0, 0, -1));
  EXPECT_FLOAT_EQ(hit.t, 3);
  EXPECT_EQ(hit.triangle, &tri);
  const hit_records kept = keep_records_of(inst, hit);
  const interpolation *records = kept.corners;
  expect_near(bilinear_interpolate(records[corner_parametrics]), vec3{0.25f, 0.25f, 1});
  expect_near(bilinear_interpolate(records[corner_normals]), vec3{0, 1, 1});  // 0.25 V1 + 0.5 V2 + 0.25 V3
  expect_near(bilinear_interpolate(records[corner_u_tangents]), vec3{1, 0, 1});
  expect_near(bilinear_interpolate(records[corner_v_tangents]), vec3{0, 1, 1});
  EXPECT_EQ(intersect_object(&inst, make_ray(0.75f, 0.75f, 3, 0, 0, -1)).t, infinity);
  EXPECT_EQ(intersect_object(&inst, make_ray(-0.01f, 0.5f, 3, 0, 0, -1)).t, infinity);
}

TEST_F(IntersectPolygon, HitOnTheFirstVertex) {
  ray_object_inst inst = make_inst(primitive_kind::polygon);
  inst.mesh_data = &mesh;
  surface_hit hit = intersect_object(&inst, make_ray(0, 1, 2, 0, 0, -1));
  EXPECT_FLOAT_EQ(hit.t, 2);
  const hit_records kept = keep_records_of(inst, hit);
  EXPECT_EQ(kept.corners[corner_parametrics].u, 0);
  vec3 p = bilinear_interpolate(kept.corners[corner_parametrics]);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  expect_near(p, vec3{0, 1, 1});
  // Without its triangles a polygon is not hit.
  ray_object_inst bare = make_inst(primitive_kind::polygon);
  EXPECT_EQ(intersect_object(&bare, make_ray(0, 1, 2, 0, 0, -1)).t, infinity);
}

TEST_F(Intersect, WalkedKindsMissUntilTheirOctreesExist) {
  ray_mesh_data mesh{};
  ray_object_inst sphere = make_inst(primitive_kind::sphere);
  sphere.mesh_data = &mesh;
  EXPECT_EQ(intersect_object(&sphere, make_ray(-5, 0, 0, 1, 0, 0)).t, infinity);
  EXPECT_EQ(intersect_object_leaving(&sphere, make_ray(-1, 0, 0, 1, 0, 0)).t, infinity);
  ray_object_inst mesh_inst = make_inst(primitive_kind::mesh, mesh_data{nullptr, 1});
  mesh_inst.mesh_data = &mesh;
  EXPECT_EQ(intersect_object(&mesh_inst, make_ray(-5, 0, 0, 1, 0, 0)).t, infinity);
  ray_object_inst volume_inst = make_inst(primitive_kind::volume, static_cast<volume *>(nullptr));
  EXPECT_EQ(intersect_object_leaving(&volume_inst, make_ray(-5, 0, 0, 1, 0, 0)).t, infinity);
  for (primitive_kind kind : {primitive_kind::points, primitive_kind::lines}) {
    ray_object_inst inst = make_inst(kind);
    EXPECT_EQ(intersect_object(&inst, make_ray(-5, 0, 0, 1, 0, 0)).t, infinity);
    EXPECT_EQ(intersect_object_leaving(&inst, make_ray(-5, 0, 0, 1, 0, 0)).t, infinity);
  }
}

TEST_F(Intersect, AHitKeepsTheObjectSpaceRay) {
  ray_object_inst inst = make_inst(primitive_kind::sphere);
  inst.object_frame = make_coord_axes(make_trans(10, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2));
  surface_hit hit = intersect_object(&inst, make_ray(0, 0, 0, 1, 0, 0));
  EXPECT_FLOAT_EQ(hit.t, 8);
  expect_near(hit.object_ray.origin, vec3{-5, 0, 0});
  expect_near(hit.object_ray.direction, vec3{0.5f, 0, 0});
  // The hit point in the primitive's space lies on the unit sphere.
  expect_near(point_at(hit.object_ray.origin, hit.object_ray.direction, hit.t), vec3{-1, 0, 0});
  // Each test gives its own.
  hit = intersect_object(&inst, make_ray(-2, 0, 0, 1, 0, 0));
  EXPECT_FLOAT_EQ(hit.t, 10);
  expect_near(hit.object_ray.origin, vec3{-6, 0, 0});
  hit = intersect_object(&inst, make_ray(4, 0, 0, 1, 0, 0));
  EXPECT_FLOAT_EQ(hit.t, 4);
  expect_near(hit.object_ray.origin, vec3{-3, 0, 0});
}

bool same_hit_bits(const surface_hit &a, const surface_hit &b) {
  return std::memcmp(&a.t, &b.t, sizeof a.t) == 0 &&
         std::memcmp(&a.object_ray, &b.object_ray, sizeof a.object_ray) == 0 &&
         a.face == b.face && a.triangle == b.triangle &&
         std::memcmp(&a.u, &b.u, sizeof a.u) == 0 && std::memcmp(&a.v, &b.v, sizeof a.v) == 0;
}

// Frames of a sphere: as it is, moved and shrunk, moved and squashed
// with a flipped axis.
std::vector<trans> moved_and_scaled_frames() {
  return {identity_trans, make_trans(2, -3, 0.5f, 0.8f, 0, 0, 0, 0.8f, 0, 0, 0, 0.8f),
          make_trans(-0.0f, 1e-3f, 40, 1e-3f, 0, 0, 0, 2, 0, 0, 0, -5)};
}

// A whole sphere takes a test of its own, without the angles; the same
// sphere whose sweeps start at -0 takes the general quadric test, and the
// two give the same bits: entering, leaving and placed elsewhere, through
// moved and scaled frames, for rays that cross, touch, start inside or on
// the surface, miss, or carry zeros, infinities and NaNs; and for rays
// already carried into the sphere's space.
TEST_F(Intersect, WholeSphereTestGivesTheGeneralTestsBits) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<trans> frames = moved_and_scaled_frames();
  frames.push_back(make_trans(0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1));
  frames.push_back(make_trans(1, 1, 1, 0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1));
  std::vector<ray> rays = {
      make_ray(-5, 0, 0, 1, 0, 0),   make_ray(0, 0, 0, 0, 0, 1),
      make_ray(-5, 1, 0, 1, 0, 0),   make_ray(1, 0, 0, 1, 0, 0),
      make_ray(1, 0, 0, -1, 0, 0),   make_ray(-0.0f, -0.0f, -5, 0, -0.0f, 1),
      make_ray(0, 0, 0, 0, 0, 0),    make_ray(-5, 0, 0, inf, 0, 0),
      make_ray(nan, 0, 0, 1, 0, 0),  make_ray(1e30f, 0, 0, -1, 0, 0),
      make_ray(-5, 0, 0, 1e-30f, 0, 0)};
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-3, 3);
  for (int i = 0; i < 300; i++)
    rays.push_back(make_ray(spread(random), spread(random), spread(random), spread(random),
                            spread(random), spread(random)));
  ray_object_inst whole = make_inst(primitive_kind::sphere);
  ray_object_inst general = make_inst(primitive_kind::sphere);
  set_sweeps(general, -0.0f, 360, -90, 90);
  for (const trans &t : frames) {
    whole.object_frame = general.object_frame = make_coord_axes(t);
    const coord_axes &f = whole.object_frame;
    for (const ray &r : rays) {
      EXPECT_TRUE(same_hit_bits(intersect_object(&whole, r), intersect_object(&general, r)));
      EXPECT_TRUE(same_hit_bits(intersect_object_leaving(&whole, r),
                                intersect_object_leaving(&general, r)));
      EXPECT_TRUE(same_hit_bits(intersect_object_placed(&whole, f.trans, f.alignment, r),
                                intersect_object_placed(&general, f.trans, f.alignment, r)));
      // A ray already in the sphere's space, as the primary objects carry it.
      EXPECT_TRUE(same_hit_bits(intersect_carried_ray(&whole, r), intersect_carried_ray(&general, r)));
    }
  }
}

// A whole sphere that a ray surely misses is passed by without its test:
// that is only said of rays the test misses. Through moved, scaled and
// squashed frames, for random rays, rays that graze the sphere from near
// and far, start far away, carry tiny or huge directions, zeros,
// infinities and NaNs; most of the misses are said to be sure.
TEST_F(Intersect, ASureMissOfAWholeSphereIsAMissOfItsTest) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<trans> frames = moved_and_scaled_frames();
  frames.push_back(make_trans(0.3f, 0.1f, -0.2f, 0.28f, 0, 0, 0, 0.28f, 0, 0, 0, 1.5f));
  frames.push_back(make_trans(0, 0, 0, 1e-20f, 0, 0, 0, 1e-20f, 0, 0, 0, 1e-20f));
  frames.push_back(make_trans(1e6f, 0, 0, 1e5f, 0, 0, 0, 1e5f, 0, 0, 0, 1e5f));
  std::vector<ray> rays = {
      make_ray(-5, 0, 0, 1, 0, 0),      make_ray(-5, 1, 0, 1, 0, 0),
      make_ray(-5, 1.001f, 0, 1, 0, 0), make_ray(-5, 1.1f, 0, 1, 0, 0),
      make_ray(-5, 2, 0, 1, 0, 0),      make_ray(0, 0, 0, 0, 0, 0),
      make_ray(-5, 2, 0, inf, 0, 0),    make_ray(nan, 2, 0, 1, 0, 0),
      make_ray(-5, 2, 0, 1e-30f, 0, 0), make_ray(1e30f, 2, 0, -1, 0, 0),
      make_ray(-1e5f, 1.01f, 0, 1, 0, 0), make_ray(-1e7f, 3, 0, 1, 0, 0),
      make_ray(-5, 2, 0, 1e30f, 0, 0),  make_ray(-5, 2, 0, 1e-6f, 0, 0),
      make_ray(-5, 2, -0.0f, 1, -0.0f, 0)};
  std::mt19937 random(17);
  std::uniform_real_distribution<float> spread(-3, 3), unit(-1, 1), far(-1e4f, 1e4f);
  for (int i = 0; i < 2000; i++)
    rays.push_back(make_ray(spread(random), spread(random), spread(random), spread(random),
                            spread(random), spread(random)));
  // Rays about a tangent: through a point at 1 + small of the centre,
  // across the direction to it.
  for (int i = 0; i < 2000; i++) {
    vec3 n = vec3_normalize(vec3{unit(random), unit(random), unit(random)});
    vec3 a = vec3_normalize(vec3_cross(n, vec3{unit(random), unit(random), unit(random)}));
    float gap = std::ldexp(1.0f, -int(random() % 24));
    vec3 p = vec3_scale(n, 1 + gap);
    float back = i % 2 ? far(random) : spread(random);
    rays.push_back(ray{vec3_add(p, vec3_scale(a, back)), vec3_scale(a, 1 + spread(random))});
  }
  ray_object_inst sphere = make_inst(primitive_kind::sphere);
  ASSERT_TRUE(is_whole_sphere(&sphere));
  int sure = 0, misses = 0;
  for (const trans &t : frames) {
    sphere.object_frame = make_coord_axes(t);
    for (ray r : rays) {
      // The rays as they are for the unit sphere, placed with it.
      xform_point(r.origin, t);
      xform_vector(r.direction, t);
      const bool missed = !(intersect_object(&sphere, r).t < infinity);
      misses += missed;
      if (surely_misses_whole_sphere(&sphere, r)) {
        sure++;
        EXPECT_TRUE(missed);
      }
    }
  }
  EXPECT_GT(sure, misses / 2);
}

// A plane's entering test skips the dispatch by kind: the distance has the
// bits intersect_planar gives for the ray carried into the plane's space
// (or given in it), for rays across it, along it, behind it, from it, and with zeros,
// infinities and NaNs.
TEST_F(Intersect, PlaneTestGivesThePlanarTestsBits) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ray_object_inst plane = make_inst(primitive_kind::plane);
  std::vector<ray> rays = {make_ray(0, 0, 5, 0, 0, -1),     make_ray(0, 0, 5, 1, 0, 0),
                           make_ray(0, 0, -5, 0, 0, -1),    make_ray(0, 0, 0, 0, 0, 1),
                           make_ray(0, 0, -0.0f, 0, 0, -1), make_ray(0, 0, 1e-7f, 0, 0, -1),
                           make_ray(0, 0, 1, 0, 0, -1e-7f), make_ray(0, 0, inf, 0, 0, -1),
                           make_ray(0, 0, 1, 0, 0, nan),    make_ray(0, 0, 1e38f, 0, 0, -1e-30f)};
  std::mt19937 random(3);
  std::uniform_real_distribution<float> spread(-3, 3);
  for (int i = 0; i < 300; i++)
    rays.push_back(make_ray(spread(random), spread(random), spread(random), spread(random),
                            spread(random), spread(random)));
  for (const trans &t : {identity_trans, make_trans(0, 0, -1, 50, 0, 0, 0, 50, 0, 0, 0, 1),
                         make_trans(1, 2, 3, 0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1)}) {
    plane.object_frame = make_coord_axes(t);
    for (const ray &r : rays) {
      surface_hit got = intersect_object(&plane, r);
      surface_hit want{};
      const float t_want =
          intersect_planar(&plane, got.object_ray.origin, got.object_ray.direction, want);
      EXPECT_EQ(std::memcmp(&got.t, &t_want, sizeof t_want), 0);
    }
  }
  // A ray already in the plane's space takes the same test.
  plane.object_frame = make_coord_axes(identity_trans);
  for (const ray &r : rays) {
    surface_hit got = intersect_carried_ray(&plane, r);
    surface_hit want{};
    const float t_want = intersect_planar(&plane, r.origin, r.direction, want);
    EXPECT_EQ(std::memcmp(&got.t, &t_want, sizeof t_want), 0);
    EXPECT_EQ(std::memcmp(&got.object_ray, &r, sizeof r), 0);
  }
}

// The quick distance of a whole sphere (entering and leaving) and of the
// planar kinds (entering) is given only where the frame's axes lie along
// their own coordinates, and then has the bits of the general test's
// distance: for a sphere and a plane always, for the other planar kinds
// only as a miss. Frames moved, scaled unevenly, mirrored, tiny and huge,
// and rays with zeros of both signs, infinities, NaNs, rays along the
// plane, from it, and about the sphere's tangents.
TEST_F(Intersect, QuickDistanceGivesTheGeneralTestsBits) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<trans> diagonal_frames = {
      identity_trans,
      make_trans(0, 0, -1, 50, 0, 0, 0, 50, 0, 0, 0, 1),
      make_trans(0.3f, -0.0f, -0.2f, 0.8f, 0, 0, 0, 0.8f, 0, 0, 0, 0.8f),
      make_trans(2, 9, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0.5f),
      make_trans(9, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, -1),
      make_trans(0, 0, 0, 1e-20f, 0, 0, 0, 1e-20f, 0, 0, 0, 1e-20f),
      make_trans(1e6f, 0, 0, 1e5f, 0, 0, 0, 1e5f, 0, 0, 0, 1e5f)};
  const trans turned = make_trans(1, 2, 3, 0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1);
  std::vector<ray> rays = {
      make_ray(0, 0, 5, 0, 0, -1),     make_ray(0, 0, 5, 1, 0, 0),
      make_ray(0, 0, -5, 0, 0, -1),    make_ray(0, 0, 0, 0, 0, 1),
      make_ray(0, 0, -0.0f, 0, 0, -1), make_ray(-0.0f, 0, -0.0f, 0, -0.0f, 1),
      make_ray(0, 0, 1e-7f, 0, 0, -1), make_ray(0, 0, 1, 0, 0, -1e-7f),
      make_ray(0, 0, inf, 0, 0, -1),   make_ray(0, 0, 1, 0, 0, nan),
      make_ray(nan, 0, 1, 0, 0, -1),   make_ray(0, 0, 1e38f, 0, 0, -1e-30f),
      make_ray(-5, 1, 0, 1, 0, 0),     make_ray(-5, 1.001f, 0, 1, 0, 0),
      make_ray(0, 0, 0, 0, 0, 0),      make_ray(-5, 2, 0, inf, 0, 0),
      make_ray(0, 0, 1, 0, 0, -0.0f),  make_ray(1e30f, 2, 0, -1, 0, 0),
      make_ray(0, 0, -1, 0, 0, 1),     make_ray(0, 0, 1, 0, 0, 1),
      make_ray(1, 0, 0, -1, 0, 0),     make_ray(1, 0, 0, 0, 1, 0)};
  std::mt19937 random(29);
  std::uniform_real_distribution<float> spread(-3, 3), unit(-1, 1);
  for (int i = 0; i < 600; i++)
    rays.push_back(make_ray(spread(random), spread(random), spread(random), spread(random),
                            spread(random), spread(random)));
  // From points on the unit sphere, outwards, inwards and across, and
  // about its tangents.
  for (int i = 0; i < 600; i++) {
    vec3 n = vec3_normalize(vec3{unit(random), unit(random), unit(random)});
    vec3 a = vec3_normalize(vec3_cross(n, vec3{unit(random), unit(random), unit(random)}));
    float gap = std::ldexp(1.0f, -int(random() % 24));
    rays.push_back(ray{n, vec3{unit(random), unit(random), unit(random)}});
    rays.push_back(ray{vec3_add(vec3_scale(n, 1 + gap), vec3_scale(a, spread(random))), a});
  }
  ray_object_inst sphere = make_inst(primitive_kind::sphere);
  ray_object_inst plane = make_inst(primitive_kind::plane);
  ray_object_inst disk = make_inst(primitive_kind::disk);
  ray_object_inst ring = make_inst(primitive_kind::ring, 0.5f);
  ray_object_inst triangle = make_inst(primitive_kind::triangle);
  ray_object_inst parallelogram = make_inst(primitive_kind::parallelogram);
  ray_object_inst swept = make_inst(primitive_kind::sphere);
  set_sweeps(swept, 0, 270, -90, 90);
  ray_object_inst cylinder = make_inst(primitive_kind::cylinder);
  ray_object_inst *planar[] = {&plane, &disk, &ring, &triangle, &parallelogram};
  auto same_bits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  int quick_hits = 0, planar_misses = 0;
  for (const trans &t : diagonal_frames) {
    for (ray_object_inst *inst : {&sphere, &plane, &disk, &ring, &triangle, &parallelogram,
                                  &swept, &cylinder})
      inst->object_frame = make_coord_axes(t);
    for (ray r : rays) {
      // The ray as it is for the unit shapes, placed with them.
      xform_point(r.origin, t);
      xform_vector(r.direction, t);
      float quick = -1;
      ASSERT_TRUE(quick_primitive_distance(&sphere, r, entering, quick));
      EXPECT_TRUE(same_bits(quick, intersect_object(&sphere, r).t));
      quick_hits += quick < infinity;
      ASSERT_TRUE(quick_primitive_distance(&sphere, r, leaving, quick));
      EXPECT_TRUE(same_bits(quick, intersect_object_leaving(&sphere, r).t));
      ASSERT_TRUE(quick_primitive_distance(&plane, r, entering, quick));
      EXPECT_TRUE(same_bits(quick, intersect_object(&plane, r).t));
      for (ray_object_inst *inst : planar) {
        EXPECT_FALSE(quick_primitive_distance(inst, r, leaving, quick));
        if (inst == &plane || !quick_primitive_distance(inst, r, entering, quick)) continue;
        planar_misses++;
        EXPECT_EQ(quick, infinity);
        EXPECT_EQ(intersect_object(inst, r).t, infinity);
      }
      EXPECT_FALSE(quick_primitive_distance(&swept, r, entering, quick));
      EXPECT_FALSE(quick_primitive_distance(&cylinder, r, entering, quick));
    }
  }
  EXPECT_GT(quick_hits, 1000);
  EXPECT_GT(planar_misses, 1000);
  // A turned frame takes the general test.
  sphere.object_frame = plane.object_frame = make_coord_axes(turned);
  float quick = -1;
  EXPECT_FALSE(quick_primitive_distance(&sphere, rays[0], entering, quick));
  EXPECT_FALSE(quick_primitive_distance(&plane, rays[0], entering, quick));
}

bool case_not_handled_stop(const std::function<void()> &code, const std::string &file) {
  stop_result r = run_to_stop(code);
  return r.status == 3 && r.output.rfind("Case value not handled on line ", 0) == 0 &&
         r.output.size() > file.size() + 1 &&
         r.output.compare(r.output.size() - file.size() - 1, file.size() + 1, file + "\n") ==
             0;
}

TEST_F(Intersect, BadFlagsAndKindsStop) {
  // The flag check lives with the unit shapes, so the stop names that file.
  EXPECT_TRUE(case_not_handled_stop([] { intersect_box(2, vec3{}, vec3{1, 0, 0}); },
                                    "unit_shapes.cpp"));
  EXPECT_TRUE(case_not_handled_stop(
      [] { intersect_quadric(primitive_kind::sphere, -1, vec3{}, vec3{1, 0, 0}, 0, {0, 360, -90, 90}); },
      "unit_shapes.cpp"));
  EXPECT_TRUE(case_not_handled_stop(
      [] {
        ray_object_inst light = make_inst(primitive_kind::point_light);
        intersect_object(&light, make_ray(-5, 0, 0, 1, 0, 0)).t;
      },
      "intersect.cpp"));
  EXPECT_TRUE(case_not_handled_stop(
      [] {
        ray_object_inst light = make_inst(primitive_kind::spot_light);
        intersect_object_leaving(&light, make_ray(-5, 0, 0, 1, 0, 0)).t;
      },
      "intersect.cpp"));
}

TEST_F(Intersect, PrintsTheFlag) {
  EXPECT_EQ(run_to_stop([] { print_hit_direction(entering); }).output, "entering");
  EXPECT_EQ(run_to_stop([] { print_hit_direction(leaving); }).output, "leaving");
}
}  // namespace
