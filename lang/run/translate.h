// Translation: the syntax tree, once parsed and checked, made the
// compiled form (compiled.h) that the interpreter runs. Each node's
// record is given the closures chosen for its kind, its operands' shapes
// and types; the closures themselves are the running modules' own
// (interpreter.h for statements, eval_exps.h for expressions, params.h
// for calls), which include nothing of the translation.
//
// Statements and declarations are translated in translate.cpp,
// expressions and variable references in translate_exps.cpp, calls and
// units in translate_calls.cpp; they call each other as the tree nests.
// The entries the rest of the system uses are in compiled.h.
#pragma once

#include "lang/run/compiled.h"

#include <vector>

struct ast_node;

// ---- statements ----

// The translation of a statement list (null for an empty one), and of an
// assignment whose value is already translated (a bound shader's
// argument).
cstmt *translate_stmt_list(ast_node *list);
cstmt *translate_stmt(ast_node *node);  // one statement, not its list
cstmt *translate_assignment(ast_node *stmt, const cexp *value);

// Whether a statement only stores values into locals of the current
// frame (1 .. stored.size() - 1) reading none of its slots but those
// marked in stored (those stored already): it then marks the locals it
// stores, counting down *unstored for each newly marked. Calls in its
// value may be only calls of built-in functions without arguments, which
// read nothing of the frame.
bool marks_stored_locals(const cstmt *s, std::vector<bool> &stored, int *unstored);

// The local of the current frame that a statement stores into when it
// stores a value into a plain local, and how: a constant (its k), a
// value that reads nothing of the current frame, or
// another; -1 for any other statement.
enum class local_store_kind { constant, plain, other };
int local_store_target(const cstmt *s, local_store_kind *kind);

// Makes each run of two or more stores of constants into locals, in a list
// of statement copies that nothing else refers to, one statement that
// stores them in the same order.
void fuse_constant_stores(cstmt *list);

// Whether a store into a local of the current frame gives it a value
// whose payload is that of its constant (*caller_offset -1) or of a plain
// variable of the caller's frame (its local, in *caller_offset), read as
// it lies: an integer, a vector or a whole value.
bool copies_in_place(const cstmt *s, int *caller_offset);

// ---- expressions ----

// The translation of one expression node. A kind that is no expression
// gets not_an_expression (eval_exps.h), which stops with a case not
// handled when it is evaluated, not before.
cexp *translate_exp_node(ast_node *node);

// Set while a bound shader's call translates: the arguments' leaves that
// binding freezes (variables, array bounds, dereferences) read
// frozen_values, numbered in the order binding evaluates them, and each
// adds a step; calls inside them are bound calls too.
struct freeze_state {
  int count = 0;
  std::vector<freeze_step> steps;
};
extern freeze_state *translating_frozen;

// How an element of a reference is addressed directly: an array of the
// current frame, of the global frame, of the enclosing unit's frame or
// reached through other hops (array_shape, lang/run/arrays.h), one- or
// two-dimensional with every dimension indexed; -1 when the
// reference goes the general way (run_array_ref, array_element_address).
int direct_element_shape(const cref *r);
// The value tag of the elements of the array a reference names (the
// variable's form is that of its elements), or -1 for those without one.
int element_value_tag(const cref *r);

// ---- calls and units ----

// Forgets the compiled units of the last translation.
void forget_compiled_units();

// Makes the binding lists of the calls translated since the last time:
// run when their callees are all translated.
void finish_calls();

// Translation: a call (a bound shader's call when translating_frozen is
// set), a unit declaration (once), and an object statement's shader
// translated as bound.
ccall *translate_call_node(ast_node *call);
cunit *translate_unit_node(ast_node *decl);
ccall *translate_bound_shader(ast_node *call);

// The global offset of a built-in unit's name, or 0 when the unit is
// not a built-in of kepl_prims.
int builtin_unit_offset(const ast_node *unit);
