// The triangle octree: triangles sorted by an exact box test, the
// triangle hits with their corner records and the walks.

#include "raytrace/tri_voxels.h"

#include "platform/frame_pump.h"
#include "base/record_blocks.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/triangles.h"
#include "scene/ray_objects.h"
#include "raytrace/face_voxels.h"
#include "raytrace/octree.h"
#include "raytrace/raytrace_thread_state.h"
#include "raytrace/voxel_display.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// The last test of each triangle node, by serial: the ray, its distance
// and the place of its hit.
struct triangle_test {
  ray last_ray;
  float last_t;
  float last_a, last_y;
};

namespace {

record_pool<voxel> triangle_voxel_pool;
record_pool<triangle_node> triangle_node_pool;
std::vector<triangle_test> triangle_tests;
// The tests the running thread keeps (raytrace_thread.triangle_test_rows):
// the main thread's triangle_tests or a worker thread's own, kept here.
thread_local std::vector<triangle_test> thread_triangle_tests;

// While an octree is built: the box around each triangle's vertices, by
// its node's serial, which turns away the cells it lies apart from before
// the exact test, and tells how long it is along each axis. An axis on
// which a vertex is not a number spans all of space: no face then has
// every vertex beyond it.
std::vector<extent_box> triangle_extents;
const extent_box &extent_of(const triangle_node *node) {
  return triangle_extents[size_t(node->serial)];
}

struct triangle_policy {
  using item = triangle_node *;
  static item *&items(voxel *leaf) { return leaf->leaf.items.triangles; }
  // A triangle whose box lies in the cell's has its vertices there.
  static bool meets(const triangle_node *node, const voxel *child) {
    const extent_box &e = extent_of(node), &box = child->leaf.box;
    if (extents_disjoint(e, box)) return false;
    if (extent_contains(box, vec3{e.left, e.front, e.bottom}) &&
        extent_contains(box, vec3{e.right, e.back, e.top}))
      return true;
    return triangle_meets_box(node->triangle, box);
  }
  // Below the root, which is split whatever it holds, a leaf lists just
  // the triangles that meet its box: those it was handed by that test.
  static bool crowded(const voxel *leaf) { return leaf->item_count > triangle_crowd; }
  static unsigned char split_axes(const voxel *leaf) { return triangle_split_axes(leaf); }
  static constexpr int max_level = triangle_voxel_max_level;
  static bool keeps_order(const voxel *leaf) { return leaf->level >= voxel_max_level; }
  static record_pool<voxel> &voxels() { return triangle_voxel_pool; }
  // As the object octree's, cells are drawn down to the depth of the face
  // octrees only.
  static void split_done(const voxel *leaf) {
    poll_events();
    if (leaf->level < voxel_max_level) update_voxel_display();
  }
  static void draw(const voxel *cell) {
    if (cell->level <= voxel_max_level) draw_voxel(cell);
  }
};

using triangle_octree = octree_builder<triangle_policy>;

vec3 vertex_position(const vertex *v) {
  const point_geometry *g = v->point->geometry;
  return vec3{g->x, g->y, g->z};
}

// The lowest and highest of three values; all of space when one is not a
// number.
void span_of(float a, float b, float c, float &low, float &high) {
  if (std::isnan(a) || std::isnan(b) || std::isnan(c)) {
    low = -std::numeric_limits<float>::infinity();
    high = std::numeric_limits<float>::infinity();
    return;
  }
  low = std::min({a, b, c});
  high = std::max({a, b, c});
}

extent_box triangle_extent(const struct triangle *tri) {
  const vec3 p = vertex_position(tri->vertices[0]), q = vertex_position(tri->vertices[1]),
             r = vertex_position(tri->vertices[2]);
  extent_box box;
  span_of(p.x, q.x, r.x, box.left, box.right);
  span_of(p.y, q.y, r.y, box.front, box.back);
  span_of(p.z, q.z, r.z, box.bottom, box.top);
  return box;
}

}  // namespace

void reset_tri_voxels() {
  triangle_voxel_pool.reset();
  triangle_node_pool.reset();
}

void make_tri_voxels(ray_object_inst *inst, trans t, trans view) {
  ray_mesh_data *r = inst->mesh_data;
  if (r->triangle_nodes) return;
  begin_voxel_drawing(inst->object_frame.trans, t, view);
  build_triangle_octree(r);
  update_voxel_display();
}

void use_thread_triangle_tests() {
  thread_triangle_tests.assign(triangle_tests.size(), triangle_test{ray{}, infinity, 0, 0});
  raytrace_thread.triangle_test_rows = thread_triangle_tests.data();
}

