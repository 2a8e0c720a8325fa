// The syntax tree: uniform nodes with a kind and ten operands.
//
// The parsers build one tree of ast_node records, which the checks read
// and the translation turns into the compiled form that runs; the tree
// stays for the unparser, the printers and error messages. Lists
// (declarations, statements, arguments, items) are chains of nodes
// through `next`. Nodes come from blocks of 512 with a free list. Some
// kinds hang auxiliary records from an operand (array dimensions, index
// lists, switch tables, case constants, per-unit and per-statement data);
// those records are shared by copies and never freed with a tree.
#pragma once

#include <cstddef>

struct ast_node;
struct bounds_exp;
struct array_index_exp;
struct switch_array;
struct case_constant;
struct decl_data;
struct stmt_data;
struct decl_attributes;
struct string_node;

// Node kinds 0..135. The name table holds what print_node_kind prints;
// complex_negate (99) and complex_pair (124) print no name. Use
// `using enum node_kind;` where a module switches over many kinds.
enum class node_kind : int {
  root, data_decl, procedure_decl, function_decl, shader_decl, object_decl,
  picture_decl, anim_decl,
  // statements 8..28
  assignment, if_then_else, switch_, while_loop, for_loop, for_each,
  read_stmt, readln_stmt, write_stmt, writeln_stmt, fread_stmt, freadln_stmt,
  fwrite_stmt, fwriteln_stmt, fclose_stmt, procedure_stmt, function_stmt,
  shader_stmt, object_stmt, picture_stmt, anim_stmt,
  // binary operators 29..76
  and_op, or_op, boolean_equal, boolean_not_equal, char_equal,
  char_not_equal, integer_equal, integer_not_equal, integer_less_than,
  integer_greater_than, integer_less_equal, integer_greater_equal,
  integer_add, integer_subtract, integer_multiply, integer_divide,
  integer_mod, scalar_equal, scalar_not_equal, scalar_less_than,
  scalar_greater_than, scalar_less_equal, scalar_greater_equal, scalar_add,
  scalar_subtract, scalar_multiply, scalar_divide, scalar_mod, exponent,
  complex_equal, complex_not_equal, complex_add, complex_subtract,
  complex_multiply, complex_divide, vector_equal, vector_not_equal,
  vector_add, vector_subtract, vector_vector_multiply, vector_vector_divide,
  vector_mod, dot_product, cross_product, vector_parallel,
  vector_perpendicular, vector_scalar_multiply, vector_scalar_divide,
  // functions, conversions, not and negations 77..122
  sin_fn, cos_fn, tan_fn, asin_fn, acos_fn, atan_fn, ln_fn, log_fn, exp_fn,
  integer_sqr_fn, scalar_sqr_fn, complex_sqr_fn, scalar_sqrt_fn,
  complex_sqrt_fn, integer_abs_fn, scalar_abs_fn, complex_abs_fn,
  integer_sign_fn, scalar_sign_fn, not_op, integer_negate, scalar_negate,
  complex_negate, vector_negate, real_fn, imag_fn, smaller_fn, larger_fn,
  clamp_fn, arctan_fn, noise1_fn, noise2_fn, noise3_fn, vnoise1_fn,
  vnoise2_fn, vnoise3_fn, trunc_fn, round_fn, chr_fn, ord_fn,
  integer_to_scalar, scalar_to_complex, min_fn, max_fn, fopen_fn, feof_fn,
  // expressions and leaves 123..135
  array_exp, complex_pair, vector_triplet, identifier, address_op, deref_op,
  boolean_lit, char_lit, integer_lit, scalar_lit, complex_lit, vector_lit,
  string_lit
};
constexpr int node_kind_count = 136;
// No kind: marks the gaps of tables indexed by operand type.
constexpr node_kind no_node_kind = node_kind(-1);

