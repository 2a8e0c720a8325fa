/*
 * Implements the stacks of attributes, transformations and coordinate frames through one template,
 * with one family object for each element type. A stack comes from its family's free list with
 * level 0 set to the default value; pushing copies the top, applying or setting changes the top
 * alone, and popping uncovers the parent again. The mode belongs to the family, not to a stack, so
 * changing it affects the next apply on every stack of that type. The init functions prepare the
 * default values, and so come before the first stack is made.
 */
#include "scene/stacks.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"
#include "base/record_blocks.h"

namespace {

// Everything one element type's stacks share: the records' free list,
// the mode, the level-0 value, how a value is combined, and the texts.
template <class T>
struct stack_family {
  using stack = level_stack<T>;

  const char *word;           // names the stack in its stops
  const char *printed_name;   // heads the stack printer
  const char *element_label;  // heads each level of the printer
  // Read through the pointer at each reset, so a stack takes the default as it stands at that
  // moment.
  const T *level0;
  void (*combine)(T &top, const T &value);  // value applied to top in place
  void (*print_element)(const T &value);
  int mode;
  record_list<stack> records;

  void init() { mode = 0; }

  stack *make() {
    stack *s = records.take();
    reset(s);
    return s;
  }

  // Copies the whole record, level included, so the two stacks can then be pushed and popped
  // independently.
  stack *copy(const stack *from) {
    stack *s = records.take();
    *s = *from;
    return s;
  }

  // Clears only the pointer passed in; other pointers to the stack must not be used afterwards, as
  // its record may be handed out again.
  void release(stack *&s) {
    records.give(s);
    s = nullptr;
  }

  // Entries above level 0 keep their old contents. That does no harm, because push overwrites an
  // entry before it becomes the top.
  void reset(stack *s) {
    s->level = 0;
    s->levels[0] = *level0;
  }

  [[noreturn]] void stop(const char *what) {
    console_printf("Error - %s stack %s\n", word, what);
    tsl_exit(1);
  }

  void push(stack *s) {
    // The last valid index is stack_level_count - 1, so a push from there would write past the
    // array.
    if (s->level >= stack_level_count - 1) stop("overflow");
    // The new top starts as a copy of its parent, which stays untouched below it; this is why pop
    // only has to lower the level.
    s->levels[s->level + 1] = s->levels[s->level];
    s->level++;
  }

  void pop(stack *s) {
    // Level 0 cannot be popped, so there is a top at all times for the functions that read or
    // change it.
    if (s->level <= 0) stop("underflow");
    s->level--;
  }

  // Mode 0: the value in the parent's frame, the top keeps what it
  // defines. Mode 1: the value in the top's frame, stored as the top.
  void apply(stack *s, const T &value) {
    T &top = s->levels[s->level];
    switch (mode) {
      case 0: combine(top, value); break;
      case 1: {
        // combine writes into its first argument, so the value is copied before the old top is
        // applied to it. With attributes, a red top and a blue value leave red in mode 0, where
        // the top keeps what it defines, and blue in mode 1, where the value takes that place.
        T result = value;
        combine(result, top);
        top = result;
        break;
      }
      // The mode setters store any number unchecked, so a wrong one only shows up here, at the
      // next apply.
      default: CASE_NOT_HANDLED();
    }
  }

  // Prints from level 0 up to and including the top: a stack at level 2 gives three entries.
  void print(const stack *s) {
    console_printf("%s:\n", printed_name);
    for (int i = 0; i <= s->level; i++) {
      console_printf("level = %12d\n", i);
      console_printf("%s:\n", element_label);
      print_element(s->levels[i]);
    }
  }
};

void combine_trans(trans &top, const trans &value) { xform_trans(top, value); }
// Shows only the forward transformation of each frame, not its inverse.
void print_axes_trans(const coord_axes &axes) { print_trans(axes.trans); }
void print_one_trans(const trans &t) { print_trans(t); }

// The initialisers follow the order of the members, ending with mode 0 and an empty free list.
stack_family<attributes> attr_family = {
    "attributes",      "attributes_stack", "attributes", &default_attributes,
    merge_attributes,  print_attributes,   0,            {}};
stack_family<trans> trans_family = {
    "transformation", "trans_stack",   "trans", &identity_trans,
    combine_trans,    print_one_trans, 0,       {}};
stack_family<coord_axes> coord_family = {
    "coordformation",  "coord_stack",     "coord axes", &identity_coord_axes,
    axes_xform_axes,   print_axes_trans,  0,            {}};

const char *const attributes_mode_names[2] = {"preapply_attributes",
                                              "postapply_attributes"};
const char *const trans_mode_names[2] = {"premultiply_trans", "postmultiply_trans"};
const char *const coords_mode_names[2] = {"premultiply_coords", "postmultiply_coords"};

}  // namespace

