// The octree scheme shared by the object, face and triangle octrees.
//
// An octree divides the unit space -1..1 of a declaration or a primitive
// into axis-aligned cells. The root is always split once; later passes
// split a leaf at the pass level while its kind's crowd test holds, down
// to its kind's deepest level (voxel_max_level for faces; deeper for
// triangles and objects). A split halves the cell along the axes its kind
// chooses (every axis for faces; for triangles and objects, by their own
// rules, every axis or those along which the items are small beside the
// cell), so that a cell may be split into 2, 4 or 8. Each leaf lists the
// items that may be met in it and links to the cell across each of its
// six faces at its own level or coarser (none at the outer boundary),
// which is how rays walk from leaf to leaf.
//
// The three kinds differ only in their items and their tests: each gives
// a policy to octree_builder, which does the splitting and linking.
#pragma once

#include "base/record_blocks.h"
#include "base/vectors.h"
#include "scene/geometry/bounds.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

struct ray_object_inst;
struct face_node;

// The deepest level of the face octrees' leaves, and the level down to
// which the triangle octrees split every axis.
constexpr int voxel_max_level = 5;
// The slot bits of the axes a split halves.
constexpr unsigned char split_x = 4, split_y = 2, split_z = 1, split_all = 7;

// A cell is either subdivided, with its centre and children, or a leaf,
// with its box, its items and its neighbours: the two never both matter,
// and they share their storage. A leaf's items lie in one run of the
// octree's item blocks (octree_items): item_count of them from its
// pointer, then a null one (index 0 for the triangles' indices), where
// the object and face walks stop.
struct voxel {
  unsigned char level;  // 1 for the root
  unsigned char subdivided;
  unsigned char split_axes;  // subdivided: the axes halved, by slot bit
  int item_count;            // a leaf's
  union {
    struct {
      vec3 centre;  // extent_centre of the box it had, where the children meet
      // Child 4 (x upper) + 2 (y upper) + (z upper). Along an axis not
      // halved both slots name the one child (the one whose bit is 0).
      voxel *children[8];
    } inner;  // subdivided
    struct {
      extent_box box;
      union {
        ray_object_inst **objects;
        face_node **faces;
        unsigned *triangles;  // indices into the mesh's triangle_nodes
      } items;  // of the octree's own kind
      voxel *neighbours[6];  // by box_side, none at the boundary
    } leaf;
  };
};

// Runs of items in blocks that never move, each run within one block: the
// header of a block, its items following it. An octree keeps the list of
// its blocks; while it is built the runs of each pass have blocks of
// their own, let go once the next pass is made (the last pass's are kept).
struct octree_items {
  octree_items *next;  // the block made before
  std::size_t capacity, used;
};

// The items of every block of the list back to the heap; the list is
// cleared.
void free_octree_items(octree_items *&blocks);

// Where runs of items of one type are made.
template <class item>
class octree_item_runs {
 public:
  octree_item_runs() = default;
  octree_item_runs(const octree_item_runs &) = delete;
  octree_item_runs &operator=(const octree_item_runs &) = delete;
  ~octree_item_runs() { free_octree_items(blocks); }

  // Room for a run of at most n items: where it starts. The run is as
  // long as what end_run is given says.
  item *begin_run(std::size_t n) {
    if (!blocks || blocks->capacity - blocks->used < n) {
      const std::size_t capacity = std::max(n, block_items);
      void *memory =
          ::operator new(sizeof(octree_items) + capacity * sizeof(item), std::nothrow);
      if (!memory) FAILED_MALLOC();
      octree_items *block = static_cast<octree_items *>(memory);
      *block = octree_items{blocks, capacity, 0};
      blocks = block;
    }
    return items_of(blocks) + blocks->used;
  }
  void end_run(std::size_t length) { blocks->used += length; }
  // A copy of first .. first + count - 1 and a null item after them.
  item *copy_run(const item *first, std::size_t count) {
    item *run = begin_run(count + 1);
    std::copy(first, first + count, run);
    run[count] = item{};
    end_run(count + 1);
    return run;
  }
  // The blocks made so far, which the caller now keeps; none are left.
  octree_items *release() {
    octree_items *kept = blocks;
    blocks = nullptr;
    return kept;
  }
  void swap(octree_item_runs &other) { std::swap(blocks, other.blocks); }
  // The blocks of other join these, its runs staying where they are;
  // other is left without any. New runs go on in this list's newest block.
  void adopt(octree_item_runs &other) {
    if (!other.blocks) return;
    if (!blocks) {
      swap(other);
      return;
    }
    octree_items *last = other.blocks;
    while (last->next) last = last->next;
    last->next = blocks->next;
    blocks->next = other.release();
  }
  void clear() { free_octree_items(blocks); }

