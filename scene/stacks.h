// The attribute, transformation and coordinate stacks (modules
// attr_stack, trans_stack and coord_stack).
//
// Three twins over one implementation: 65 levels (0 to 64) whose push
// copies the top, and a module-wide mode per element type that says how
// a new value is combined with the top. Mode 0 combines the new value
// in the parent's frame (the top keeps what it defines); mode 1 in the
// top's own frame (the new value keeps what it defines). Pushing past
// level 64 or popping at level 0 stops the process with status 1.
#pragma once

#include "base/trans.h"
#include "scene/geometry/coord_axes.h"
#include "scene/attributes.h"

constexpr int stack_level_count = 65;

template <class T>
struct level_stack {
  int level;                      // the index of the top, 0..64
  T levels[stack_level_count];
};

using attributes_stack = level_stack<attributes>;
using trans_stack = level_stack<trans>;
using coord_stack = level_stack<coord_axes>;

// How apply_ combines a new value with the top.
enum attributes_mode { preapply_attributes, postapply_attributes };
enum trans_mode { premultiply_trans, postmultiply_trans };
enum coords_mode { premultiply_coords, postmultiply_coords };

// Run-start resets: the element type's constants, mode 0.
void init_attr_stack();
void init_trans_stack();
void init_coord_stack();

// A stack at level 0 holding default_attributes, identity_trans or
// identity_coord_axes.
attributes_stack *new_attr_stack();
trans_stack *new_trans_stack();
coord_stack *new_coord_stack();

// Kept without a caller: nothing calls it yet.
attributes_stack *copy_attr_stack(const attributes_stack *stack);
// Kept without a caller: nothing calls it yet.
trans_stack *copy_trans_stack(const trans_stack *stack);

// Puts the record on its free list and clears the variable.
void free_attr_stack(attributes_stack *&stack);
void free_trans_stack(trans_stack *&stack);
void free_coord_stack(coord_stack *&stack);

// Back to level 0 holding the type's level-0 value.
void reset_coord_stack(coord_stack *stack);

void push_attributes(attributes_stack *stack);
void push_trans(trans_stack *stack);
void push_coords(coord_stack *stack);

void pop_attributes(attributes_stack *stack);
void pop_trans(trans_stack *stack);
void pop_coords(coord_stack *stack);

attributes top_attributes(const attributes_stack *stack);
trans top_trans(const trans_stack *stack);
coord_axes top_coords(const coord_stack *stack);  // kept without a caller: a test entry

void set_top_attributes(attributes_stack *stack, const attributes &value);
void set_top_trans(trans_stack *stack, const trans &value);
void set_top_coords(coord_stack *stack, const coord_axes &value);

int attr_stack_level(const attributes_stack *stack);  // kept without a caller: a test entry
int trans_stack_level(const trans_stack *stack);  // kept without a caller: a test entry
int coord_stack_level(const coord_stack *stack);

// Combines value with the top by the module's mode.
void apply_attributes(attributes_stack *stack, const attributes &value);
void apply_trans(trans_stack *stack, const trans &value);
// Kept without a caller: nothing calls it yet.
void apply_coords(coord_stack *stack, const coord_axes &value);

// One mode for every stack of the type.
void set_attributes_mode(int mode);
void set_trans_mode(int mode);
void set_coords_mode(int mode);  // kept without a caller: nothing calls it yet
int get_attributes_mode();  // kept without a caller: a test entry
int get_trans_mode();  // kept without a caller: a test entry
int get_coords_mode();  // kept without a caller: a test entry
void print_attributes_mode(int mode);  // kept without a caller: a debugging aid
void print_trans_mode(int mode);  // kept without a caller: a debugging aid
void print_coords_mode(int mode);  // kept without a caller: a debugging aid

void print_attr_stack(const attributes_stack *stack);  // kept without a caller: a debugging aid
void print_trans_stack(const trans_stack *stack);  // kept without a caller: a debugging aid
void print_coord_stack(const coord_stack *stack);  // kept without a caller: a debugging aid

// New stacks of the same level, level by level.
// Kept without a caller: nothing calls it yet.
coord_stack *coord_stack_from_trans_stack(const trans_stack *stack);
// Kept without a caller: nothing calls it yet.
trans_stack *trans_stack_from_coord_stack(const coord_stack *stack);