void init_attr_stack() {
  init_attributes();
  attr_family.init();
}

// Sets the mode back to 0 and prepares the vectors and the identity that level 0 is copied from;
// stacks already made are not touched.
void init_trans_stack() {
  init_vec3();
  init_trans();
  trans_family.init();
}

void init_coord_stack() {
  init_coord_axes();  // with the vectors and identity_trans it is made from
  coord_family.init();
}

attributes_stack *new_attr_stack() { return attr_family.make(); }
trans_stack *new_trans_stack() { return trans_family.make(); }
coord_stack *new_coord_stack() { return coord_family.make(); }

attributes_stack *copy_attr_stack(const attributes_stack *s) { return attr_family.copy(s); }
trans_stack *copy_trans_stack(const trans_stack *s) { return trans_family.copy(s); }

void free_attr_stack(attributes_stack *&s) { attr_family.release(s); }
void free_trans_stack(trans_stack *&s) { trans_family.release(s); }
void free_coord_stack(coord_stack *&s) { coord_family.release(s); }

void reset_coord_stack(coord_stack *s) { coord_family.reset(s); }

void push_attributes(attributes_stack *s) { attr_family.push(s); }
void push_trans(trans_stack *s) { trans_family.push(s); }
void push_coords(coord_stack *s) { coord_family.push(s); }

void pop_attributes(attributes_stack *s) { attr_family.pop(s); }
void pop_trans(trans_stack *s) { trans_family.pop(s); }
void pop_coords(coord_stack *s) { coord_family.pop(s); }

// The top is returned by value, so later changes to the stack do not reach what the caller got.
attributes top_attributes(const attributes_stack *s) { return s->levels[s->level]; }
trans top_trans(const trans_stack *s) { return s->levels[s->level]; }
coord_axes top_coords(const coord_stack *s) { return s->levels[s->level]; }

// Replaces the top outright, whatever the mode, where apply would combine the two.
void set_top_attributes(attributes_stack *s, const attributes &v) { s->levels[s->level] = v; }
void set_top_trans(trans_stack *s, const trans &v) { s->levels[s->level] = v; }
void set_top_coords(coord_stack *s, const coord_axes &v) { s->levels[s->level] = v; }

int attr_stack_level(const attributes_stack *s) { return s->level; }
int trans_stack_level(const trans_stack *s) { return s->level; }
int coord_stack_level(const coord_stack *s) { return s->level; }

void apply_attributes(attributes_stack *s, const attributes &v) { attr_family.apply(s, v); }
void apply_trans(trans_stack *s, const trans &v) { trans_family.apply(s, v); }
void apply_coords(coord_stack *s, const coord_axes &v) { coord_family.apply(s, v); }

void set_attributes_mode(int mode) { attr_family.mode = mode; }
void set_trans_mode(int mode) { trans_family.mode = mode; }
void set_coords_mode(int mode) { coord_family.mode = mode; }
int get_attributes_mode() { return attr_family.mode; }
int get_trans_mode() { return trans_family.mode; }
int get_coords_mode() { return coord_family.mode; }

void print_attributes_mode(int mode) { PRINT_ENUM(attributes_mode_names, mode); }
void print_trans_mode(int mode) { PRINT_ENUM(trans_mode_names, mode); }
void print_coords_mode(int mode) { PRINT_ENUM(coords_mode_names, mode); }

void print_attr_stack(const attributes_stack *s) { attr_family.print(s); }
void print_trans_stack(const trans_stack *s) { trans_family.print(s); }
void print_coord_stack(const coord_stack *s) { coord_family.print(s); }

// Converts each level in use, so the new stack has the same depth and can be popped in step with
// the old one. The caller owns it and gives it back with free_coord_stack.
coord_stack *coord_stack_from_trans_stack(const trans_stack *from) {
  coord_stack *s = coord_family.make();
  s->level = from->level;
  // Runs through from->level itself, since that is the top; this also overwrites the default that
  // make put at level 0.
  for (int i = 0; i <= from->level; i++) s->levels[i] = make_coord_axes(from->levels[i]);
  return s;
}

// Keeps only the forward transformation of each level; the rest of a frame is dropped, and
// converting back builds it anew with make_coord_axes. The caller gives the result back with
// free_trans_stack.
trans_stack *trans_stack_from_coord_stack(const coord_stack *from) {
  trans_stack *s = trans_family.make();
  s->level = from->level;
  for (int i = 0; i <= from->level; i++) s->levels[i] = from->levels[i].trans;
  return s;
}