 private:
  static constexpr std::size_t block_items = 1 << 15;
  static item *items_of(octree_items *block) { return reinterpret_cast<item *>(block + 1); }
  octree_items *blocks = nullptr;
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
//   using item = the pointer or index a leaf lists;
//   static item *&items(voxel *leaf);
//   static bool meets(item i, const voxel *child);
//     or, in its place, the same test in two steps:
//   static unsigned box_classes(item i, const extent_box &box, vec3 centre,
//                               unsigned char axes);  for a split of box
//                                   at centre: by own child slot, bit slot
//                                   when i may meet the child, bit 8 + slot
//                                   when it surely does
//   static bool meets_child(item i, const voxel *child);  for the others
//   static bool crowded(const voxel *leaf);
//   static unsigned char split_axes(const voxel *leaf);  the axes a split
//                                                 of a crowded leaf halves; 0: none
//   static constexpr int max_level;               the deepest leaves'
//   static record_pool<voxel> &voxels();
//   static void split_done(const voxel *leaf);    polling, drawing
//   static void draw(const voxel *cell);          with show_voxels
template <class Policy>
struct octree_builder {
  using item = typename Policy::item;

  // A root of level 1 over the unit cube, without items.
  static voxel *new_root() {
    voxel *root = Policy::voxels().take();
    root->level = 1;
    root->leaf.box = unit_extent_box;
    return root;
  }

  // The root's items, then the passes at levels 1 to the deepest's parent,
  // each only while the one before split something. A pass looks only at
  // the children of the cells the pass before split (the leaves of its
  // level), in the order a walk of the tree meets them. Each leaf's items
  // end in the blocks returned, which the caller keeps and hands to
  // free_octree.
  static octree_items *build(voxel *root, const std::vector<item> &root_items) {
    return build(root, root_items.size(), [&](item *run) {
      std::copy(root_items.begin(), root_items.end(), run);
    });
  }
  // The same with the root's count items written where fill(run) is told,
  // for a caller that has no table of them to copy.
  template <class fill_root>
  static octree_items *build(voxel *root, std::size_t count, fill_root fill) {
    // The runs of the leaves of the pass, of those its splits make, and of
    // the leaves done.
    octree_item_runs<item> pass_runs, next_runs, kept;
    std::vector<voxel *> split_cells, leaves{root}, next_leaves;
    std::vector<unsigned short> classes;  // a split's box classes of its items
    item *root_run = pass_runs.begin_run(count + 1);
    fill(root_run);
    root_run[count] = item{};
    pass_runs.end_run(count + 1);
    Policy::items(root) = root_run;
    root->item_count = int(count);
    auto keep = [&](voxel *leaf) {
      Policy::items(leaf) = kept.copy_run(Policy::items(leaf), std::size_t(leaf->item_count));
    };
    for (int level = 1; level < Policy::max_level && !leaves.empty(); level++) {
      split_cells.clear();
      next_leaves.clear();
      for (voxel *leaf : leaves) {
        unsigned char axes = split_wanted(leaf, level);
        if (!axes) {
          keep(leaf);
          continue;
        }
        split(leaf, axes, next_runs, next_leaves, classes);
        split_cells.push_back(leaf);
      }
      for (voxel *cell : split_cells) link_children(cell, level);
      // The runs of this pass's leaves are done with.
      pass_runs.swap(next_runs);
      next_runs.clear();
      leaves.swap(next_leaves);
    }
    // The last pass's runs are those of its leaves and no others: they
    // are kept where they lie rather than copied, which would hold those
    // items twice while the octree is at its largest.
    kept.adopt(pass_runs);
    return kept.release();
  }

