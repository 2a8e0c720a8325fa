// The interpreter: runs a parsed program by walking its syntax tree.
//
// interpret resets every run-time module, sets up the static variables
// and executes the root: the global frame, the declarations (the
// built-ins of kepl_prims first) and the calls of the program's header.
// exec_stmts is the statement executor that every unit body,
// declaration list and argument list goes through.
#pragma once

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
void set_unit_stmt_hooks(void (*object_stmt)(ast_node *call),
                         void (*picture_stmt)(ast_node *call));

// Initialises the static data declarations of the whole tree; a static
// without an initial value holds the zero of its type.
void init_static_vars(ast_node *list);

// Gives each simple variable of a declaration list without an initial
// value (statics aside) the zero of its type in the current frame: run
// when a frame is reserved, so such a declaration reads as its type.
void zero_declared_slots(const ast_node *decls);

// Executes a list of statement and declaration nodes.
void exec_stmts(ast_node *list);

// Stores the value of an expression into a target variable reference
// (an identifier, or a deref_op of a reference parameter).
void exec_assignment(ast_node *target, ast_node *exp);