// One operand word. It holds a whole pointer, int, float or double; the
// node's kind says which member is meaningful (see the table below).
union ast_operand {
  ast_node *node;  // a node or a node list
  int i;
  float f;
  double d;
  bounds_exp *bounds;
  array_index_exp *indexes;
  switch_array *cases;
  case_constant *constants;
  decl_data *decl;
  stmt_data *stmt;
  decl_attributes *attrs;
  string_node *string;
};

// Operands by kind ("child" operands are the subtrees that copy_ast copies
// and free_ast frees; every other operand is shared or a plain value):
//   root            op1 i global frame size; op2 header calls (child);
//                   op3 declarations, built-ins first (child)
//   data_decl       op1 bounds (null for a non-array); op2 identifier node
//                   (child); op3 initial value or null (child)
//   *_decl (units)  op1 i frame size; op2 i 1 (unused); op3 identifier
//                   node (child); op4 unused; op5 parameter and
//                   "with" declarations (child); op6 "with" statements
//                   (child); op7 declarations after "is" (child); op8 body
//                   (child); op9 "return" declarations (child); op10 decl
//                   (object and picture declarations, else null)
//   assignment      op1 target reference; op2 value (both child)
//   if_then_else    op1 condition; op2 then; op3 else (all child)
//   switch_         op1 switch variable (child); op2 cases (switch_array);
//                   op3 else statements (child); op4 constants list
//   while_loop      op1 condition; op2 body (both child)
//   for_loop        op1 counter; op2 first; op3 last; op4 body (all child)
//   for_each        op1 counter; op2 array; op3 body (all child)
//   read, readln, write, writeln, fclose    op1 list (child)
//   fread, freadln, fwrite, fwriteln        op1 file number; op2 list (child)
//   *_stmt (calls)  op1 node: the callee's declaration; op2 callee
//                   reference (child); op3 arguments, then "with"
//                   statements (child); op4 "return" statements (child);
//                   op5 stmt (object statements)
//   binary operators 29..76     op1 left; op2 right (both child)
//   one-operand 77..102, 107..118  op1 operand (child)
//   smaller_fn, larger_fn, arctan_fn   op1, op2 (child)
//   clamp_fn        op1, op2, op3 (child)
//   min_fn, max_fn  op1 array variable reference (shared)
//   fopen_fn        op1 file name; op2, op3 booleans (all child)
//   feof_fn         op1 file number (child)
//   array_exp       op1 bounds; op2 i element count; op3 elements (shared)
//   complex_pair    op1 real; op2 imaginary (both child)
//   vector_triplet  op1 x; op2 y; op3 z (all child)
//   identifier      op1 i offset; op2 i static hops; op3 i dynamic hops;
//                   op4 indexes (null when not indexed); op5 i remaining
//                   dimensions; op6 attrs
//   address_op      op1 variable reference (shared)
//   deref_op        op1 identifier node of a reference parameter (shared)
//   boolean_lit, char_lit   op1 i the byte value
//   integer_lit     op1 i;  scalar_lit op1 f
//   complex_lit     op1 d real part; op3 d imaginary part
//   vector_lit      op1 f x; op2 f y; op3 f z
//   string_lit      op1 i length; op2 string first node; op3 string last
struct ast_node {
  ast_node *next;
  node_kind kind;
  ast_operand op1, op2, op3, op4, op5, op6, op7, op8, op9, op10;
};

// Operand n (1..10) of a node.
ast_operand &ast_operand_at(ast_node *node, int n);

// Named operands, by the roles of the table above. Each role has a
// reader for const nodes and a reference for the others, so code reads
// and writes `unit_body(decl)` instead of the operand's position.
#define AST_OPERAND(name, op, member)                                   \
  inline auto &name(ast_node *node) { return node->op.member; }        \
  inline auto name(const ast_node *node) { return node->op.member; }

