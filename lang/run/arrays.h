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
// Variable references are identifier nodes: the address, the index list
// (its values already evaluated, in declaration order) and the attributes
// (data form, reference flag). Dimension lists carry their evaluated low
// and high values.
#pragma once

struct ast_node;

// Allocates a data declaration's array (its dimension list and
// identifier): the descriptor and zeroed elements on top of the stack, or,
// for an open array, integer 0 in the variable's slot.
void allocate_array(ast_node *decl);

// The global offset of what a reference selects and its size in slots:
// one element when every dimension is indexed, the sub-array when fewer
// indices are given, the whole array without indices. An unallocated
// array gives 0 and size 0 without indices, and stops with indices.
int array_element_address(ast_node *var, int *size);

// The number of indices a reference gives (0 without an index list).
int index_count(const ast_node *var);

// Bounds of dimension m; an unallocated array has low 1 and high 0.
int array_low_bound(ast_node *var, int m);
int array_high_bound(ast_node *var, int m);

// Element count of an allocated array; an unallocated one stops.
int array_element_count(ast_node *var);

// Whole-array assignment of an array expression (kind array_exp) or of an
// array variable reference to the target reference. An unallocated target
// takes the source's shape first. Returns the target's element address;
// for an array expression the caller then stores its elements from there.
int assign_array(ast_node *target, ast_node *source);

// The two ways an unallocated target takes a shape. allocate_array_like
// gives true when the target now shares the source's elements (the
// target is a reference parameter).
void allocate_array_from_exp(ast_node *target, ast_node *exp);
bool allocate_array_like(ast_node *target, ast_node *source);