void build_triangle_octree(ray_mesh_data *r) {
  voxel *root = triangle_octree::new_root();
  r->triangle_octree = root;
  r->triangle_nodes = nullptr;
  for (struct triangle *tri = r->triangles; tri; tri = tri->next) {
    triangle_node *node;
    const size_t serial = size_t(triangle_node_pool.take_numbered(node, &triangle_node::serial));
    if (serial >= triangle_tests.size()) {
      triangle_tests.resize(serial + 1);
      raytrace_thread.triangle_test_rows = triangle_tests.data();
    }
    triangle_tests[serial] = triangle_test{ray{}, infinity, 0, 0};
    node->triangle = tri;
    node->next = r->triangle_nodes;
    r->triangle_nodes = node;
  }
  // The root lists the nodes in reverse order.
  std::vector<triangle_node *> nodes;
  for (triangle_node *node = r->triangle_nodes; node; node = node->next) {
    nodes.push_back(node);
    if (size_t(node->serial) >= triangle_extents.size())
      triangle_extents.resize(size_t(node->serial) + 1);
    triangle_extents[size_t(node->serial)] = triangle_extent(node->triangle);
  }
  std::reverse(nodes.begin(), nodes.end());
  r->triangle_items = triangle_octree::build(root, nodes);
  triangle_extents.clear();
  triangle_extents.shrink_to_fit();
}

void free_triangle_octree(ray_mesh_data *r) {
  triangle_octree::free_octree(r->triangle_octree, r->triangle_items);
  while (r->triangle_nodes) {
    triangle_node *next = r->triangle_nodes->next;
    triangle_node_pool.give(r->triangle_nodes);
    r->triangle_nodes = next;
  }
}

bool triangle_meets_box(const struct triangle *tri, const extent_box &box) {
  const vec3 p[3] = {vertex_position(tri->vertices[0]), vertex_position(tri->vertices[1]),
                     vertex_position(tri->vertices[2])};
  // Every vertex strictly beyond one face, the common answer while an
  // octree is built, first: no vertex is then in the box either.
  auto all = [&](auto beyond) { return beyond(p[0]) && beyond(p[1]) && beyond(p[2]); };
  if (all([&](vec3 v) { return v.x < box.left; }) || all([&](vec3 v) { return v.x > box.right; }) ||
      all([&](vec3 v) { return v.y < box.front; }) || all([&](vec3 v) { return v.y > box.back; }) ||
      all([&](vec3 v) { return v.z < box.bottom; }) || all([&](vec3 v) { return v.z > box.top; }))
    return false;
  for (const vec3 &v : p) {
    if (extent_contains(box, v)) return true;
  }
  for (int i = 0; i < 3; i++) {
    if (segment_meets_extent(box, p[i], p[(i + 1) % 3])) return true;
  }
  // An edge of the box through the inside of the triangle, in the
  // triangle's own space where it is x > 0, y > 0, x + y < 1 at z = 0.
  vec3 corners[8];
  extent_corners(box, corners);
  for (vec3 &corner : corners) xform_point(corner, tri->inverse);
  for (int a = 0; a < 8; a++) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      if (a & bit) continue;
      vec3 ca = corners[a], cb = corners[a | bit];
      if (cb.z == ca.z) continue;
      float s = -ca.z / (cb.z - ca.z);
      if (!(s > -epsilon && s < 1 + epsilon)) continue;
      float x = ca.x + s * (cb.x - ca.x);
      float y = ca.y + s * (cb.y - ca.y);
      if (x > 0 && y > 0 && x + y < 1) return true;
    }
  }
  return false;
}

bool triangle_voxel_crowded(const voxel *leaf) {
  int count = 0;
  triangle_node *const *items = leaf->leaf.items.triangles;
  for (int i = 0; i < leaf->item_count; i++) {
    if (triangle_meets_box(items[i]->triangle, leaf->leaf.box) && ++count > triangle_crowd)
      return true;
  }
  return false;
}

unsigned char triangle_split_axes(const voxel *leaf) {
  if (leaf->level < voxel_max_level) return split_all;
  const extent_box &box = leaf->leaf.box;
  const float half[3] = {0.5f * (box.right - box.left), 0.5f * (box.back - box.front),
                         0.5f * (box.top - box.bottom)};
  int short_along[3] = {0, 0, 0};
  triangle_node *const *items = leaf->leaf.items.triangles;
  for (int i = 0; i < leaf->item_count; i++) {
    const extent_box e = triangle_extent(items[i]->triangle);
    short_along[0] += e.right - e.left <= half[0];
    short_along[1] += e.back - e.front <= half[1];
    short_along[2] += e.top - e.bottom <= half[2];
  }
  unsigned char axes = 0;
  if (2 * short_along[0] > leaf->item_count) axes |= split_x;
  if (2 * short_along[1] > leaf->item_count) axes |= split_y;
  if (2 * short_along[2] > leaf->item_count) axes |= split_z;
  return axes;
}