// root
AST_OPERAND(root_frame_size, op1, i)
AST_OPERAND(root_calls, op2, node)
AST_OPERAND(root_decls, op3, node)
// data_decl
AST_OPERAND(data_bounds, op1, bounds)
AST_OPERAND(data_ident, op2, node)
AST_OPERAND(data_init, op3, node)
// unit declarations
AST_OPERAND(unit_frame_size, op1, i)
AST_OPERAND(unit_ident, op3, node)
AST_OPERAND(unit_params, op5, node)
AST_OPERAND(unit_with_stmts, op6, node)
AST_OPERAND(unit_decls, op7, node)
AST_OPERAND(unit_body, op8, node)
AST_OPERAND(unit_returns, op9, node)
AST_OPERAND(unit_data, op10, decl)
// assignment
AST_OPERAND(assign_target, op1, node)
AST_OPERAND(assign_value, op2, node)
// if_then_else
AST_OPERAND(if_cond, op1, node)
AST_OPERAND(if_then, op2, node)
AST_OPERAND(if_else, op3, node)
// switch_
AST_OPERAND(switch_var, op1, node)
AST_OPERAND(switch_cases, op2, cases)
AST_OPERAND(switch_else, op3, node)
AST_OPERAND(switch_constants, op4, constants)
// while_loop
AST_OPERAND(while_cond, op1, node)
AST_OPERAND(while_body, op2, node)
// for_loop
AST_OPERAND(for_counter, op1, node)
AST_OPERAND(for_first, op2, node)
AST_OPERAND(for_last, op3, node)
AST_OPERAND(for_body, op4, node)
// for_each
AST_OPERAND(for_each_counter, op1, node)
AST_OPERAND(for_each_array, op2, node)
AST_OPERAND(for_each_body, op3, node)
// read, readln, write, writeln
AST_OPERAND(io_items, op1, node)
// fread, freadln, fwrite, fwriteln, fclose, feof_fn
AST_OPERAND(file_number, op1, node)
AST_OPERAND(file_items, op2, node)
// unit calls
AST_OPERAND(call_callee, op1, node)
AST_OPERAND(call_ref, op2, node)
AST_OPERAND(call_args, op3, node)
AST_OPERAND(call_returns, op4, node)
AST_OPERAND(call_data, op5, stmt)
// binary operators, one-operand kinds, smaller .. clamp
AST_OPERAND(exp_left, op1, node)
AST_OPERAND(exp_right, op2, node)
AST_OPERAND(exp_operand, op1, node)
AST_OPERAND(exp_arg1, op1, node)
AST_OPERAND(exp_arg2, op2, node)
AST_OPERAND(exp_arg3, op3, node)
// min_fn, max_fn
AST_OPERAND(bound_array, op1, node)
// fopen_fn
AST_OPERAND(fopen_name, op1, node)
AST_OPERAND(fopen_mode, op2, node)
AST_OPERAND(fopen_kind, op3, node)
// array_exp
AST_OPERAND(array_exp_bounds, op1, bounds)
AST_OPERAND(array_exp_count, op2, i)
AST_OPERAND(array_exp_elements, op3, node)
// complex_pair, vector_triplet
AST_OPERAND(pair_real, op1, node)
AST_OPERAND(pair_imag, op2, node)
AST_OPERAND(triplet_x, op1, node)
AST_OPERAND(triplet_y, op2, node)
AST_OPERAND(triplet_z, op3, node)
// identifier
AST_OPERAND(ident_offset, op1, i)
AST_OPERAND(ident_static_hops, op2, i)
AST_OPERAND(ident_dynamic_hops, op3, i)
AST_OPERAND(ident_indexes, op4, indexes)
AST_OPERAND(ident_dims, op5, i)
AST_OPERAND(ident_attrs, op6, attrs)
// address_op, deref_op
AST_OPERAND(address_var, op1, node)
AST_OPERAND(deref_param, op1, node)
// literals
AST_OPERAND(lit_byte, op1, i)  // boolean_lit, char_lit
AST_OPERAND(lit_integer, op1, i)
AST_OPERAND(lit_scalar, op1, f)
AST_OPERAND(lit_real, op1, d)  // complex_lit
AST_OPERAND(lit_imag, op3, d)
AST_OPERAND(lit_x, op1, f)  // vector_lit
AST_OPERAND(lit_y, op2, f)
AST_OPERAND(lit_z, op3, f)
AST_OPERAND(string_length, op1, i)
AST_OPERAND(string_first, op2, string)
AST_OPERAND(string_last, op3, string)

