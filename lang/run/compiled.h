// The compiled form of a program: what the interpreter runs.
//
// After a successful parse and check the syntax tree is translated once
// (translate.h) into typed closures: every expression becomes a cexp
// that carries one function per way it can be read (as an integer,
// scalar, boolean, vector or whole value), every statement a cstmt with
// the function that runs it, every call a ccall with its callee, its
// argument list and its return statements, and every unit declaration a
// cunit with its sections. Each record knows its operands' slots, hop
// counts and types, so running a program dispatches once per node
// through a function pointer and never looks at node kinds or types
// again.
//
// Nothing is written into the syntax tree while a program runs. What the
// run changes lives in frames on the run-time stack and in the few
// per-run words of the cunits (the frame that last declared a unit, the
// unit a unit variable was last called through); those are reset when a
// program is translated. The tree is kept for the unparser, the printers
// and the names of error messages.
//
// Records come from pools that each translation starts again from the
// first block; a bound shader lives until the attributes that hold it
// release it.
#pragma once

#include "lang/core/stacks.h"
#include "lang/run/kepl_math.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct ast_node;
struct decl_attributes;
struct cexp;
struct cstmt;
struct ccall;
struct cunit;

using integer_closure = int32_t (*)(const cexp *);
using scalar_closure = float (*)(const cexp *);
using boolean_closure = bool (*)(const cexp *);
using vector_closure = vec3 (*)(const cexp *);
using complex_closure = complex_lanes (*)(const cexp *);
using value_closure = stack_value (*)(const cexp *);
using stmt_closure = void (*)(const cstmt *);

// The handler of a built-in procedure or function (lang/run/prim_calls.h):
// given its arguments as values (args[k - 1] holds local k of the
// built-in's frame as the call binds it) and its name's global offset, it
// gives its result (a procedure's is not stored). The most locals a
// built-in given its arguments as values has.
using prim_handler = stack_value (*)(const stack_value *args, int global_offset);
constexpr int max_prim_function_locals = 8;
// The reader of a built-in variable that a program reads through the
// built-ins layer (prim_calls.h), given the variable's global offset.
using prim_variable_reader = stack_value (*)(int global_offset);

// A variable reference: an identifier (its address, attributes and
// index expressions), or a reference parameter read through (deref).
struct cref {
  const decl_attributes *attrs;  // the identifier's attributes (the parameter's when deref; may be null)
  int offset, static_hops, dynamic_hops;
  bool deref;                    // written as a reference parameter's target
  bool builtin;                  // the attributes say a built-in variable
  bool is_array;                 // indexed, or an array named whole
  int dims;                      // dimensions that remain after the indices
  int declared_dims;             // dimensions of the array it names
  std::vector<const cexp *> indexes;  // in order; empty when not indexed
};

// An expression. Every closure is set: those of the expression's own type
// compute it directly, the others read the payload of the whole value.
// (A complex value's closure gives its two parts in one register.)
struct cexp {
  integer_closure integer;
  scalar_closure scalar;
  boolean_closure boolean;
  vector_closure vector;
  complex_closure complex;
  value_closure value;
  const cexp *a, *b, *c;  // operands
  int offset, static_hops, dynamic_hops;  // a variable read
  std::ptrdiff_t at;      // a plain variable of the current frame: local_bytes (offset)
  stack_value k;          // a constant, or a frozen argument's value
  const cref *ref;        // indexed reads, addresses, bounds, dereferences
  const ccall *call;      // function and shader calls
  prim_variable_reader reader;  // a built-in variable read through its reader
  const ast_node *node;   // the node translated (names, literals)
  int which;              // a frozen leaf's slot
  int32_t typed;          // the tag whose typed closure computes it directly, else -1
  bool constant;          // a literal: k is its value
  bool local;             // a plain variable of the current frame
  bool caller;            // a plain variable of the caller's frame
};

