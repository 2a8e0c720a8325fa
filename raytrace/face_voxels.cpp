// The face octree: faces sorted by their boxes, the even-odd face test
// and the walk.

#include "raytrace/face_voxels.h"

#include "platform/frame_pump.h"
#include "base/record_blocks.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/ray_objects.h"
#include "raytrace/octree.h"
#include "raytrace/raytrace_thread_state.h"
#include "raytrace/voxel_display.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The last test of each face node, by serial: the ray and its distance.
struct face_test {
  ray last_ray;
  float last_t;
};

namespace {

record_pool<voxel> face_voxel_pool;
record_pool<face_node> face_node_pool;
std::vector<face_test> face_tests;
// The tests the running thread keeps (raytrace_thread.face_test_rows):
// the main thread's face_tests or a worker thread's own, kept here.
thread_local std::vector<face_test> thread_face_tests;

struct face_policy {
  using item = face_node *;
  static item *&items(voxel *leaf) { return leaf->leaf.items.faces; }
  static bool meets(const face_node *node, const voxel *child) {
    return !extents_disjoint(node->box, child->leaf.box);
  }
  static bool crowded(const voxel *leaf) { return face_voxel_crowded(leaf); }
  static unsigned char split_axes(const voxel *) { return split_all; }
  static constexpr int max_level = voxel_max_level;
  static record_pool<voxel> &voxels() { return face_voxel_pool; }
  static void split_done(const voxel *) {
    poll_events();
    update_voxel_display();
  }
  static void draw(const voxel *cell) { draw_voxel(cell); }
};

using face_octree = octree_builder<face_policy>;

}  // namespace

void reset_face_voxels() {
  face_voxel_pool.reset();
  face_node_pool.reset();
}

void make_surface_voxels(ray_object_inst *inst, trans t, trans view) {
  ray_mesh_data *r = inst->mesh_data;
  if (r->face_nodes) return;
  surface *s = r->surface;
  bind_point_geometries(s, s->geometry);
  bind_face_geometries(s, s->geometry);
  begin_voxel_drawing(inst->object_frame.trans, t, view);
  build_face_octree(r);
  update_voxel_display();
}

void use_thread_face_tests() {
  thread_face_tests.assign(face_tests.size(), face_test{ray{}, infinity});
  raytrace_thread.face_test_rows = thread_face_tests.data();
}

void build_face_octree(ray_mesh_data *r) {
  voxel *root = face_octree::new_root();
  r->face_octree = root;
  r->face_nodes = nullptr;
  for (struct face *f = r->surface->topology->faces; f; f = f->next) {
    face_node *node;
    const size_t serial = size_t(face_node_pool.take_numbered(node, &face_node::serial));
    if (serial >= face_tests.size()) {
      face_tests.resize(serial + 1);
      raytrace_thread.face_test_rows = face_tests.data();
    }
    face_tests[serial] = face_test{ray{}, infinity};
    node->face = f;
    face_extent(f, node->box);
    node->next = r->face_nodes;
    r->face_nodes = node;
  }
  // The root lists the nodes in reverse order.
  std::vector<face_node *> nodes;
  for (face_node *node = r->face_nodes; node; node = node->next) nodes.push_back(node);
  std::reverse(nodes.begin(), nodes.end());
  r->face_items = face_octree::build(root, nodes);
}

void free_face_octree(ray_mesh_data *r) {
  face_octree::free_octree(r->face_octree, r->face_items);
  while (r->face_nodes) {
    face_node *next = r->face_nodes->next;
    face_node_pool.give(r->face_nodes);
    r->face_nodes = next;
  }
}

void face_extent(const struct face *f, extent_box &box) {
  init_extent_box(box);
  for (const cycle *c = f->cycles; c; c = c->next) {
    for (const directed_edge *de = c->directed_edges; de; de = de->next) {
      const point_geometry *g = directed_edge_start(de)->geometry;
      extent_add_point(box, g->x, g->y, g->z);
    }
  }
}

bool face_voxel_crowded(const voxel *leaf) {
  int count = 0;
  face_node *const *items = leaf->leaf.items.faces;
  for (int i = 0; i < leaf->item_count; i++) {
    if (!extents_disjoint(items[i]->box, leaf->leaf.box) && ++count > 12) return true;
  }
  return false;
}

float ray_plane_hit(ray r, vec3 point, vec3 normal) {
  float denominator = vec3_dot(r.direction, normal);
  if (denominator == 0) return infinity;
  float t = vec3_dot(vec3_subtract(point, r.origin), normal) / denominator;
  // Not below epsilon, and never NaN.
  if (!(t >= epsilon)) return infinity;
  return t;
}

