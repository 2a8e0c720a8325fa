// The ray structures of a declaration's members: faceted surfaces shared
// per kind only by unswept members, faceted data dropped when facets
// goes to 0 or the grid resolution changes, and a mesh traced through its
// preview's surface.
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/preview.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"
#include "raytrace/intersect.h"
#include "octree_support.h"
#include "ray_inst_support.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

class DeclSurfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_octree_modules();
    init_coord_axes();
    reset_intersect();
    reset_precalc();
    set_grid_resolution(8);
    saved_facets = render_state.facets;
    render_state.facets = 8;
  }
  void TearDown() override { render_state.facets = saved_facets; }

  // A unit sphere at the origin with the given longitude sweep, appended
  // to the open declaration, with its preview item.
  ray_object_inst *sphere(float u_min, float u_max) {
    ray_object_inst *m = new_ray_object_inst();
    m->kind = int(primitive_kind::sphere);
    place_ray_object_inst(m, identity_coord_axes, default_attributes, identity_coord_axes);
    m->master = m;
    set_sweeps(*m, u_min, u_max, -90, 90);
    m->bounding_kind = non_planar;
    add_ray_object_inst(m);
    view_object_inst item{};
    item.trans = identity_trans;
    item.surfaces = sphere_b_rep(u_min, u_max, -90, 90);
    items.push_back(item);
    return m;
  }
  // Ends the declaration and links its preview items in member order.
  ray_object_decl *finish() {
    ray_object_decl *decl = current_ray_object_decl();
    end_ray_object_decl();
    for (size_t i = 0; i + 1 < items.size(); i++) items[i].next = &items[i + 1];
    return decl;
  }
  // A declaration of a full sphere and one of longitudes 0..180, its
  // faceted surfaces made.
  struct full_and_half {
    ray_object_inst *full, *half;
  };
  full_and_half faceted_full_and_half() {
    new_ray_object_decl();
    full_and_half spheres{sphere(0, 360), sphere(0, 180)};
    items.reserve(2);
    make_faceted_decl(finish(), &items[0], identity_trans);
    return spheres;
  }
  // Along +y near the sphere's centre (off the grid's edges), entering
  // near longitude 270 and leaving near 90.
  static ray through_centre() { return ray{vec3{0.03f, -5, 0.05f}, vec3{0, 1, 0}}; }

  std::vector<view_object_inst> items;
  int saved_facets = 0;
};

TEST_F(DeclSurfaces, ASweptSphereAfterAnUnsweptOneKeepsItsSweep) {
  new_ray_object_decl();
  ray_object_inst *full = sphere(0, 360);
  ray_object_inst *half = sphere(0, 180);
  ray_object_inst *again = sphere(0, 360);
  items.reserve(3);
  ray_object_decl *decl = finish();
  make_faceted_decl(decl, &items[0], identity_trans);

  ASSERT_NE(full->mesh_data, nullptr);
  EXPECT_EQ(full->mesh_data, shared_ray_mesh_data[int(primitive_kind::sphere)]);
  EXPECT_EQ(again->mesh_data, full->mesh_data);  // later unswept ones share
  ASSERT_NE(half->mesh_data, nullptr);
  EXPECT_NE(half->mesh_data, full->mesh_data);
  EXPECT_EQ(half->mesh_data->surface, items[1].surfaces);
  EXPECT_NE(half->mesh_data->face_octree, nullptr);
  EXPECT_EQ(half->mesh_data->faceted_resolution, 8);

  // The full sphere is met near y = -1; the half sphere has nothing at
  // longitude 270 and is met on its far side.
  EXPECT_NEAR(intersect_object(full, through_centre()).t, 4, 0.05);
  EXPECT_NEAR(intersect_object(half, through_centre()).t, 6, 0.05);
}

TEST_F(DeclSurfaces, IsSweptByKind) {
  ray_object_inst m{};
  struct swept_case {
    primitive_kind kind;
    float u_min, u_max, v_min, v_max;
    bool swept;
  };
  const swept_case cases[] = {
      {primitive_kind::sphere, 0, 360, -90, 90, false},
      {primitive_kind::sphere, 0, 359, -90, 90, true},
      {primitive_kind::sphere, 10, 360, -90, 90, true},
      {primitive_kind::sphere, 0, 360, -90, 30, true},
      {primitive_kind::sphere, 0, 360, -30, 90, true},
      {primitive_kind::cylinder, 0, 360, 0, 0, false},
      {primitive_kind::cylinder, 0, 180, 0, 0, true},
      {primitive_kind::paraboloid, 90, 360, 0, 0, true},
      {primitive_kind::disk, 0, 360, 0, 0, false},
      {primitive_kind::disk, 0, 90, 0, 0, true},
      {primitive_kind::triangle, 0, 0, 0, 0, false},
      {primitive_kind::parallelogram, 0, 0, 0, 0, false},
      {primitive_kind::block, 0, 0, 0, 0, false},
  };
  for (const swept_case &c : cases) {
    m.kind = int(c.kind);
    set_sweeps(m, c.u_min, c.u_max, c.v_min, c.v_max);
    EXPECT_EQ(is_swept(&m), c.swept) << int(m.kind) << " " << c.u_min << ".." << c.u_max;
  }
}