// A statement or declaration; lists are chained through next.
struct cstmt {
  stmt_closure run;
  const cstmt *next;
  const cref *target;
  const cexp *value, *a, *b;
  const cstmt *body, *else_body;
  std::vector<const cstmt *> cases;  // a switch: the lists by case value
  std::vector<const cexp *> items;   // write items (null for a string literal)
  std::vector<const cref *> vars;    // read targets
  std::vector<const ast_node *> strings;  // write items' string literals
  std::vector<int> values;           // an array declaration's constant bounds
  // Constant stores fused into one statement: each local and its value.
  std::vector<std::pair<int, stack_value>> constants;
  // Their values when the locals follow one another from `local`.
  std::vector<stack_value> run_values;
  const ccall *call;
  cunit *unit;
  const ast_node *node;
  stack_value k;
  int local;
  std::ptrdiff_t at;  // local_bytes (local), for the stores and counters that write it in place
  int tag;
  bool value_store;  // stores its value's computation into `local` of the current frame
  // A built-in's call: its handler (prim_calls.h), called as its row says;
  // unit is then the built-in's unit and local its global offset.
  prim_handler handler;
};

// A unit declaration.
struct cunit {
  const ast_node *node;
  int frame_size;
  int builtin_offset;  // the global offset of a built-in's name, else 0
  int result_local;    // the local of the returned variable, or -1
  bool result_known;   // the returned variable has an initial value
  const cstmt *cleared;  // zeroing of the declarations after "is" without a value
  const cstmt *params, *withs, *decls, *body, *returns;
  std::vector<int> nested_serials;  // object and picture units declared in decls
  bool declares_units;  // decls declare a unit: its frames are numbered (stacks.h)
  const cstmt *run_list;  // copies of decls, then of body or the built-in's call
  const cstmt *run_body;  // where run_list's copies of body (or the built-in's call) start
  // Per run: the frame that last declared the unit (1 before any), and
  // for a unit variable the unit it was last called through, whose
  // frame size, declarations and body it then runs.
  int latest_base;
  const ast_node *stands_for;
  const cunit *body_of;
  // Whether running the unit is pure (lang/run/purity.h): 0 undecided,
  // 1 pure, -1 not.
  signed char purity;
};

// How a direct call of a built-in function (ccall::direct) is made:
// with no arguments and no frame, its handler given the defaults; with
// its arguments stored above the top (nothing they read pushes) and no
// frame; for a handler that runs units, the same with its frame counted
// in the depth of the calls while it runs (its arguments read in place),
// or made of those slots (they are not), so that the units it runs nest
// as deep as from a frame; or in a frame pushed before the arguments,
// which may read or push frames.
enum class direct_call_kind : unsigned char { defaults, scratch, scratch_frame, frame };

// One step of freezing a bound shader's arguments, in the order binding
// takes them: a frame for a call's arguments, its end, the refusal of an
// argument that can not be frozen, and a leaf's value (the next frozen
// slot).
enum class freeze_op : int { push_call, pop_call, refuse_external, refuse_array, leaf };
struct freeze_step {
  freeze_op op;
  int offset, static_hops, dynamic_hops;  // push_call: the callee's reference
  const cexp *leaf;                       // leaf: read in the arguments' frame
};

