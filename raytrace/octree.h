// The octree scheme shared by the object, face and triangle octrees.
//
// An octree divides the unit space -1..1 of a declaration or a primitive
// into axis-aligned cells. The root is always split once; later passes
// split a leaf at the pass level while its kind's crowd test holds, down
// to level 5 at most. Each leaf lists the items that may be met in it and
// links to the cell across each of its six faces at its own level or
// coarser (none at the outer boundary), which is how rays walk from leaf
// to leaf.
//
// The three kinds differ only in their items and their tests: each gives
// a policy to octree_builder, which does the splitting and linking.
#pragma once

#include "base/record_blocks.h"
#include "base/vectors.h"
#include "scene/bounds.h"

#include <cstddef>

struct ray_object_inst;
struct face_node;
struct triangle_node;

// The items of the leaves of each kind.
struct object_ref {
  ray_object_inst *inst;
  object_ref *next;
};
struct face_node_ref {
  face_node *node;
  face_node_ref *next;
};
struct triangle_node_ref {
  triangle_node *node;
  triangle_node_ref *next;
};

constexpr int voxel_max_level = 5;

struct voxel {
  int level;  // 1 for the root
  extent_box box;
  unsigned char subdivided;
  vec3 centre;           // subdivided: extent_centre(box), where the children meet
  voxel *children[8];    // subdivided: child 4 (x upper) + 2 (y upper) + (z upper)
  voxel *neighbours[6];  // a leaf: by box_side, none at the boundary
  union {
    object_ref *objects;
    face_node_ref *faces;
    triangle_node_ref *triangles;
  } items;  // a leaf's list, of the octree's own kind
  voxel *next;
};

// The child slot of p in a cell with centre c; a coordinate on the centre
// goes to the upper half.
inline int child_slot(vec3 p, vec3 c) {
  return 4 * (p.x >= c.x) + 2 * (p.y >= c.y) + (p.z >= c.z);
}

// The rays are the same, component by component: the key of the item
// caches.
// Most keys differ in the first component: the test stops there, on a
// branch rather than after all six comparisons.
inline bool same_ray(ray a, ray b) {
  if (__builtin_expect(!(a.direction.x == b.direction.x), 1)) return false;
  return vec3_equal(a.direction, b.direction) && vec3_equal(a.origin, b.origin);
}

// The leaf of the cell that holds p.
voxel *voxel_at_point(voxel *cell, vec3 p);

// The leaf after this one along the ray: the neighbour through the face
// of least exit distance (measured from the ray's origin; x, then y, then
// z, a later axis only when strictly less), descended to the leaf holding
// the exit point. None when the ray leaves the octree.
voxel *next_voxel(const voxel *leaf, const ray &r);

// The entry distance of the ray into -1..1 on every axis and the entry
// point; infinity when the ray misses the cube.
float octree_entry(const ray &r, vec3 &point);

// Where a walk starts: the origin when it lies in the cube, else the
// entry point. False for a ray that misses the cube, and for one with a
// component that is not finite.
bool octree_walk_start(const ray &r, vec3 &start);

// The most leaves a straight walk can visit in an octree of the greatest
// depth: a line crosses at most 3 n - 2 of n^3 finest cells, and a
// coarser leaf only stands for several of them. Walks stop there.
constexpr int octree_walk_step_limit = 3 * (1 << (voxel_max_level - 1));

// Builds and frees octrees of one kind. The policy gives:
//   using ref = the item record;
//   static ref *&items(voxel *leaf);
//   static ref *copy_ref(const ref *r);           a new ref to the same item
//   static void give_ref(ref *r);                 back to the free list
//   static bool meets(const ref *r, const voxel *child);
//   static bool crowded(const voxel *leaf);
//   static record_pool<voxel> &voxels();
//   static void split_done(const voxel *leaf);    polling, drawing
//   static void draw(const voxel *cell);          with show_voxels
template <class Policy>
struct octree_builder {
  using ref = typename Policy::ref;

  // A root of level 1 over the unit cube, without items.
  static voxel *new_root() {
    voxel *root = Policy::voxels().take();
    root->level = 1;
    root->box = unit_extent_box;
    return root;
  }

  // The passes at levels 1 to 4, each only while the one before split
  // something.
  static void build(voxel *root) {
    for (int level = 1; level < voxel_max_level; level++) {
      bool none_split = subdivide(root, level);
      link_neighbours(root, level);
      if (none_split) break;
    }
  }

  // True when nothing was split.
  static bool subdivide(voxel *cell, int level) {
    if (cell->level < level) {
      if (!cell->subdivided) return true;
      bool none_split = true;
      for (voxel *child : cell->children) {
        if (!subdivide(child, level)) none_split = false;
      }
      return none_split;
    }
    if (cell->level == level && !cell->subdivided && (level < 2 || Policy::crowded(cell))) {
      split(cell);
      return false;
    }
    return true;
  }