  // The axes a leaf of the pass level is split along; 0: it stays a leaf.
  // The root is always split.
  static unsigned char split_wanted(voxel *leaf, int level) {
    if (leaf->level != level || leaf->subdivided) return 0;
    if (level < 2) return split_all;
    if (!Policy::crowded(leaf)) return 0;
    return Policy::split_axes(leaf);
  }

  // Each child's items get a run of runs, the children go to leaves; a
  // child lists the items of the parent that meet its box, in the
  // parent's order turned round.
  static void split(voxel *leaf, unsigned char axes, octree_item_runs<item> &runs,
                    std::vector<voxel *> &leaves, std::vector<unsigned short> &classes) {
    // The leaf's own fields give way to the subdivided cell's.
    const extent_box box = leaf->leaf.box;
    vec3 c = extent_centre(box);
    voxel *outer[6];
    for (int side = 0; side < 6; side++) outer[side] = leaf->leaf.neighbours[side];
    const item *refs = Policy::items(leaf);
    const int ref_count = leaf->item_count;
    leaf->item_count = 0;
    leaf->subdivided = 1;
    leaf->split_axes = axes;
    leaf->inner.centre = c;
    voxel **children = leaf->inner.children;
    for (int slot = 0; slot < 8; slot++)
      if (own_child_slot(slot, axes)) children[slot] = Policy::voxels().take();
    for (int slot = 0; slot < 8; slot++)
      if (!own_child_slot(slot, axes)) children[slot] = children[slot & axes];
    const bool by_x = axes & split_x, by_y = axes & split_y, by_z = axes & split_z;
    if constexpr (classes_boxes) {
      classes.resize(std::size_t(ref_count));
      for (int r = 0; r < ref_count; r++)
        classes[std::size_t(r)] = (unsigned short)Policy::box_classes(refs[r], box, c, axes);
    }
    for (int slot = 0; slot < 8; slot++) {
      if (!own_child_slot(slot, axes)) continue;
      voxel *child = children[slot];
      auto meets = [&](int r) {
        if constexpr (classes_boxes) {
          const unsigned k = classes[std::size_t(r)];
          if (!(k & (1u << slot))) return false;
          return (k & (0x100u << slot)) != 0 || Policy::meets_child(refs[r], child);
        } else {
          return Policy::meets(refs[r], child);
        }
      };
      int i = (slot >> 2) & 1, j = (slot >> 1) & 1, k = slot & 1;
      child->level = (unsigned char)(leaf->level + 1);
      extent_box &b = child->leaf.box;
      b.left = i ? c.x : box.left;
      b.right = i || !by_x ? box.right : c.x;
      b.front = j ? c.y : box.front;
      b.back = j || !by_y ? box.back : c.y;
      b.bottom = k ? c.z : box.bottom;
      b.top = k || !by_z ? box.top : c.z;
      voxel **n = child->leaf.neighbours;
      n[int(box_side::left)] = i ? children[slot - 4] : outer[int(box_side::left)];
      n[int(box_side::right)] = i || !by_x ? outer[int(box_side::right)] : children[slot + 4];
      n[int(box_side::front)] = j ? children[slot - 2] : outer[int(box_side::front)];
      n[int(box_side::back)] = j || !by_y ? outer[int(box_side::back)] : children[slot + 2];
      n[int(box_side::bottom)] = k ? children[slot - 1] : outer[int(box_side::bottom)];
      n[int(box_side::top)] = k || !by_z ? outer[int(box_side::top)] : children[slot + 1];
      Policy::draw(child);
      item *run = runs.begin_run(std::size_t(ref_count) + 1);
      int count = 0;
      if (keeps_order(leaf)) {
        for (int r = 0; r < ref_count; r++)
          if (meets(r)) run[count++] = refs[r];
      } else {
        for (int r = ref_count - 1; r >= 0; r--)
          if (meets(r)) run[count++] = refs[r];
      }
      run[count] = item{};
      runs.end_run(std::size_t(count) + 1);
      Policy::items(child) = run;
      child->item_count = count;
      leaves.push_back(child);
    }
    Policy::split_done(leaf);
  }

