// Viewing lists: what the z-buffer and line renderers and the collision
// queries walk.
//
// A view group is a list of view items. An item either holds tessellated
// surfaces with the frame, shader frame and attributes to draw them with,
// or refers to another group (it is "borrowed"), so that a declaration
// with many instances is drawn as one shared group. Groups are filled
// while they are open on the group stack; the renderers sort a group's
// items by depth before drawing them.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/attributes.h"
#include "scene/decl_lists.h"

struct surface;
struct object_inst;
struct ray_object_inst;
struct view_object_decl;

struct view_object_inst {
  view_object_inst *next;       // in its group
  view_object_inst *sort_next;  // in the order the depth sorts make
  ::trans trans;                // in its group's frame
  ::trans shader_trans;         // of the instance it draws
  // A shared record (scene/shared_attributes) the item holds, read only.
  const ::attributes *attributes;
  int bounding_kind;            // of the item's bounds
  float depth;                  // the sort key
  ray_object_inst *ray_inst;    // the item's object in the ray object database
  object_inst *inst;            // the instance the item was made from
  int borrowed;                 // 1: refers to group, which it does not own
  surface *surfaces;            // borrowed 0: the chain it holds a reference to
  view_object_decl *group;      // borrowed 1
};

struct view_object_decl {
  int object_id;  // of the declaration whose preview the group is
  int count;
  view_object_inst *first;
  view_object_inst *last;
  ::trans trans;
  view_object_decl *next;  // in the group list
  view_object_decl *previous;
};

// Every finished group in order of completion.
using view_object_decl_chain = decl_chain<view_object_decl>;

extern view_object_decl *current_view_object_decl;  // the top of the group stack
extern view_object_decl_chain view_object_decl_list;
// The item made while no group is open: the root of the scene.
extern view_object_inst *scene_view_object_inst;

void init_viewing();

// The group stack holds a null bottom entry and at most 255 groups above
// it; overflow ("Error - stack overflow\n") and underflow ("Error - stack
// underflow\n") stop the run.
void push_view_object_decl(view_object_decl *group);
void pop_view_object_decl();

// An empty group with the identity trans, pushed as the current group.
view_object_decl *new_view_object_decl();
// An unlinked item with default_attributes (held).
view_object_inst *new_view_object_inst();

// An item holding surfaces (borrowed 0), appended to the current group.
void add_view_object_inst(surface *surfaces, ray_object_inst *ray_inst, trans t,
                          const attributes &a, trans shader_trans, object_inst *inst,
                          int bounding_kind);
// An item referring to group (borrowed 1), appended to the current group,
// or kept as scene_view_object_inst when no group is open.
void add_borrowed_view_object_inst(view_object_decl *group, ray_object_inst *ray_inst,
                                   trans t, const attributes &a, trans shader_trans,
                                   object_inst *inst, int bounding_kind);
// Appends the current group to the group list and pops it.
void end_view_object_decl();

// The one item back to its free list; clears the variable.
void free_view_object_inst(view_object_inst *&item);
// Releases every item and the surfaces it holds, unlinks the group and
// clears the variable.
void free_view_object_decl(view_object_decl *&group);

// The depth key of a camera point: its y when the projection is
// orthographic, else its squared distance from the eye.
float view_depth_key(vec3 p);

// The corner of the bounds of kind and t with the least / greatest depth
// key, the first on ties; vec3_zero for the infinite kinds.
vec3 nearest_bounds_corner(int bounding_kind, trans t);
vec3 farthest_bounds_corner(int bounding_kind, trans t);

// Each item's depth, seen through view (usually the camera transformation
// composed along the walk), then the items re-linked through their sort
// links from head: farthest first / nearest first. Infinite planes are at
// depth infinity.
void sort_view_back_to_front(view_object_inst *&head, trans view);
void sort_view_front_to_back(view_object_inst *&head, trans view);

// Merge sorts of a list linked through the sort links, by depth; equal
// depths keep the item dealt into the first half first.
// Kept without a caller: nothing calls it yet.
void merge_sort_view_far_first(view_object_inst *&head);
// Kept without a caller: nothing calls it yet.
void merge_sort_view_near_first(view_object_inst *&head);

// Variants keyed on the item's origin or its farthest corner.
// Kept without a caller: nothing calls it yet.
void sort_view_by_origin_back_to_front(view_object_inst *&head, trans view);
// Kept without a caller: nothing calls it yet.
void sort_view_by_origin_front_to_back(view_object_inst *&head, trans view);
// Kept without a caller: nothing calls it yet.
void sort_view_by_far_corner_back_to_front(view_object_inst *&head, trans view);
// Kept without a caller: nothing calls it yet.
void sort_view_by_far_corner_front_to_back(view_object_inst *&head, trans view);