  static void split(voxel *leaf) {
    vec3 c = extent_centre(leaf->box);
    voxel *outer[6];
    for (int side = 0; side < 6; side++) outer[side] = leaf->neighbours[side];
    ref *refs = Policy::items(leaf);
    Policy::items(leaf) = nullptr;
    leaf->subdivided = 1;
    leaf->centre = c;
    for (int slot = 0; slot < 8; slot++) leaf->children[slot] = Policy::voxels().take();
    for (int slot = 0; slot < 8; slot++) {
      voxel *child = leaf->children[slot];
      int i = (slot >> 2) & 1, j = (slot >> 1) & 1, k = slot & 1;
      child->level = leaf->level + 1;
      child->box.left = i ? c.x : leaf->box.left;
      child->box.right = i ? leaf->box.right : c.x;
      child->box.front = j ? c.y : leaf->box.front;
      child->box.back = j ? leaf->box.back : c.y;
      child->box.bottom = k ? c.z : leaf->box.bottom;
      child->box.top = k ? leaf->box.top : c.z;
      voxel **n = child->neighbours;
      n[int(box_side::left)] = i ? leaf->children[slot - 4] : outer[int(box_side::left)];
      n[int(box_side::right)] = i ? outer[int(box_side::right)] : leaf->children[slot + 4];
      n[int(box_side::front)] = j ? leaf->children[slot - 2] : outer[int(box_side::front)];
      n[int(box_side::back)] = j ? outer[int(box_side::back)] : leaf->children[slot + 2];
      n[int(box_side::bottom)] = k ? leaf->children[slot - 1] : outer[int(box_side::bottom)];
      n[int(box_side::top)] = k ? outer[int(box_side::top)] : leaf->children[slot + 1];
      Policy::draw(child);
      for (const ref *r = refs; r; r = r->next) {
        if (Policy::meets(r, child)) {
          ref *copy = Policy::copy_ref(r);
          copy->next = Policy::items(child);
          Policy::items(child) = copy;
        }
      }
    }
    for (int side = 0; side < 6; side++) leaf->neighbours[side] = nullptr;
    give_refs(refs);
    Policy::split_done(leaf);
  }

  // After a pass at this level: a child's outer link to a cell of this
  // level that was split too is moved to that cell's child across the
  // face.
  static void link_neighbours(voxel *cell, int level) {
    if (!cell->subdivided) return;
    if (cell->level < level) {
      for (voxel *child : cell->children) link_neighbours(child, level);
      return;
    }
    if (cell->level != level) return;
    for (int slot = 0; slot < 8; slot++) {
      voxel *child = cell->children[slot];
      if (child->subdivided) continue;
      for (int side = 0; side < 6; side++) {
        int axis_bit = 4 >> (side / 2);  // x: 4, y: 2, z: 1
        bool upper_side = side % 2 == 1;
        bool child_upper = (slot & axis_bit) != 0;
        if (upper_side != child_upper) continue;  // an inner face: a sibling
        voxel *across = child->neighbours[side];
        if (across && across->level == level && across->subdivided)
          child->neighbours[side] = across->children[slot ^ axis_bit];
      }
    }
  }

  static void give_refs(ref *refs) {
    while (refs) {
      ref *next = refs->next;
      Policy::give_ref(refs);
      refs = next;
    }
  }

  // Every cell and ref of the octree back to the free lists; the root is
  // cleared.
  static void free_octree(voxel *&root) {
    if (!root) return;
    if (root->subdivided) {
      for (voxel *&child : root->children) free_octree(child);
    } else {
      give_refs(Policy::items(root));
    }
    Policy::voxels().give(root);
    root = nullptr;
  }
};

// The walk of a ray through the leaves from its start: visit(leaf, best)
// tests the leaf's items, lowers best and says whether it did. The walk
// ends at the first leaf that lowered best to a point inside its own box,
// when the ray leaves the octree, or at the step limit. Returns best,
// infinity for a ray that misses the cube or is not finite.
template <class visit_leaf>
float walk_octree(voxel *root, ray r, visit_leaf visit) {
  float best = infinity;
  vec3 start;
  if (!root || !octree_walk_start(r, start)) return infinity;
  voxel *leaf = voxel_at_point(root, start);
  for (int step = 0; leaf && step < octree_walk_step_limit; step++) {
    if (visit(leaf, best) &&
        extent_contains(leaf->box, vec3_add(r.origin, vec3_scale(r.direction, best))))
      break;
    leaf = next_voxel(leaf, r);
  }
  return best;
}