#undef AST_OPERAND

// A dimension list: dimension count, open flag (some dimension is "[]")
// and the dimensions in declaration order.
struct array_bounds_exp_node {
  ast_node *low_exp;
  ast_node *high_exp;  // both null for an open dimension
  int low;             // evaluated at run time
  int high;
  array_bounds_exp_node *next;
  array_bounds_exp_node *previous;
};
struct bounds_exp {
  int dimensions;
  bool open;
  array_bounds_exp_node *first;
  array_bounds_exp_node *last;
};

// An index list: index count and the indices in order.
struct array_index_exp_node {
  ast_node *index_exp;
  int value;  // evaluated at run time
  array_index_exp_node *next;
};
struct array_index_exp {
  int count;
  array_index_exp_node *first;
  array_index_exp_node *last;
};

// The statement lists of a switch by case value 0..256; an empty slot
// runs the else part.
constexpr int switch_array_size = 257;
struct switch_array {
  ast_node *cases[switch_array_size];
};

// One case constant of a switch: its node and value.
struct case_constant {
  ast_node *constant;
  int value;
  case_constant *next;
};

// Per-unit data of object and picture declarations.
struct decl_data {
  bool has_array_param;    // some parameter is an array
  bool has_return_param;   // some parameter is a returned value
  bool has_reference_param;  // some parameter is external (a reference)
  int param_slots;         // parameter slot count
  int serial;              // from 1 over objects and pictures
  int picture_serial;      // from 1 over pictures (0 for objects)
};

// The shader calls bound to an object statement (the second may be null).
struct stmt_data {
  ast_node *first_shader;
  ast_node *second_shader;
};

// Empties the node blocks and every free list, restarts the two serial
// counters and builds the node classes. Runs before each parse.
void init_syntax_tree();

// A node of the kind with `next` null and its operands cleared (unit
// declarations get op2 = 1). A kind outside 0..135 is a case not handled.
ast_node *new_ast_node(node_kind kind);

// A deep copy of a node list: nodes are copied whole and their child
// operands recursively; every other operand is shared with the source.
ast_node *copy_ast(ast_node *list);

// Appends a node list (none when null) to *list, whose last node is
// *tail; *tail moves to the last node appended.
void append_nodes(ast_node **list, ast_node **tail, ast_node *nodes);

// Frees a node list: child operands recursively, then each node onto the
// free list. Auxiliary records are not freed.
void free_ast(ast_node *list);

// Auxiliary records, each cleared, from its own free list or the heap.
bounds_exp *new_bounds_exp();
array_bounds_exp_node *new_array_bounds_exp_node();
array_index_exp *new_array_index_exp();
array_index_exp_node *new_array_index_exp_node();
switch_array *new_switch_array();
case_constant *new_case_constant();
// Numbers the declaration: kind is object_decl or picture_decl.
decl_data *new_decl_data(node_kind kind);
stmt_data *new_stmt_data();

// Adds the dimension after the last of the list and counts it.
void append_dimension(bounds_exp *bounds, array_bounds_exp_node *dimension);

// Put auxiliary records back on their free lists.
void free_switch_array(switch_array *record);  // kept without a caller: nothing calls it yet
void free_case_constant(case_constant *record);  // kept without a caller: nothing calls it yet

// Prints the kind's name through the console.
void print_node_kind(node_kind kind);

// Prints a dimension list as "[low..high]" per dimension and an index
// list as "[value]" per index, through the console.
void print_bounds_exp(const bounds_exp *bounds);  // kept without a caller: a debugging aid
// Kept without a caller: a debugging aid.
void print_array_index_exp(const array_index_exp *indexes);

// Node blocks taken since init_syntax_tree (for tests and benchmarks).
std::size_t ast_block_count();  // kept without a caller: a test entry
