// The octree scheme shared by the object, face and triangle octrees.
//
// An octree divides the unit space -1..1 of a declaration or a primitive
// into axis-aligned cells. The root is always split once; later passes
// split a leaf at the pass level while its kind's crowd test holds, down
// to its kind's deepest level (5 for faces and triangles). A split halves
// the cell along the axes its kind chooses (every axis for faces and
// triangles; for objects, the axes along which the members are small
// beside the cell), so that a cell may be split into 2, 4 or 8. Each leaf lists the items that may be met in it and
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
#include <vector>

struct ray_object_inst;
struct face_node;
struct triangle_node;

// The items of the leaves of each kind.
struct object_ref {
  ray_object_inst *inst;
  object_ref *next;
  // The box around the member's bounds in the declaration's space (all
  // of space for the unbounded kinds), which the building reads in place
  // of the bounds' corners.
  extent_box extent;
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
// The slot bits of the axes a split halves.
constexpr unsigned char split_x = 4, split_y = 2, split_z = 1, split_all = 7;

struct voxel {
  int level;  // 1 for the root
  extent_box box;
  unsigned char subdivided;
  unsigned char split_axes;  // subdivided: the axes halved, by slot bit
  vec3 centre;           // subdivided: extent_centre(box), where the children meet
  // Subdivided: child 4 (x upper) + 2 (y upper) + (z upper). Along an axis
  // not halved both slots name the one child (the one whose bit is 0).
  voxel *children[8];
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

// The most leaves a straight walk can visit in an octree of the given
// depth: a line crosses at most 3 n - 2 of n^3 finest cells, and a
// coarser leaf only stands for several of them. Walks stop there.
constexpr int octree_walk_steps(int max_level) { return 3 * (1 << (max_level - 1)); }
constexpr int octree_walk_step_limit = octree_walk_steps(voxel_max_level);

// Whether slot names a child of its own in a cell split along axes (its
// bits of the axes not halved are 0): each child once.
inline bool own_child_slot(int slot, unsigned char axes) { return (slot & ~axes) == 0; }

// Builds and frees octrees of one kind. The policy gives:
//   using ref = the item record;
//   static ref *&items(voxel *leaf);
//   static ref *copy_ref(const ref *r);           a new ref to the same item
//   static void give_ref(ref *r);                 back to the free list
//   static bool meets(const ref *r, const voxel *child);
//   static bool crowded(const voxel *leaf);
//   static unsigned char split_axes(const voxel *leaf);  the axes a split
//                                                 of a crowded leaf halves; 0: none
//   static constexpr int max_level;               the deepest leaves'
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

  // The passes at levels 1 to the deepest's parent, each only while the
  // one before split something.
  // A pass looks only at the children of the cells the pass before split
  // (the leaves of its level), in the order a walk of the tree meets them.
  static void build(voxel *root) {
    std::vector<voxel *> split_cells, leaves{root};
    for (int level = 1; level < Policy::max_level && !leaves.empty(); level++) {
      split_cells.clear();
      for (voxel *leaf : leaves)
        if (subdivide(leaf, level)) continue;
        else split_cells.push_back(leaf);
      for (voxel *cell : split_cells) link_children(cell, level);
      leaves.clear();
      for (voxel *cell : split_cells)
        for (int slot = 0; slot < 8; slot++)
          if (own_child_slot(slot, cell->split_axes)) leaves.push_back(cell->children[slot]);
    }
  }

  // True when nothing was split.
  static bool subdivide(voxel *cell, int level) {
    if (cell->level < level) {
      if (!cell->subdivided) return true;
      bool none_split = true;
      for (int slot = 0; slot < 8; slot++) {
        if (!own_child_slot(slot, cell->split_axes)) continue;
        if (!subdivide(cell->children[slot], level)) none_split = false;
      }
      return none_split;
    }
    if (cell->level == level && !cell->subdivided) {
      if (level < 2) {
        split(cell, split_all);
        return false;
      }
      if (Policy::crowded(cell)) {
        unsigned char axes = Policy::split_axes(cell);
        if (axes) {
          split(cell, axes);
          return false;
        }
      }
    }
    return true;
  }