TEST_F(DeclSurfaces, FacetsZeroTracesTheExactShapes) {
  auto [full, half] = faceted_full_and_half();
  ASSERT_NE(half->mesh_data, nullptr);
  float faceted = intersect_object(full, through_centre()).t;

  render_state.facets = 0;
  make_voxels(ray_object_decls.head, identity_trans);
  EXPECT_EQ(full->mesh_data, nullptr);
  EXPECT_EQ(half->mesh_data, nullptr);
  for (ray_mesh_data *shared : shared_ray_mesh_data) EXPECT_EQ(shared, nullptr);
  // Exact: the unit sphere at y = -1.
  const float exact = 5 - std::sqrt(1 - 0.03f * 0.03f - 0.05f * 0.05f);
  EXPECT_NEAR(intersect_object(full, through_centre()).t, exact, 1e-5);
  EXPECT_NE(faceted, intersect_object(full, through_centre()).t);
  EXPECT_NEAR(intersect_object(half, through_centre()).t, 10 - exact, 1e-5);
}

TEST_F(DeclSurfaces, AGridResolutionChangeDropsTheFacetedData) {
  auto [full, half] = faceted_full_and_half();
  ASSERT_NE(full->mesh_data, nullptr);
  ASSERT_NE(half->mesh_data, nullptr);

  set_grid_resolution(8);  // no change: kept
  EXPECT_NE(full->mesh_data, nullptr);
  set_grid_resolution(4);
  EXPECT_EQ(full->mesh_data, nullptr);
  EXPECT_EQ(half->mesh_data, nullptr);
  EXPECT_EQ(shared_ray_mesh_data[int(primitive_kind::sphere)], nullptr);
  // The half sphere's surface lives on in its preview item's reference.
  EXPECT_EQ(items[1].surfaces->reference_count, 1);
}

// A square of two triangles in z = 0, as a mesh statement makes it.
mesh *square_mesh() {
  mesh *m = new_mesh();
  const vec3 corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  for (vec3 c : corners) add_mesh_vertex(m, c, c);
  const int edges[5][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 3}};
  for (const auto &e : edges) add_mesh_edge(m, e[0], e[1]);
  const int faces[2][3] = {{1, 2, -5}, {5, 3, 4}};
  for (const auto &f : faces) {
    add_mesh_face(m);
    for (int e : f) add_mesh_face_edge(m, e);
  }
  return m;
}

// A declaration of one mesh member, numbered 1, whose preview holds an
// item with the mesh's surface, tied to the member or to none.
class MeshSurfaces : public DeclSurfaces {
 protected:
  void SetUp() override {
    DeclSurfaces::SetUp();
    reset_preview();
    render_state.facets = 0;
    square = square_mesh();
    new_ray_object_decl();
    member = new_ray_object_inst();
    member->kind = int(primitive_kind::mesh);
    place_ray_object_inst(member, identity_coord_axes, default_attributes, identity_coord_axes);
    member->master = member;
    set_inst_shape(member, inst_shape{0, 0, 0, 0, mesh_data{square, 0}});
    member->bounding_kind = non_planar;
    add_ray_object_inst(member);
    decl = current_ray_object_decl();
    end_ray_object_decl();
    set_raytracing_decl(decl, 1);
    item.trans = identity_trans;
    item.surfaces = mesh_b_rep(square, false, true);
    group.first = group.last = &item;
    group.count = 1;
    store_preview(&group, 1);
  }
  void TearDown() override {
    reset_preview();  // forgets the group, which lives in the fixture
    free_mesh(square);
    DeclSurfaces::TearDown();
  }
  // Along -z through the square's first triangle.
  static ray down() { return ray{vec3{0.5f, -0.25f, 3}, vec3{0, 0, -1}}; }

  mesh *square = nullptr;
  ray_object_decl *decl = nullptr;
  ray_object_inst *member = nullptr;
  view_object_inst item{};
  view_object_decl group{};
};

TEST_F(MeshSurfaces, AtFacetsZeroAMeshIsTracedThroughItsPreviewSurface) {
  item.ray_inst = member;
  make_decl_surfaces(decl, identity_trans);
  ASSERT_NE(member->mesh_data, nullptr);
  EXPECT_EQ(member->mesh_data->surface, item.surfaces);
  EXPECT_EQ(item.surfaces->reference_count, 2);  // the item's and the tracer's
  EXPECT_NEAR(intersect_object(member, down()).t, 3, 1e-6);
}

TEST_F(MeshSurfaces, AnItemOfAnotherMemberLendsNoSurface) {
  item.ray_inst = nullptr;  // a preview not tied to the ray tracer's members
  make_decl_surfaces(decl, identity_trans);
  ASSERT_NE(member->mesh_data, nullptr);
  EXPECT_NE(member->mesh_data->surface, item.surfaces);
  EXPECT_EQ(item.surfaces->reference_count, 1);
  EXPECT_NEAR(intersect_object(member, down()).t, 3, 1e-6);
}

}  // namespace
