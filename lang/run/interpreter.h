// The interpreter: runs a parsed program through its compiled form.
//
// interpret resets every run-time module, translates the program, sets
// up the static variables and runs the root: the global frame, the
// declarations (the built-ins of kepl_prims first) and the calls of the
// program's header. The statements' closures are here; translate.h
// makes the records that they run.
#pragma once

#include "lang/run/compiled.h"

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

// The global frame's size, in slots: set when the program's root is
// translated.
extern int global_frame_size;

// The closures of statements and declarations (cstmt::run), as the
// translation sets them. Stores into a local of the current frame, with
// no built-in to tell: a constant, fused constants (cstmt::constants),
// the same for locals that follow one another (cstmt::run_values), a
// whole value, a copy of a local, and a typed value computed by its
// expression's own closure.
void store_local_constant(const cstmt *s);
void store_local_constants(const cstmt *s);
void store_local_constant_run(const cstmt *s);
void store_local_value(const cstmt *s);
void store_local_copy(const cstmt *s);
// A copy of a local of the caller's frame (an argument that names a
// variable of the caller, stored into the callee's new frame).
void store_caller_copy(const cstmt *s);
extern const stmt_closure store_local_integer;
extern const stmt_closure store_local_scalar;
extern const stmt_closure store_local_boolean;
extern const stmt_closure store_local_vector;
extern const stmt_closure store_local_complex_value;
// The store closure computing the value's typed operator in place, with
// the shapes the expression's own closure was chosen for; null for any
// other value.
stmt_closure operator_store(const cexp *v);
// A variable reached through hops (or a built-in); the zero of a type
// into a declared slot; a whole-array assignment; a unit variable; an
// element, a reference parameter's target or a built-in reached through
// one.
void store_variable(const cstmt *s);
void store_tagged(const cstmt *s);
void assign_whole_array(const cstmt *s);
void assign_unit(const cstmt *s);
void assign_addressed(const cstmt *s);
// The store into an element addressed directly, by the array's shape
// (direct_element_shape), the first index's shape, the second's plus one
// (0 for none) and the value's type tag.
stmt_closure element_store(int shape, int i, int j, int32_t typed);
// Declarations: an array, a unit, a static; the root.
void declare_array(const cstmt *s);
void declare_unit(const cstmt *s);
void init_static(const cstmt *s);
void run_root(const cstmt *s);
// Control statements. The closure of an if (or while, loop) statement
// for its condition; that of a for loop whose counter is a plain
// variable of the current frame (C 0) or of the global frame (C 1), for
// its body and the shapes of its bounds.
void run_if(const cstmt *s);
void run_while(const cstmt *s);
stmt_closure conditional_closure(const cexp *c, bool loop);
void run_switch(const cstmt *s);
void run_for(const cstmt *s);
template <int C>
stmt_closure for_counter_closure(const cstmt *body, int first, int last);
void run_for_each(const cstmt *s);
// Input and output.
void run_read(const cstmt *s);
void run_fread(const cstmt *s);
void run_write(const cstmt *s);
void run_fwrite(const cstmt *s);
void run_fclose(const cstmt *s);
// Calls.
void run_procedure_call(const cstmt *s);
void run_object_call(const cstmt *s);
void run_picture_call(const cstmt *s);
void run_anim_call(const cstmt *s);
// A list that runs as nothing, and a kind that is no statement (it stops
// when it runs, not before).
void run_nothing(const cstmt *s);
void not_a_statement(const cstmt *s);