  static void split(voxel *leaf, unsigned char axes) {
    vec3 c = extent_centre(leaf->box);
    voxel *outer[6];
    for (int side = 0; side < 6; side++) outer[side] = leaf->neighbours[side];
    ref *refs = Policy::items(leaf);
    Policy::items(leaf) = nullptr;
    leaf->subdivided = 1;
    leaf->split_axes = axes;
    leaf->centre = c;
    for (int slot = 0; slot < 8; slot++)
      if (own_child_slot(slot, axes)) leaf->children[slot] = Policy::voxels().take();
    for (int slot = 0; slot < 8; slot++)
      if (!own_child_slot(slot, axes)) leaf->children[slot] = leaf->children[slot & axes];
    const bool by_x = axes & split_x, by_y = axes & split_y, by_z = axes & split_z;
    for (int slot = 0; slot < 8; slot++) {
      if (!own_child_slot(slot, axes)) continue;
      voxel *child = leaf->children[slot];
      int i = (slot >> 2) & 1, j = (slot >> 1) & 1, k = slot & 1;
      child->level = leaf->level + 1;
      child->box.left = i ? c.x : leaf->box.left;
      child->box.right = i || !by_x ? leaf->box.right : c.x;
      child->box.front = j ? c.y : leaf->box.front;
      child->box.back = j || !by_y ? leaf->box.back : c.y;
      child->box.bottom = k ? c.z : leaf->box.bottom;
      child->box.top = k || !by_z ? leaf->box.top : c.z;
      voxel **n = child->neighbours;
      n[int(box_side::left)] = i ? leaf->children[slot - 4] : outer[int(box_side::left)];
      n[int(box_side::right)] =
          i || !by_x ? outer[int(box_side::right)] : leaf->children[slot + 4];
      n[int(box_side::front)] = j ? leaf->children[slot - 2] : outer[int(box_side::front)];
      n[int(box_side::back)] = j || !by_y ? outer[int(box_side::back)] : leaf->children[slot + 2];
      n[int(box_side::bottom)] = k ? leaf->children[slot - 1] : outer[int(box_side::bottom)];
      n[int(box_side::top)] = k || !by_z ? outer[int(box_side::top)] : leaf->children[slot + 1];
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

  // After a pass at this level, for a cell it split: a child's outer link
  // to a cell of this level that was split too is moved to that cell's
  // child across the face, when that child spans the whole face (cells of
  // one level need not be alike: each was halved along the axes its own
  // splits chose).
  static void link_children(voxel *cell, int level) {
    for (int slot = 0; slot < 8; slot++) {
      if (!own_child_slot(slot, cell->split_axes)) continue;
      voxel *child = cell->children[slot];
      if (child->subdivided) continue;
      for (int side = 0; side < 6; side++) {
        int axis_bit = 4 >> (side / 2);  // x: 4, y: 2, z: 1
        bool upper_side = side % 2 == 1;
        bool child_upper = (slot & axis_bit) != 0;
        // An inner face: a sibling.
        if ((cell->split_axes & axis_bit) && upper_side != child_upper) continue;
        voxel *across = child->neighbours[side];
        if (!across || across->level != level || !across->subdivided) continue;
        voxel *facing = facing_child(across, child->box, axis_bit, upper_side);
        if (spans_face(facing->box, child->box, axis_bit)) child->neighbours[side] = facing;
      }
    }
  }

  // The child of the cell across that touches the middle of box's face
  // on the given axis and side.
  static voxel *facing_child(const voxel *across, const extent_box &box, int axis_bit,
                             bool upper_side) {
    vec3 middle = extent_centre(box);
    int slot = child_slot(middle, across->centre) & ~axis_bit;
    if (!upper_side) slot |= axis_bit;  // the near half is across's upper one
    return across->children[slot];
  }

  // Whether a spans b along the two axes other than the given one.
  static bool spans_face(const extent_box &a, const extent_box &b, int axis_bit) {
    bool x = axis_bit == split_x || (a.left <= b.left && a.right >= b.right);
    bool y = axis_bit == split_y || (a.front <= b.front && a.back >= b.back);
    bool z = axis_bit == split_z || (a.bottom <= b.bottom && a.top >= b.top);
    return x && y && z;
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
      for (int slot = 0; slot < 8; slot++)
        if (own_child_slot(slot, root->split_axes)) free_octree(root->children[slot]);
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
// when the ray leaves the octree, or at the step limit (that of the
// octrees of faces and triangles unless given). Returns best, infinity
// for a ray that misses the cube or is not finite.
template <class visit_leaf>
float walk_octree(voxel *root, ray r, int step_limit, visit_leaf visit) {
  float best = infinity;
  vec3 start;
  if (!root || !octree_walk_start(r, start)) return infinity;
  voxel *leaf = voxel_at_point(root, start);
  for (int step = 0; leaf && step < step_limit; step++) {
    if (visit(leaf, best) &&
        extent_contains(leaf->box, vec3_add(r.origin, vec3_scale(r.direction, best))))
      break;
    leaf = next_voxel(leaf, r);
  }
  return best;
}
template <class visit_leaf>
float walk_octree(voxel *root, ray r, visit_leaf visit) {
  return walk_octree(root, r, octree_walk_step_limit, visit);
}