namespace {

// Faces live in the unit space of their primitive: this is a rounding's
// width there.
constexpr float edge_tolerance = 1e-5f;

vec3 point_position(const point *p) {
  const point_geometry *g = p->geometry;
  return vec3{g->x, g->y, g->z};
}

// Whether h lies on the segment from p to q in the plane of axes a and b,
// within a rounding's width.
bool on_edge(vec3 p, vec3 q, vec3 h, int a, int b) {
  auto coord = [](vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
  float ea = coord(q, a) - coord(p, a), eb = coord(q, b) - coord(p, b);
  float wa = coord(h, a) - coord(p, a), wb = coord(h, b) - coord(p, b);
  float length2 = ea * ea + eb * eb;
  if (!(length2 > 0)) return std::fabs(wa) <= edge_tolerance && std::fabs(wb) <= edge_tolerance;
  float along = (wa * ea + wb * eb) / length2;
  float length = std::sqrt(length2);
  if (along * length < -edge_tolerance || (along - 1) * length > edge_tolerance) return false;
  return std::fabs(ea * wb - eb * wa) / length <= edge_tolerance;
}

// Whether h lies in the outer cycle, closed back to its first point, in
// the plane of axes a and b (0 x, 1 y, 2 z). The crossings with the line
// from h along +a decide the inside, each once: an edge counts when its
// ends lie on opposite sides of h's b, an end on that line taking the
// side below (half-open), and the crossing lies beyond h on a. A point on
// the cycle itself (an edge or a vertex, which faces share) is inside, so
// that a ray through it meets every face around it, whichever way their
// projections fold there.
bool cycle_holds(const cycle *c, vec3 h, int a, int b) {
  const directed_edge *first = c->directed_edges;
  if (!first) return false;
  auto coord = [](vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
  float ha = coord(h, a), hb = coord(h, b);
  bool inside = false;
  for (const directed_edge *de = first; de; de = de->next) {
    vec3 p = point_position(directed_edge_start(de));
    vec3 q = point_position(directed_edge_start(de->next ? de->next : first));
    float pb = coord(p, b), qb = coord(q, b);
    if ((pb > hb) == (qb > hb)) continue;
    float s = (hb - pb) / (qb - pb);
    float pa = coord(p, a);
    if (pa + s * (coord(q, a) - pa) > ha) inside = !inside;
  }
  if (inside) return true;
  for (const directed_edge *de = first; de; de = de->next) {
    vec3 p = point_position(directed_edge_start(de));
    vec3 q = point_position(directed_edge_start(de->next ? de->next : first));
    if (on_edge(p, q, h, a, b)) return true;
  }
  return false;
}

}  // namespace

float face_plane_hit(const struct face *f, ray r) {
  const cycle *c = f->cycles;
  if (!c || !c->directed_edges) return infinity;
  vec3 n = f->geometry->normal;
  float t = ray_plane_hit(r, point_position(directed_edge_start(c->directed_edges)), n);
  if (t == infinity) return infinity;
  vec3 h = vec3_add(r.origin, vec3_scale(r.direction, t));
  // Projected along the normal's largest component the face is never seen
  // edge-on, however small its other components are.
  float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  bool inside;
  if (az >= ax && az >= ay)
    inside = cycle_holds(c, h, 0, 1);
  else if (ax >= ay)
    inside = cycle_holds(c, h, 1, 2);
  else
    inside = cycle_holds(c, h, 0, 2);
  return inside ? t : infinity;
}

bool face_has_origin_point(const point *p, const struct face *f) {
  if (!p || !f->cycles) return false;
  for (const directed_edge *de = f->cycles->directed_edges; de; de = de->next) {
    if (directed_edge_start(de) == p) return true;
  }
  return false;
}

float cached_face_hit(face_node *node, ray r, const point *start_point) {
  face_test &last = raytrace_thread.face_test_rows[size_t(node->serial)];
  if (same_ray(last.last_ray, r)) return last.last_t;
  if (face_has_origin_point(start_point, node->face)) return infinity;
  float t = face_plane_hit(node->face, r);
  last.last_ray = r;
  last.last_t = t;
  return t;
}

float walk_face_voxels(voxel *root, ray r, surface_hit &hit, const surface_origin &origin) {
  return walk_octree(root, r, [&](voxel *leaf, float &best) {
    bool improved = false;
    for (face_node *const *item = leaf->leaf.items.faces; *item; item++) {
      face_node *node = *item;
      if (node->face == origin.face) continue;
      float t = cached_face_hit(node, r, origin.start_point);
      if (t < best) {
        best = t;
        hit.face = node->face;
        improved = true;
      }
    }
    return improved;
  });
}
