// The triangle octree: triangles sorted by an exact box test, the
// triangle hits with their corner records and the walks.

#include "raytrace/tri_voxels.h"

#include "platform/frame_pump.h"
#include "base/error_stops.h"
#include "base/record_blocks.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/triangles.h"
#include "scene/ray_objects.h"
#include "raytrace/face_voxels.h"
#include "raytrace/octree.h"
#include "raytrace/voxel_display.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

// A walk's tests of the triangles it meets: a triangle that several leaves
// along the ray list is tested once. Each thread keeps a small table of
// them, a triangle's slot its index modulo the table's size, each test
// stamped with the number of its walk; a slot that another triangle or an
// earlier walk holds is simply tested again, which answers the same.
struct triangle_test {
  unsigned walk;
  unsigned index;
  float t, a, y;
};
constexpr unsigned triangle_test_slots = 256;
struct triangle_tests {
  unsigned walk;  // the running walk's number; 0 is none's
  triangle_test slots[triangle_test_slots];
};
thread_local constinit triangle_tests thread_triangle_tests{};

record_pool<voxel> triangle_voxel_pool;

// While an octree is built: its mesh's nodes, and the box around each
// triangle's vertices, by index, which turns away the cells it lies apart
// from before the exact test, and tells how long it is along each axis.
// An axis on which a vertex is not a number spans all of space: no face
// then has every vertex beyond it.
const triangle_node *building_nodes;
std::vector<extent_box> triangle_extents;