// A call statement or expression.
struct ccall {
  const ast_node *node;
  int offset, static_hops, dynamic_hops;  // the callee's reference
  bool global;              // the callee's name is in the global frame
  const ast_node *callee;   // the declaration it names, or null
  cunit *callee_unit;
  const cstmt *args;        // the arguments, then the "with" statements
  const cstmt *returns;     // the call's "return" statements
  // The binding of the callee as declared, in one list: copies of its
  // cleared slots, parameters and with statements, the arguments and its
  // returns (once every unit is translated).
  const cstmt *bind_list;
  bool bind_ready;
  // The binding list goes on with copies of the callee's declarations,
  // then with the body of its run list (a function or procedure call of a
  // unit that is no built-in), so that the call runs one list: the
  // declarations' constants then join the frame push.
  bool runs_body;
  // Whether the callee's frame must be zeroed when pushed: not when the
  // binding list's first statements store every local of it, reading
  // nothing of the frame before.
  bool zero_frame;
  // Whether the common call's frame is numbered (stacks.h): when it is
  // zeroed, or its unit declares units.
  bool numbered_frame;
  // A function call that runs its body with its binding list and whose
  // callee returns a variable: its common call is made in one piece
  // (params.cpp), by the closures of its expression (exp: the function
  // call expression that makes the call, or null), set when its binding
  // list is made.
  bool one_piece;
  cexp *exp;
  // The expression of a call of a built-in function that takes values,
  // whose closures are chosen again once the call is made direct.
  cexp *prim_exp;
  // The callee's frame as the call pushes it when it must be zeroed: the
  // zeros and the constants that the binding list stores first, which it
  // then leaves out. For a frame pushed as it lies, when there are more
  // than a few such constants, its locals from the first of them to the
  // last (the others zero, each stored before it is read), or only the
  // longest run of them when the rest are a few: those are then push
  // constants. Empty when no image is copied.
  std::vector<stack_value> frame_image;
  int image_first;  // the local the image starts at
  // The constants that the binding list stores first into a frame pushed
  // as it lies, stored as it is pushed (they then leave the list).
  std::vector<std::pair<int, stack_value>> push_constants;
  const ccall *first_shader, *second_shader;  // object statements' shaders
  // A bound shader's call: how its arguments' leaves are frozen, and
  // how many there are.
  std::vector<freeze_step> freeze;
  int frozen_count;
  // A bound shader's call that is pure (lang/run/purity.h), so that it
  // may run on any thread.
  bool pure;
  // A call of a built-in function whose function handler takes its
  // arguments as values (prim_calls.h), made without binding the callee
  // as declared: the handler (null for a call that binds), how the call
  // is made, the callee's locals, their values where the arguments give
  // none (the constant defaults, zero elsewhere) and the locals the
  // arguments leave to them. The handler is given the callee's locals
  // where the call stored them: in its frame, or in the slots above the
  // top, as a frame would hold them.
  prim_handler direct;
  direct_call_kind direct_kind;
  int direct_locals;
  stack_value direct_defaults[max_prim_function_locals];
  int direct_unset_count;
  int direct_unset[max_prim_function_locals];
  // Whether every argument of a direct call is a constant or a plain
  // variable of the caller's frame, read in place: the locals are then the
  // template (the defaults with the constants given), then each of the
  // caller's locals copied into its local.
  bool direct_in_place;
  stack_value direct_template[max_prim_function_locals];
  int direct_caller_count;
  int direct_caller_local[max_prim_function_locals];
  int direct_caller_offset[max_prim_function_locals];
};

// A shader bound to an object: its compiled call and the values its
// arguments' leaves had when the object statement ran.
struct bound_shader {
  const ccall *call;
  std::vector<stack_value> frozen;
};

// Translates the whole program (the root and everything below it): the
// root's statement.
const cstmt *translate_program(ast_node *root);

// Drops every record made (those of synthetic calls too); the blocks are
// reused by the next translation.
void reset_compiled_form();

// The translation of a node: an expression, a statement list (null when
// it translates to nothing), a call, a variable reference. A unit
// declaration is translated once: asking again gives the same record.
const cexp *translate_exp(ast_node *node);  // kept without a caller: a test entry
const cstmt *translate_stmts(ast_node *list);
const ccall *translate_call(ast_node *call);
cunit *translate_unit(ast_node *decl);
const cref *translate_ref(ast_node *var);

// The compiled unit of a declaration, or null when it was not translated.
cunit *unit_of(const ast_node *decl);

// The statements that give each simple variable of a declaration list
// without an initial value (statics aside) the zero of its type: run
// when a frame is reserved, so such a declaration reads as its type.
cstmt *translate_cleared_slots(ast_node *decls);

// The initialisation of the static data declarations of the whole tree,
// in tree order: a static without an initial value holds the zero of its
// type.
cstmt *translate_static_vars(ast_node *list);

// Runs a statement list. The last statement's closure is called last of
// all, so that a closure that ends by running a list (an if, a loop's
// last pass is not one) jumps to it rather than calling it. It is made
// inline in every closure that runs a list, so that each has its own
// jumps into the statements it runs, which are guessed apart: a shared
// copy (the compiler folds alike tails of closures into one) would have
// one jump guessed for all.
[[gnu::always_inline]] inline void run_stmts(const cstmt *s) {
  if (!s) return;
  for (; s->next; s = s->next) s->run(s);
  s->run(s);
}
