// Viewing lists: groups and items, the group stack, and the depth sorts.

#include "scene/viewing.h"

#include "base/record_blocks.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/linked_lists.h"
#include "scene/shared_attributes.h"
#include "scene/state_vars.h"

// A null bottom entry and at most 255 groups above it.
static open_stack<view_object_decl, 256> group_stack;

view_object_decl *current_view_object_decl;
view_object_decl_chain view_object_decl_list;
view_object_inst *scene_view_object_inst;

static record_pool<view_object_inst> item_records;
static record_list<view_object_decl> group_records;

void init_viewing() {
  view_object_decl_list = {nullptr, nullptr};
  scene_view_object_inst = nullptr;
  group_stack.reset();
  current_view_object_decl = nullptr;
  item_records.reset();
  group_records.reset();
}

void push_view_object_decl(view_object_decl *group) {
  group_stack.push(group, "Error - stack overflow\n");
  current_view_object_decl = group;
}

void pop_view_object_decl() {
  group_stack.pop("Error - stack underflow\n");
  current_view_object_decl = group_stack.current();
}

view_object_decl *new_view_object_decl() {
  view_object_decl *group = group_records.take();
  group->trans = identity_trans;
  push_view_object_decl(group);
  return group;
}

view_object_inst *new_view_object_inst() {
  view_object_inst *item = item_records.take();
  item->attributes = share_attributes(default_attributes);
  return item;
}

// The item back to its free list with the attributes it held.
static void give_item(view_object_inst *item) {
  release_attributes(item->attributes);
  item->attributes = nullptr;
  item_records.give(item);
}

// The surfaces an item holds, one reference each.
static void release_surface_chain(surface *&chain) {
  for (surface *s = chain; s;) {
    surface *next = s->next;
    release_surface(s);
    s = next;
  }
  chain = nullptr;
}

static void release_item(view_object_inst *item) {
  if (!item->borrowed) release_surface_chain(item->surfaces);
  give_item(item);
}

// A filled item, appended to the current group or, with no group open,
// made the scene's item in place of the previous one.
static void add_item(int borrowed, surface *surfaces, view_object_decl *group,
                     ray_object_inst *ray_inst, trans t, const attributes &a,
                     trans shader_trans, object_inst *inst, int bounding_kind) {
  view_object_inst *item = item_records.take();
  item->trans = t;
  item->shader_trans = shader_trans;
  item->attributes = share_attributes(a);
  item->bounding_kind = bounding_kind;
  item->ray_inst = ray_inst;
  item->inst = inst;
  item->borrowed = borrowed;
  item->surfaces = surfaces;
  item->group = group;
  view_object_decl *holder = current_view_object_decl;
  if (!holder) {
    if (scene_view_object_inst) release_item(scene_view_object_inst);
    scene_view_object_inst = item;
    return;
  }
  append_to_list(holder->first, holder->last, item);
  holder->count++;
}

void add_view_object_inst(surface *surfaces, ray_object_inst *ray_inst, trans t,
                          const attributes &a, trans shader_trans, object_inst *inst,
                          int bounding_kind) {
  add_item(0, surfaces, nullptr, ray_inst, t, a, shader_trans, inst, bounding_kind);
}

void add_borrowed_view_object_inst(view_object_decl *group, ray_object_inst *ray_inst,
                                   trans t, const attributes &a, trans shader_trans,
                                   object_inst *inst, int bounding_kind) {
  add_item(1, nullptr, group, ray_inst, t, a, shader_trans, inst, bounding_kind);
}

void end_view_object_decl() {
  view_object_decl *group = current_view_object_decl;
  if (group) chain_append(view_object_decl_list, group);
  pop_view_object_decl();
}

void free_view_object_inst(view_object_inst *&item) {
  if (item) give_item(item);
  item = nullptr;
}

void free_view_object_decl(view_object_decl *&group) {
  if (!group) return;
  for (view_object_inst *item = group->first; item;) {
    view_object_inst *next = item->next;
    release_item(item);
    item = next;
  }
  chain_unlink(view_object_decl_list, group);
  group_records.give(group);
  group = nullptr;
}

float view_depth_key(vec3 p) {
  return render_state.projection == orthographic ? p.y : vec3_dot(p, p);
}

