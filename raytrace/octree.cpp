// Walking an octree: the leaf of a point, the next leaf along a ray and
// the ray's entry into the unit cube.

#include "raytrace/octree.h"

#include <cmath>
#include <new>

void free_octree_items(octree_items *&blocks) {
  while (blocks) {
    octree_items *next = blocks->next;
    ::operator delete(static_cast<void *>(blocks));
    blocks = next;
  }
}

voxel *voxel_at_point(voxel *cell, vec3 p) {
  while (cell->subdivided) cell = cell->inner.children[child_slot(p, cell->inner.centre)];
  return cell;
}

voxel *next_voxel(const voxel *leaf, const ray &r) {
  vec3 o = r.origin, d = r.direction;
  const extent_box &box = leaf->leaf.box;
  float best = infinity;
  box_side side = box_side::left;
  if (d.x != 0) {
    best = d.x >= 0 ? (box.right - o.x) / d.x : (box.left - o.x) / d.x;
    side = d.x >= 0 ? box_side::right : box_side::left;
  }
  if (d.y != 0) {
    float t = d.y >= 0 ? (box.back - o.y) / d.y : (box.front - o.y) / d.y;
    if (t < best) {
      best = t;
      side = d.y >= 0 ? box_side::back : box_side::front;
    }
  }
  if (d.z != 0) {
    float t = d.z >= 0 ? (box.top - o.z) / d.z : (box.bottom - o.z) / d.z;
    if (t < best) {
      best = t;
      side = d.z >= 0 ? box_side::top : box_side::bottom;
    }
  }
  voxel *next = leaf->leaf.neighbours[int(side)];
  if (next && next->subdivided) {
    vec3 exit{o.x + best * d.x, o.y + best * d.y, o.z + best * d.z};
    next = voxel_at_point(next, exit);
  }
  return next;
}

float octree_entry(const ray &r, vec3 &point) {
  float o[3] = {r.origin.x, r.origin.y, r.origin.z};
  float d[3] = {r.direction.x, r.direction.y, r.direction.z};
  float best = infinity;
  // Unrolled, the axes become constants and the arrays registers.
#pragma GCC unroll 3
  for (int axis = 0; axis < 3; axis++) {
    if (d[axis] == 0) continue;
    float plane = d[axis] > 0 ? -1.0f : 1.0f;
    float t = (plane - o[axis]) / d[axis];
    if (!(t < best) || t < 0) continue;
    float hit[3];
    bool inside = true;
#pragma GCC unroll 3
    for (int other = 0; other < 3; other++) {
      hit[other] = other == axis ? plane : o[other] + t * d[other];
      if (other != axis && !(std::fabs(hit[other]) <= 1)) inside = false;
    }
    if (!inside) continue;
    best = t;
    point = vec3{hit[0], hit[1], hit[2]};
  }
  return best;
}

bool octree_walk_start(const ray &r, vec3 &start) {
  // x - x is 0 for every finite x and NaN for the others, and a NaN
  // term makes the sum NaN: the sum is 0 exactly when all six are finite.
  const vec3 &o = r.origin, &d = r.direction;
  const float finite_sum = (o.x - o.x) + (o.y - o.y) + (o.z - o.z) + (d.x - d.x) +
                           (d.y - d.y) + (d.z - d.z);
  if (!(finite_sum == 0)) return false;
  if (std::fabs(o.x) <= 1 && std::fabs(o.y) <= 1 && std::fabs(o.z) <= 1) {
    start = o;
    return true;
  }
  return octree_entry(r, start) != infinity;
}