// The axes (by slot bit, octree.h) a split of the crowded leaf halves, as
// triangle_voxel_max_level tells.
unsigned char triangle_split_axes(const voxel *leaf) {
  if (leaf->level < voxel_max_level) return split_all;
  const extent_box &box = leaf->leaf.box;
  const float half[3] = {0.5f * (box.right - box.left), 0.5f * (box.back - box.front),
                         0.5f * (box.top - box.bottom)};
  int short_along[3] = {0, 0, 0};
  const unsigned *items = leaf->leaf.items.triangles;
  for (int i = 0; i < leaf->item_count; i++) {
    const extent_box &e = triangle_extents[items[i]];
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

void triangle_positions(const struct triangle *tri, vec3 p[3]);
bool meets_box_from_within_faces(const struct triangle *tri, const vec3 p[3],
                                 const extent_box &box);

struct triangle_policy {
  using item = unsigned;
  static item *&items(voxel *leaf) { return leaf->leaf.items.triangles; }
  // A triangle whose box lies apart from a child's does not meet it, and
  // one whose box lies in the child's has its vertices there: the box
  // tests of extents_disjoint and extent_contains, an axis at a time for
  // all the children at once.
  static unsigned box_classes(unsigned index, const extent_box &box, vec3 centre,
                              unsigned char axes) {
    const extent_box &e = triangle_extents[index];
    // By axis, the child slots of its lower and of its upper half.
    const slot_halves x = classify_axis(e.left, e.right, box.left, centre.x, box.right,
                                        axes & split_x, 0x0f, 0xf0);
    const slot_halves y = classify_axis(e.front, e.back, box.front, centre.y, box.back,
                                        axes & split_y, 0x33, 0xcc);
    const slot_halves z = classify_axis(e.bottom, e.top, box.bottom, centre.z, box.top,
                                        axes & split_z, 0x55, 0xaa);
    return (x.meet & y.meet & z.meet) | (x.inside & y.inside & z.inside) << 8;
  }
  // The box classes found the triangle's box meeting the child's: no face
  // of the child has every vertex strictly beyond it.
  static bool meets_child(unsigned index, const voxel *child) {
    const struct triangle *tri = building_nodes[index].triangle;
    vec3 p[3];
    triangle_positions(tri, p);
    return meets_box_from_within_faces(tri, p, child->leaf.box);
  }
  // Along one axis, the span low .. high of a triangle's box against the
  // children's spans: from lower to centre and from centre to upper when
  // the axis is halved, else lower to upper for the one child. The slots
  // of the children whose spans it meets and of those it lies in, out of
  // those of the lower and of the upper half.
  struct slot_halves {
    unsigned meet, inside;
  };
  static slot_halves classify_axis(float low, float high, float lower, float centre, float upper,
                                   bool halved, unsigned lower_slots, unsigned upper_slots) {
    auto meets_span = [&](float from, float to) { return !(high < from || to < low); };
    auto in_span = [&](float from, float to) {
      return from <= low && low <= to && from <= high && high <= to;
    };
    const float lower_to = halved ? centre : upper;
    slot_halves h{meets_span(lower, lower_to) ? lower_slots : 0,
                  in_span(lower, lower_to) ? lower_slots : 0};
    if (halved) {
      if (meets_span(centre, upper)) h.meet |= upper_slots;
      if (in_span(centre, upper)) h.inside |= upper_slots;
    }
    return h;
  }
  // Below the root, which is split whatever it holds, a leaf lists just
  // the triangles that meet its box: those it was handed by that test.
  static bool crowded(const voxel *leaf) {
    return leaf->item_count >
           (leaf->level > voxel_max_level ? triangle_deep_crowd : triangle_crowd);
  }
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

void reset_tri_voxels() { triangle_voxel_pool.reset(); }

void make_tri_voxels(ray_object_inst *inst, trans t, trans view) {
  ray_mesh_data *r = inst->mesh_data;
  if (r->triangle_nodes) return;
  begin_voxel_drawing(inst->object_frame.trans, t, view);
  build_triangle_octree(r);
  update_voxel_display();
}

void use_thread_triangle_tests() { thread_triangle_tests = triangle_tests{}; }

void build_triangle_octree(ray_mesh_data *r) {
  voxel *root = triangle_octree::new_root();
  r->triangle_octree = root;
  size_t count = 0;
  for (const struct triangle *tri = r->triangles; tri; tri = tri->next) count++;
  // One node more than the triangles: a mesh without any still has nodes.
  triangle_node *nodes = new (std::nothrow) triangle_node[count + 1];
  if (!nodes) FAILED_MALLOC();
  r->triangle_nodes = nodes;
  triangle_extents.resize(count);
  size_t index = 0;
  for (struct triangle *tri = r->triangles; tri; tri = tri->next, index++) {
    nodes[index].triangle = tri;
    triangle_extents[index] = triangle_extent(tri);
  }
  nodes[count].triangle = nullptr;
  building_nodes = nodes;
  // The root lists every triangle, in list order.
  r->triangle_items = triangle_octree::build(root, count, [&](unsigned *run) {
    for (size_t i = 0; i < count; i++) run[i] = unsigned(i);
  });
  building_nodes = nullptr;
  triangle_extents.clear();
  triangle_extents.shrink_to_fit();
}

void free_triangle_octree(ray_mesh_data *r) {
  triangle_octree::free_octree(r->triangle_octree, r->triangle_items);
  delete[] r->triangle_nodes;
  r->triangle_nodes = nullptr;
}

namespace {

void triangle_positions(const struct triangle *tri, vec3 p[3]) {
  for (int i = 0; i < 3; i++) p[i] = vertex_position(tri->vertices[i]);
}

// triangle_meets_box of a triangle (vertices at p) with no face of the
// box that every vertex lies strictly beyond.
bool meets_box_from_within_faces(const struct triangle *tri, const vec3 p[3],
                                 const extent_box &box) {
  for (int i = 0; i < 3; i++) {
    if (extent_contains(box, p[i])) return true;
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

}  // namespace

bool triangle_meets_box(const struct triangle *tri, const extent_box &box) {
  vec3 p[3];
  triangle_positions(tri, p);
  // Every vertex strictly beyond one face, the common answer while an
  // octree is built, first: no vertex is then in the box either.
  auto all = [&](auto beyond) { return beyond(p[0]) && beyond(p[1]) && beyond(p[2]); };
  if (all([&](vec3 v) { return v.x < box.left; }) || all([&](vec3 v) { return v.x > box.right; }) ||
      all([&](vec3 v) { return v.y < box.front; }) || all([&](vec3 v) { return v.y > box.back; }) ||
      all([&](vec3 v) { return v.z < box.bottom; }) || all([&](vec3 v) { return v.z > box.top; }))
    return false;
  return meets_box_from_within_faces(tri, p, box);
}

bool triangle_voxel_crowded(const voxel *leaf, const triangle_node *nodes) {
  int count = 0;
  const unsigned *items = leaf->leaf.items.triangles;
  for (int i = 0; i < leaf->item_count; i++) {
    if (triangle_meets_box(nodes[items[i]].triangle, leaf->leaf.box) && ++count > triangle_crowd)
      return true;
  }
  return false;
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

// A ray's coordinates in double, made once for all the triangles a walk
// tests.
struct double_vec3 {
  double x, y, z;
};
struct double_ray {
  double_vec3 origin, direction;
};
inline double_ray double_ray_of(const ray &r) {
  return double_ray{{r.origin.x, r.origin.y, r.origin.z},
                    {r.direction.x, r.direction.y, r.direction.z}};
}

// One coordinate of v carried by the frame's rows as xform_point and
// xform_vector carry it: the products in double added to base in the
// order x, y, z and rounded to float once, so that the ray in the
// triangle's frame is the very one they give.
inline float carried(float base, const double_vec3 &v, float along_x, float along_y,
                     float along_z) {
  return float(base + v.x * along_x + v.y * along_y + v.z * along_z);
}

// triangle_distance of the ray in double.
inline float distance_of_double_ray(const struct triangle *tri, const double_ray &r, float &a,
                                    float &y) {
  // The ray is carried into the triangle's frame a coordinate at a time,
  // across the plane first: most rays are turned away by where they meet
  // it, and only the others need their place along it.
  const trans &m = tri->inverse;
  const double_vec3 &ro = r.origin, &rd = r.direction;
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

}  // namespace

float triangle_distance(const struct triangle *tri, ray r, float &a, float &y) {
  return distance_of_double_ray(tri, double_ray_of(r), a, y);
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

namespace {

// A new walk's number; when the numbers wrap round, the tests of the walks
// before are forgotten.
unsigned begin_triangle_walk(triangle_tests &tests) {
  if (__builtin_expect(++tests.walk == 0, 0)) {
    tests = triangle_tests{};
    tests.walk = 1;
  }
  return tests.walk;
}

}  // namespace

float walk_triangle_voxels(const ray_mesh_data *mesh, ray r, surface_hit &hit,
                           const surface_origin &origin) {
  constexpr int steps = octree_walk_steps(triangle_voxel_max_level);
  triangle_tests &tests = thread_triangle_tests;
  const unsigned walk = begin_triangle_walk(tests);
  const triangle_node *nodes = mesh->triangle_nodes;
  const double_ray carried_ray = double_ray_of(r);
  return walk_octree(mesh->triangle_octree, r, steps, [&](voxel *leaf, float &best) {
    bool improved = false;
    const unsigned *items = leaf->leaf.items.triangles;
    const int count = leaf->item_count;
    // The leaf's triangles are fetched together rather than each as its
    // test comes.
    for (int i = 0; i < count; i++) __builtin_prefetch(nodes[items[i]].triangle);
    for (int i = 0; i < count; i++) {
      const unsigned index = items[i];
      const struct triangle *tri = nodes[index].triangle;
      triangle_test &test = tests.slots[index % triangle_test_slots];
      if (test.walk != walk || test.index != index) {
        // A triangle that holds the point the ray starts from is a miss.
        if (triangle_has_origin_point(origin.start_point, tri)) continue;
        test.walk = walk;
        test.index = index;
        test.t = distance_of_double_ray(tri, carried_ray, test.a, test.y);
      }
      // The face the ray starts on is skipped; its test, which the walk
      // keeps, is asked only of a triangle nearer than the best.
      if (test.t < best && tri->face != origin.face) {
        best = test.t;
        hit.face = tri->face;
        hit.triangle = tri;
        hit.u = test.a;
        hit.v = test.y;
        improved = true;
      }
    }
    return improved;
  });
}
