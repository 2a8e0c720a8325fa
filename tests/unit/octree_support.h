// Shared helpers of the octree tests: the run-start resets they need,
// seeded random rays and a walk over every leaf of an octree.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/triangles.h"
#include "scene/ray_objects.h"
#include "raytrace/face_voxels.h"
#include "raytrace/make_voxels.h"
#include "raytrace/octree.h"
#include "raytrace/tri_voxels.h"
#include "raytrace/voxel_display.h"
#include "tessellation_support.h"

#include <functional>
#include <random>
#include <vector>

inline void reset_octree_modules() {
  init_math_constants();
  init_vec3();
  init_trans();
  reset_unit_extents();
  reset_tessellation_modules();
  init_triangles();
  reset_ray_objects();
  reset_face_voxels();
  reset_tri_voxels();
  reset_make_voxels();
  reset_voxel_display();
}

// Rays from a box of the given half size round the origin, in every
// direction; every fourth aims at a point inside the unit cube, so that
// many rays hit.
struct random_rays {
  explicit random_rays(unsigned seed, float spread = 2.0f) : engine(seed), spread(spread) {}
  ray next() {
    std::uniform_real_distribution<float> place(-spread, spread), unit(-1, 1);
    std::normal_distribution<float> normal(0, 1);
    ray r;
    r.origin = vec3{place(engine), place(engine), place(engine)};
    if (count++ % 4 == 0) {
      vec3 aim{unit(engine), unit(engine), unit(engine)};
      r.direction = vec3_subtract(aim, r.origin);
    } else {
      r.direction = vec3{normal(engine), normal(engine), normal(engine)};
    }
    return r;
  }
  std::mt19937 engine;
  float spread;
  int count = 0;
};

inline void for_each_leaf(voxel *cell, const std::function<void(voxel *)> &visit) {
  if (cell->subdivided) {
    for (int slot = 0; slot < 8; slot++)
      if (own_child_slot(slot, cell->split_axes)) for_each_leaf(cell->inner.children[slot], visit);
  } else {
    visit(cell);
  }
}

// The box of any cell: a leaf's own, a subdivided cell's the box around
// its leaves' (a subdivided cell keeps only its centre).
inline extent_box cell_box(voxel *cell) {
  if (!cell->subdivided) return cell->leaf.box;
  extent_box box;
  init_extent_box(box);
  for_each_leaf(cell, [&](voxel *leaf) {
    const extent_box &b = leaf->leaf.box;
    extent_add_point(box, b.left, b.front, b.bottom);
    extent_add_point(box, b.right, b.back, b.top);
  });
  return box;
}

// The items a leaf lists, in order.
template <class item>
std::vector<item> leaf_items(item *first, const voxel *leaf) {
  return std::vector<item>(first, first + leaf->item_count);
}
