// The sorted planes of a declaration with many of them.
#include "raytrace/plane_index.h"

#include "scene/ray_objects.h"

#include <algorithm>
#include <cmath>

namespace {

// Sorts out the members of a declaration that a ray can meet outside its box. With enough planes,
// make_plane_index groups them into families of equal normal, ordered by offset, and lists the
// rest apart; with fewer it gives null, and make_beyond_box_index can list the same members
// unsorted. Both indexes live on the heap and only point at the members, so freeing one leaves the
// members alone.
bool is_plane(const ray_object_inst *m) { return m->kind == int(primitive_kind::plane); }

bool normal_before(vec3 a, vec3 b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

}  // namespace

plane_index *make_plane_index(const ray_object_decl *decl) {
  int planes = 0;
  for (const ray_object_inst *m = decl->first; m; m = m->next) planes += is_plane(m);
  if (planes <= few_planes) return nullptr;
  struct keyed {
    vec3 normal;
    indexed_plane plane;
  };
  std::vector<keyed> all;
  all.reserve(std::size_t(planes));
  plane_index *index = new plane_index;
  int order = 0;
  for (ray_object_inst *m = decl->first; m; m = m->next, order++) {
    if (!is_plane(m)) {
      if (reaches_beyond_box(m)) index->others.push_back(m);
      continue;
    }
    // The plane is z = 0 of its frame: through the origin, across X and Y.
    const trans &t = m->object_frame.trans;
    vec3 n = vec3_normalize(vec3_cross(t.X_axis, t.Y_axis));
    // The test is a negated less-than so that a NaN length lands here too.
    if (!(std::fabs(vec3_dot(n, n) - 1) < 1e-3f)) {
      index->others.push_back(m);  // no normal to sort by: tested with every ray
      continue;
    }
    // With normal (0, 0, 1) and origin (3, 4, 5) the offset is 5.
    double offset = double(n.x) * t.origin.x + double(n.y) * t.origin.y + double(n.z) * t.origin.z;
    all.push_back({n, {offset, order, m}});
  }
  std::sort(all.begin(), all.end(), [](const keyed &a, const keyed &b) {
    if (!vec3_equal(a.normal, b.normal)) return normal_before(a.normal, b.normal);
    if (a.plane.offset != b.plane.offset) return a.plane.offset < b.plane.offset;
    return a.plane.order < b.plane.order;
  });
  for (const keyed &k : all) {
    // The sort put equal normals side by side, so comparing with the last family is enough.
    if (index->families.empty() || !vec3_equal(index->families.back().normal, k.normal))
      index->families.push_back({k.normal, {}});
    index->families.back().planes.push_back(k.plane);
  }
  return index;
}

bool reaches_beyond_box(const ray_object_inst *m) {
  return is_plane(m) || (m->kind == 0 && m->decl && m->decl->has_plane);
}

beyond_box_index *make_beyond_box_index(const ray_object_decl *decl) {
  if (!decl->has_plane) return nullptr;
  beyond_box_index *index = nullptr;
  for (ray_object_inst *m = decl->first; m; m = m->next) {
    if (!reaches_beyond_box(m)) continue;
    if (!index) index = new beyond_box_index;
    index->members.push_back(m);
  }
  return index;
}

void free_beyond_box_index(beyond_box_index *&index) {
  delete index;
  index = nullptr;
}

void free_plane_index(plane_index *&index) {
  // Deleting null does nothing, so a repeated call has no effect.
  delete index;
  index = nullptr;
}
