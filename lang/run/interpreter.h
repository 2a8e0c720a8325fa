// The interpreter: runs a parsed program through its compiled form.
//
// interpret resets every run-time module, translates the program, sets
// up the static variables and runs the root: the global frame, the
// declarations (the built-ins of kepl_prims first) and the calls of the
// program's header. Statements and declarations are translated here;
// expressions in eval_exps, calls in params.
#pragma once

#include "lang/run/compiled.h"

#include <vector>

struct ast_node;

// The frame number of the picture being made (stored into the built-in
// frame_number), and whether an anim call is running.
extern int current_frame_number;
extern unsigned char animating;

// Runs the program whose syntax tree has the given root.
void interpret(ast_node *root);

// The run-start resets of the run-time modules: the application registers
// the one ordered list, which interpret runs before anything else.
void set_run_resets_hook(void (*hook)());

// The object and picture statements run through hooks that the built-ins
// layer registers; without them such a statement stops with "Error - the
// object ... can not run" (or picture).
void set_unit_stmt_hooks(void (*object_stmt)(const ccall *call),
                         void (*picture_stmt)(const ccall *call));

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

// The statements that give each simple variable of a declaration list
// without an initial value (statics aside) the zero of its type: run
// when a frame is reserved, so such a declaration reads as its type.
cstmt *translate_cleared_slots(ast_node *decls);

// The initialisation of the static data declarations of the whole tree,
// in tree order: a static without an initial value holds the zero of its
// type.
cstmt *translate_static_vars(ast_node *list);