// The corner whose depth key is best by the comparison; the first corner
// always counts, so every bounds with corners gives one of them.
template <class better_key>
static vec3 best_bounds_corner(int bounding_kind, trans t, better_key better) {
  bounds b;
  set_bounds(b, bounding_kind, t);
  int n = bounding_kind == planar ? 4 : bounding_kind == non_planar ? 8 : 0;
  if (n == 0) return vec3_zero;
  vec3 best = b.corners[0];
  float best_key = view_depth_key(best);
  for (int i = 1; i < n; i++) {
    float key = view_depth_key(b.corners[i]);
    if (better(key, best_key)) {
      best_key = key;
      best = b.corners[i];
    }
  }
  return best;
}

vec3 nearest_bounds_corner(int bounding_kind, trans t) {
  return best_bounds_corner(bounding_kind, t, [](float key, float best) { return key < best; });
}

vec3 farthest_bounds_corner(int bounding_kind, trans t) {
  // From 0: a bounds whose keys are all negative gives vec3_zero.
  vec3 farthest = best_bounds_corner(bounding_kind, t,
                                     [](float key, float best) { return key > best; });
  return view_depth_key(farthest) > 0 ? farthest : vec3_zero;
}

// Sorts a list linked through the sort links: dealt alternately into two
// halves, each item pushed at the front of its half, both sorted, then
// merged taking the first half's head while it is at least as far (far
// first) or at least as near (near first) as the second's.
static view_object_inst *merge_sort(view_object_inst *list, bool far_first) {
  if (!list || !list->sort_next) return list;
  view_object_inst *halves[2] = {nullptr, nullptr};
  for (int half = 0; list; half ^= 1) {
    view_object_inst *next = list->sort_next;
    list->sort_next = halves[half];
    halves[half] = list;
    list = next;
  }
  view_object_inst *first = merge_sort(halves[0], far_first);
  view_object_inst *second = merge_sort(halves[1], far_first);
  view_object_inst *head = nullptr, **tail = &head;
  while (first && second) {
    bool take_first = far_first ? first->depth >= second->depth : first->depth <= second->depth;
    view_object_inst *&taken = take_first ? first : second;
    *tail = taken;
    tail = &taken->sort_next;
    taken = taken->sort_next;
  }
  *tail = first ? first : second;
  return head;
}

void merge_sort_view_far_first(view_object_inst *&head) { head = merge_sort(head, true); }

void merge_sort_view_near_first(view_object_inst *&head) { head = merge_sort(head, false); }

// How an item's depth is found.
enum class depth_rule { nearest_corner, farthest_corner, origin };

// Every item's depth by the rule, the sort links set to the list order,
// then the merge sort.
static void sort_view(view_object_inst *&head, trans view, depth_rule rule, bool far_first) {
  for (view_object_inst *item = head; item; item = item->next) {
    item->sort_next = item->next;
    if (item->bounding_kind == infinite_planar) {
      item->depth = infinity;  // a plane is farther than anything else
      continue;
    }
    trans t = item->trans;
    xform_trans(t, view);
    vec3 c;
    switch (rule) {
      case depth_rule::nearest_corner: c = nearest_bounds_corner(item->bounding_kind, t); break;
      case depth_rule::farthest_corner: c = farthest_bounds_corner(item->bounding_kind, t); break;
      default: c = t.origin; break;
    }
    item->depth = view_depth_key(c);
  }
  head = merge_sort(head, far_first);
}

void sort_view_back_to_front(view_object_inst *&head, trans view) {
  sort_view(head, view, depth_rule::nearest_corner, true);
}

void sort_view_front_to_back(view_object_inst *&head, trans view) {
  sort_view(head, view, depth_rule::nearest_corner, false);
}

void sort_view_by_origin_back_to_front(view_object_inst *&head, trans view) {
  sort_view(head, view, depth_rule::origin, true);
}

void sort_view_by_origin_front_to_back(view_object_inst *&head, trans view) {
  sort_view(head, view, depth_rule::origin, false);
}

void sort_view_by_far_corner_back_to_front(view_object_inst *&head, trans view) {
  sort_view(head, view, depth_rule::farthest_corner, true);
}

void sort_view_by_far_corner_front_to_back(view_object_inst *&head, trans view) {
  sort_view(head, view, depth_rule::farthest_corner, false);
}