  // Whether the policy sorts a split's items by their boxes first.
  static constexpr bool classes_boxes = requires(item i, const extent_box &b, vec3 c) {
    Policy::box_classes(i, b, c, split_all);
  };

  // Whether the children of the leaf list its items in its own order, as
  // the policy may say; otherwise they turn it round.
  static bool keeps_order(const voxel *leaf) {
    if constexpr (requires { Policy::keeps_order(leaf); })
      return Policy::keeps_order(leaf);
    else
      return false;
  }

  // After a pass at this level, for a cell it split: a child's outer link
  // to a cell of this level that was split too is moved to that cell's
  // child across the face, when that child spans the whole face (cells of
  // one level need not be alike: each was halved along the axes its own
  // splits chose).
  static void link_children(voxel *cell, int level) {
    for (int slot = 0; slot < 8; slot++) {
      if (!own_child_slot(slot, cell->split_axes)) continue;
      voxel *child = cell->inner.children[slot];
      if (child->subdivided) continue;
      for (int side = 0; side < 6; side++) {
        int axis_bit = 4 >> (side / 2);  // x: 4, y: 2, z: 1
        bool upper_side = side % 2 == 1;
        bool child_upper = (slot & axis_bit) != 0;
        // An inner face: a sibling.
        if ((cell->split_axes & axis_bit) && upper_side != child_upper) continue;
        voxel *across = child->leaf.neighbours[side];
        if (!across || across->level != level || !across->subdivided) continue;
        voxel *facing = facing_child(across, child->leaf.box, axis_bit, upper_side);
        if (spans_face(facing->leaf.box, child->leaf.box, axis_bit))
          child->leaf.neighbours[side] = facing;
      }
    }
  }

  // The child of the cell across that touches the middle of box's face
  // on the given axis and side.
  static voxel *facing_child(const voxel *across, const extent_box &box, int axis_bit,
                             bool upper_side) {
    vec3 middle = extent_centre(box);
    int slot = child_slot(middle, across->inner.centre) & ~axis_bit;
    if (!upper_side) slot |= axis_bit;  // the near half is across's upper one
    return across->inner.children[slot];
  }

  // Whether a spans b along the two axes other than the given one.
  static bool spans_face(const extent_box &a, const extent_box &b, int axis_bit) {
    bool x = axis_bit == split_x || (a.left <= b.left && a.right >= b.right);
    bool y = axis_bit == split_y || (a.front <= b.front && a.back >= b.back);
    bool z = axis_bit == split_z || (a.bottom <= b.bottom && a.top >= b.top);
    return x && y && z;
  }

  // Every cell of the octree back to the free list and its blocks of
  // items freed; both are cleared.
  static void free_octree(voxel *&root, octree_items *&blocks) {
    free_cells(root);
    free_octree_items(blocks);
  }

  static void free_cells(voxel *&cell) {
    if (!cell) return;
    if (cell->subdivided) {
      for (int slot = 0; slot < 8; slot++)
        if (own_child_slot(slot, cell->split_axes)) free_cells(cell->inner.children[slot]);
    }
    Policy::voxels().give(cell);
    cell = nullptr;
  }
};

// The walk of a ray through the leaves from its start: visit(leaf, best)
// tests the leaf's items, lowers best and says whether it did. The walk
// ends at the first leaf that lowered best to a point inside its own box,
// when the ray leaves the octree, or at the step limit (that of the
// face octrees unless given). Returns best, infinity
// for a ray that misses the cube or is not finite.
template <class visit_leaf>
float walk_octree(voxel *root, ray r, int step_limit, visit_leaf visit) {
  float best = infinity;
  vec3 start;
  if (!root || !octree_walk_start(r, start)) return infinity;
  voxel *leaf = voxel_at_point(root, start);
  for (int step = 0; leaf && step < step_limit; step++) {
    if (visit(leaf, best) &&
        extent_contains(leaf->leaf.box, vec3_add(r.origin, vec3_scale(r.direction, best))))
      break;
    leaf = next_voxel(leaf, r);
  }
  return best;
}
template <class visit_leaf>
float walk_octree(voxel *root, ray r, visit_leaf visit) {
  return walk_octree(root, r, octree_walk_step_limit, visit);
}