namespace {

// The vertex quantities that corner records carry.
enum class vertex_quantity { normal, parametric, u_tangent, v_tangent };

vec3 quantity_of(const vertex *v, vertex_quantity q) {
  const vertex_geometry *g = v->geometry;
  switch (q) {
    case vertex_quantity::normal:
      return g->normal;
    case vertex_quantity::parametric:
      return g->parametric;
    case vertex_quantity::u_tangent:
      return g->u_tangent;
    case vertex_quantity::v_tangent:
      return g->v_tangent;
  }
  return g->normal;
}

// The corners run second, first, third, first vertex: along y from the
// second vertex to the first, and from the third to the first, then a of
// the way between the two.
void fill_corners(interpolation &record, const struct triangle *tri, vertex_quantity q, float a,
                  float y) {
  record.u = a;
  record.v = y;
  record.w = y;
  record.c1 = quantity_of(tri->vertices[1], q);
  record.c2 = quantity_of(tri->vertices[0], q);
  record.c3 = quantity_of(tri->vertices[2], q);
  record.c4 = quantity_of(tri->vertices[0], q);
}

}  // namespace

namespace {

// One coordinate of v carried by the frame's rows as xform_point and
// xform_vector carry it: the products in double added to base in the
// order x, y, z and rounded to float once, so that the ray in the
// triangle's frame is the very one they give.
inline float carried(float base, vec3 v, float along_x, float along_y, float along_z) {
  return float(base + double(v.x) * along_x + double(v.y) * along_y + double(v.z) * along_z);
}

}  // namespace

float triangle_distance(const struct triangle *tri, ray r, float &a, float &y) {
  // The ray is carried into the triangle's frame a coordinate at a time,
  // across the plane first: most rays are turned away by where they meet
  // it, and only the others need their place along it.
  const trans &m = tri->inverse;
  const vec3 ro = r.origin, rd = r.direction;
  const float dz = carried(0.0f, rd, m.X_axis.z, m.Y_axis.z, m.Z_axis.z);
  if (!(std::fabs(dz) >= epsilon)) return infinity;
  const float oz = carried(m.origin.z, ro, m.X_axis.z, m.Y_axis.z, m.Z_axis.z);
  float t = -oz / dz;
  if (!(t >= epsilon)) return infinity;
  const vec3 o{carried(m.origin.x, ro, m.X_axis.x, m.Y_axis.x, m.Z_axis.x),
               carried(m.origin.y, ro, m.X_axis.y, m.Y_axis.y, m.Z_axis.y), oz};
  const float dx = carried(0.0f, rd, m.X_axis.x, m.Y_axis.x, m.Z_axis.x);
  const float dy = carried(0.0f, rd, m.X_axis.y, m.Y_axis.y, m.Z_axis.y);
  float x = o.x + t * dx;
  float hy = o.y + t * dy;
  if (!in_edge_triangle(x, hy, o)) return infinity;
  // At the corner y = 1 the place along the row is 0.
  a = 1 - hy > 0 ? x / (1 - hy) : 0;
  y = hy;
  return t;
}

void triangle_corner_records(const struct triangle *tri, float a, float y, interpolation *normals,
                             interpolation &params, interpolation &u_tangents,
                             interpolation &v_tangents) {
  if (normals) fill_corners(*normals, tri, vertex_quantity::normal, a, y);
  fill_corners(params, tri, vertex_quantity::parametric, a, y);
  fill_corners(u_tangents, tri, vertex_quantity::u_tangent, a, y);
  fill_corners(v_tangents, tri, vertex_quantity::v_tangent, a, y);
}

float ray_triangle_hit(const struct triangle *tri, ray r, interpolation &params,
                       interpolation &u_tangents, interpolation &v_tangents) {
  float a = 0, y = 0;
  float t = triangle_distance(tri, r, a, y);
  if (t == infinity) return infinity;
  triangle_corner_records(tri, a, y, nullptr, params, u_tangents, v_tangents);
  return t;
}

bool triangle_has_origin_point(const point *p, const struct triangle *tri) {
  if (!p) return false;
  for (const vertex *v : tri->vertices) {
    if (v->point == p) return true;
  }
  return false;
}

float cached_triangle_hit(triangle_node *node, ray r, float &a, float &y,
                          const point *start_point) {
  triangle_test &last = raytrace_thread.triangle_test_rows[size_t(node->serial)];
  if (same_ray(last.last_ray, r)) {
    a = last.last_a;
    y = last.last_y;
    return last.last_t;
  }
  if (triangle_has_origin_point(start_point, node->triangle)) return infinity;
  float t = triangle_distance(node->triangle, r, a, y);
  last.last_ray = r;
  last.last_t = t;
  last.last_a = a;
  last.last_y = y;
  return t;
}

float walk_triangle_voxels(voxel *root, ray r, surface_hit &hit, const surface_origin &origin) {
  constexpr int steps = octree_walk_steps(triangle_voxel_max_level);
  return walk_octree(root, r, steps, [&](voxel *leaf, float &best) {
    bool improved = false;
    for (triangle_node *const *item = leaf->leaf.items.triangles; *item; item++) {
      triangle_node *node = *item;
      if (node->triangle->face == origin.face) continue;
      float a = 0, y = 0;
      float t = cached_triangle_hit(node, r, a, y, origin.start_point);
      if (t < best) {
        best = t;
        hit.face = node->triangle->face;
        hit.triangle = node->triangle;
        hit.u = a;
        hit.v = y;
        improved = true;
      }
    }
    return improved;
  });
}
