// Arrays on the run-time stack: descriptors, bounds, element addresses,
// whole-array assignment and the allocation of open ("[]") arrays.
//
// An array variable's slot holds a stack index to its descriptor D, or
// anything else (integer 0) while an open array is unallocated. For n
// dimensions, numbered 1..n in declaration order, with bounds l..h and
// extents e = h - l + 1, the descriptor is, by global offset:
//
//   D                 stack index of the element area
//   D+1, D+2, D+3     l_n, h_n, e_n             (the last dimension)
//   D+4, D+5, D+6     l_n-1, h_n-1, e_n * e_n-1
//   ...               each further dimension: low, high, product so far
//   D+3n              the element count e_1 * ... * e_n
//   D+3n+1            the element area of a freshly allocated array
//
// Elements are stored row-major: the last dimension varies fastest. The
// dimension m used by min, max and for each counts from 0 in declaration
// order; with end = D+3n+1 its bounds sit at end-3m-3 and end-3m-2. The
// element area of an array that shares another's elements (a reference
// parameter) lies elsewhere, so n is always taken from the variable's
// data form.
//
// Extents and counts are computed in 64 bits; a declaration whose count or
// products do not fit a global offset, or whose storage cannot be had,
// stops with an "Error - " message.
//
// A reference at run time is an array_ref: the global offset of the
// variable's slot (which holds the descriptor's stack index), the
// dimensions of the array it names and the index values it gives, in
// declaration order.
#pragma once

#include "lang/core/stacks.h"

#include <cstdint>
#include <vector>

struct ast_node;
struct bounds_exp;
struct decl_attributes;

struct array_ref {
  int slot;                // global offset of the variable's slot
  int declared_dims;       // dimensions of the array named
  int index_count;         // indices given
  const int32_t *indexes;  // their values
  bool reference;          // the variable is a reference parameter
};

// The bounds of one dimension.
struct dimension_bounds {
  int low, high;
};

// Whether an array variable, while it is unallocated, takes the elements
// of an array assigned to it in place of a copy of them: a reference
// parameter, and an array parameter of a built-in, which only reads its
// arrays (a shape statement's hundreds of thousands of vertices are not
// copied onto the stack).
bool shares_elements(const decl_attributes &attrs);

// The reference an unindexed identifier node makes from the current frame.
array_ref unindexed_array_ref(const ast_node *ident);

// Allocates an array declaration's storage: the descriptor and elements
// on top of the stack, each element the zero of zero_tag (none for -1),
// or, for an open array, integer 0 in the variable's slot.
void allocate_array(int slot, const std::vector<dimension_bounds> &dims, bool open, int zero_tag);

// The bounds of a dimension list whose bounds are constants (an array
// expression's).
std::vector<dimension_bounds> constant_bounds(const bounds_exp *bounds);

// The global offset of what a reference selects and its size in slots:
// one element when every dimension is indexed, the sub-array when fewer
// indices are given, the whole array without indices. An unallocated
// array gives 0 and size 0 without indices, and stops with indices.
int array_element_address(const array_ref &var, int *size);

// Bounds of dimension m; an unallocated array has low 1 and high 0.
int array_low_bound(const array_ref &var, int m);
int array_high_bound(const array_ref &var, int m);

// Element count of an allocated array; an unallocated one stops.
int array_element_count(const array_ref &var);

// Whole-array assignment to the target of an array expression (kind
// array_exp, whose elements the caller then stores from the address
// returned) or of an array variable. An unallocated target takes the
// source's shape first. Returns the target's element address.
int assign_array_from_exp(const array_ref &target, const ast_node *exp);
int assign_array(const array_ref &target, const array_ref &source);

// The two ways an unallocated target takes a shape. allocate_array_like
// gives true when the target now shares the source's elements (the
// target is a reference parameter).
void allocate_array_from_exp(const array_ref &target, const ast_node *exp);
bool allocate_array_like(const array_ref &target, const array_ref &source);

// The stops of an element reference: indices given to an unallocated
// (open) array, and an index outside its dimension's bounds.
[[noreturn]] void unallocated_element_stop();
[[noreturn]] void index_out_of_range_stop();

// Where a directly addressed array's variable lives: in the current
// frame, in the global frame, in the frame of the unit that encloses the
// current one (one static hop: a unit nested in the one that holds the
// array), or in a frame reached through other hops; and the slot of the
// variable at that address.
enum array_shape : int { local_array, global_array, hops_array, enclosing_array };
constexpr int array_shape_count = 4;

template <int A>
[[gnu::always_inline]] inline int array_var_slot(int offset, int static_hops, int dynamic_hops) {
  if constexpr (A == local_array) return lang_thread.run_stack_base + offset + 1;
  else if constexpr (A == global_array) return offset + 2;
  else if constexpr (A == enclosing_array)
    return lang_thread.run_frame_locals[-1].integer + offset + 1;
  else return var_slot(offset, static_hops, dynamic_hops);
}

// The slot (not the global offset) of the element that every index of a
// one- or two-dimensional array selects, the array's variable being in
// slot `var`; the indices are already evaluated, in declaration order.
// The same tests and stops as array_element_address, in the same order.
[[gnu::always_inline]] inline int element_slot_1(int var, int32_t i) {
  const stack_value *s = lang_thread.run_stack_slots;
  const stack_value &v = s[var];
  if (v.value_tag != index_tag || v.index == 0) unallocated_element_stop();
  const stack_value *d = s + v.index + 2;
  int32_t low = d[1].integer, high = d[2].integer;
  if (i < low || i > high) index_out_of_range_stop();
  return d[0].index + 2 + (i - low);
}
[[gnu::always_inline]] inline int element_slot_2(int var, int32_t i, int32_t j) {
  const stack_value *s = lang_thread.run_stack_slots;
  const stack_value &v = s[var];
  if (v.value_tag != index_tag || v.index == 0) unallocated_element_stop();
  const stack_value *d = s + v.index + 2;
  int32_t low_j = d[1].integer, high_j = d[2].integer, extent_j = d[3].integer;
  int32_t low_i = d[4].integer, high_i = d[5].integer;
  if (i < low_i || i > high_i || j < low_j || j > high_j) index_out_of_range_stop();
  return d[0].index + 2 + int(int64_t(i - low_i) * extent_j) + (j - low_j);
}
