// The syntax tree: node blocks, node classes, copy and free of subtrees,
// and the auxiliary records.
#include "lang/core/syntax_tree.h"

#include "base/bit_sets.h"
#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"
#include "base/record_blocks.h"


namespace {
// Indexed by the number of the kind, so the entries must keep the order of node_kind, one for each
// value.
const char *const node_kind_names[node_kind_count] = {
    "root", "data_decl", "procedure_decl", "function_decl", "shader_decl",
    "object_decl", "picture_decl", "anim_decl", "assignment", "if_then_else",
    "switch", "while_loop", "for_loop", "for_each", "read_stmt", "readln_stmt",
    "write_stmt", "writeln_stmt", "fread_stmt", "freadln_stmt", "fwrite_stmt",
    "fwriteln_stmt", "fclose_stmt", "procedure_stmt", "function_stmt",
    "shader_stmt", "object_stmt", "picture_stmt", "anim_stmt", "and_op",
    "or_op", "boolean_equal", "boolean_not_equal", "char_equal",
    "char_not_equal", "integer_equal", "integer_not_equal",
    "integer_less_than", "integer_greater_than", "integer_less_equal",
    "integer_greater_equal", "integer_add", "integer_subtract",
    "integer_multiply", "integer_divide", "integer_mod", "scalar_equal",
    "scalar_not_equal", "scalar_less_than", "scalar_greater_than",
    "scalar_less_equal", "scalar_greater_equal", "scalar_add",
    "scalar_subtract", "scalar_multiply", "scalar_divide", "scalar_mod",
    "exponent", "complex_equal", "complex_not_equal", "complex_add",
    "complex_subtract", "complex_multiply", "complex_divide", "vector_equal",
    "vector_not_equal", "vector_add", "vector_subtract",
    "vector_vector_multiply", "vector_vector_divide", "vector_mod",
    "dot_product", "cross_product", "vector_parallel", "vector_perpendicular",
    "vector_scalar_multiply", "vector_scalar_divide", "sin_fn", "cos_fn",
    "tan_fn", "asin_fn", "acos_fn", "atan_fn", "ln_fn", "log_fn", "exp_fn",
    "integer_sqr_fn", "scalar_sqr_fn", "complex_sqr_fn", "scalar_sqrt_fn",
    "complex_sqrt_fn", "integer_abs_fn", "scalar_abs_fn", "complex_abs_fn",
    "integer_sign_fn", "scalar_sign_fn", "not_op", "integer_negate",
    "scalar_negate", "", "vector_negate", "real_fn", "imag_fn", "smaller_fn",
    "larger_fn", "clamp_fn", "arctan_fn", "noise1_fn", "noise2_fn",
    "noise3_fn", "vnoise1_fn", "vnoise2_fn", "vnoise3_fn", "trunc_fn",
    "round_fn", "chr_fn", "ord_fn", "integer_to_scalar", "scalar_to_complex",
    "min_fn", "max_fn", "fopen_fn", "feof_fn", "array_exp", "",
    "vector_triplet", "identifier", "address_op", "deref_op", "boolean_lit",
    "char_lit", "integer_lit", "scalar_lit", "complex_lit", "vector_lit",
    "string_lit"};

// Holds the tree nodes alone. init_syntax_tree resets this pool but leaves the lists of auxiliary
// records below as they are.
record_pool<ast_node, 512> node_pool;
record_list<bounds_exp> bounds_exp_list;
record_list<array_bounds_exp_node> bounds_node_list;
record_list<array_index_exp> index_exp_list;
record_list<array_index_exp_node> index_node_list;
record_list<switch_array> switch_array_list;
record_list<case_constant> case_constant_list;
record_list<decl_data> decl_data_list;
record_list<stmt_data> stmt_data_list;

int decl_serial = 0;     // objects and pictures
int picture_serial = 0;  // pictures

// The node classes.
bit_set declarations, statements, binary_operators, unary_functions,
    multi_functions, leaves;

bool valid_kind(node_kind kind) {
  return int(kind) >= 0 && int(kind) < node_kind_count;
}

bool in_class(node_kind kind, const bit_set &node_class) {
  return set_member(int(kind), &node_class);
}

// Bit n - 1 set for each child operand n of the kind.
constexpr unsigned ops(int first, int last) {
  // For example ops(3, 5) is 31 & ~3 = 28, which sets bits 2, 3 and 4 for operands 3 to 5.
  return ((1u << last) - 1) & ~((1u << (first - 1)) - 1);
}

// Tells copy_ast and free_ast which operands own subtrees. A bit set for an operand that holds
// something else would make both follow it as a node pointer; a bit left out makes a copy share
// that child with its source and keeps free_ast from releasing it.
unsigned child_operands(node_kind kind) {
  using enum node_kind;
  if (in_class(kind, declarations)) {
    if (kind == root || kind == data_decl) return ops(2, 3);
    // Operand 2 is left out because new_ast_node stores an integer there for unit declarations.
    return ops(3, 3) | ops(5, 9);
  }
  if (in_class(kind, statements)) {
    switch (kind) {
      case assignment: case while_loop: case fread_stmt: case freadln_stmt:
      case fwrite_stmt: case fwriteln_stmt:
        return ops(1, 2);
      case if_then_else: case for_each:
        return ops(1, 3);
      case switch_:
        // Operand 2 is not followed: a copied switch keeps the same value there as its source, and
        // freeing the node does not release what it refers to.
        return ops(1, 1) | ops(3, 3);
      case for_loop:
        return ops(1, 4);
      case read_stmt: case readln_stmt: case write_stmt: case writeln_stmt:
      case fclose_stmt:
        return ops(1, 1);
      case procedure_stmt: case function_stmt: case shader_stmt:
      case object_stmt: case picture_stmt: case anim_stmt:
        return ops(2, 4);
      default:
        CASE_NOT_HANDLED();
    }
  }
  if (in_class(kind, binary_operators)) return ops(1, 2);
  // Must be tested before the unary functions: the run from sin_fn to scalar_to_complex also takes
  // in smaller_fn to arctan_fn, which would then lose their second and third operands.
  if (in_class(kind, multi_functions)) {
    return kind == clamp_fn ? ops(1, 3) : ops(1, 2);
  }
  if (in_class(kind, unary_functions)) return ops(1, 1);
  // These kinds are settled before the test for leaves, whose run starts at array_exp and so
  // includes vector_triplet, a kind with three children. fopen_fn, feof_fn, min_fn and max_fn
  // belong to no class and are handled only here.
  switch (kind) {
    case fopen_fn: case vector_triplet:
      return ops(1, 3);
    case feof_fn:
      return ops(1, 1);
    case complex_pair:
      return ops(1, 2);
    case min_fn: case max_fn: case array_exp: case identifier:
    case address_op: case deref_op:
      return 0;
    default:
      if (in_class(kind, leaves)) return 0;
      CASE_NOT_HANDLED();
  }
}

bool is_unit_decl(node_kind kind) {
  return kind >= node_kind::procedure_decl && kind <= node_kind::anim_decl;
}
}  // namespace

// Operands count from 1, matching bit n - 1 of the child mask. The result is a reference, so
// copy_ast can store through it.
ast_operand &ast_operand_at(ast_node *node, int n) {
  switch (n) {
    case 1: return node->op1;
    case 2: return node->op2;
    case 3: return node->op3;
    case 4: return node->op4;
    case 5: return node->op5;
    case 6: return node->op6;
    case 7: return node->op7;
    case 8: return node->op8;
    case 9: return node->op9;
    case 10: return node->op10;
    default: CASE_NOT_HANDLED();
  }
}

// Must run before any copy or free of a tree, since child_operands depends on the classes filled
// here. The node pool is reset as a whole, without walking the trees built so far, and declaration
// serials start over.
void init_syntax_tree() {
  node_pool.reset();
  decl_serial = 0;
  picture_serial = 0;
  using enum node_kind;
  // Each class is one unbroken run of kinds, so the place of a new kind in node_kind decides its
  // class. Clearing first keeps a repeated call from adding to old contents.
  auto add_kinds = [](bit_set *node_class, node_kind first, node_kind last) {
    set_add_range(clear_set(node_class, 0), int(first), int(last));
  };
  add_kinds(&declarations, root, anim_decl);
  add_kinds(&statements, assignment, anim_stmt);
  add_kinds(&binary_operators, and_op, vector_scalar_divide);
  add_kinds(&unary_functions, sin_fn, scalar_to_complex);
  add_kinds(&multi_functions, smaller_fn, arctan_fn);
  add_kinds(&leaves, array_exp, string_lit);
}

ast_node *new_ast_node(node_kind kind) {
  if (!valid_kind(kind)) CASE_NOT_HANDLED();
  ast_node *node = node_pool.take();  // next and operands cleared
  node->kind = kind;
  if (is_unit_decl(kind)) node->op2.i = 1;
  return node;
}

// Copies a node, the siblings after it and all their subtrees, keeping the order; null gives null.
// Siblings are handled by the loop and only children by recursion, so the call depth follows the
// nesting, not the length of a list. Operands that are not children are copied as they stand, so
// records they point to are shared by both trees.
ast_node *copy_ast(ast_node *list) {
  ast_node *first = nullptr, **tail = &first;
  for (ast_node *node = list; node; node = node->next) {
    unsigned children = child_operands(node->kind);
    ast_node *copy = node_pool.take();
    *copy = *node;
    copy->next = nullptr;
    for (int n = 1; n <= 10; n++) {
      if (children & (1u << (n - 1))) {
        // Until this store the operand still points at the source's child, and freeing one tree
        // would release nodes of the other.
        ast_operand_at(copy, n).node = copy_ast(ast_operand_at(node, n).node);
      }
    }
    *tail = copy;
    tail = &copy->next;
  }
  return first;
}

// Releases the node, its later siblings and their subtrees, but not the auxiliary records they
// refer to. Each node must be reachable by one path only, or it would be given back twice.
void free_ast(ast_node *list) {
  while (list) {
    // The link and the children are read before the node goes back to the pool, which may reuse
    // its storage.
    ast_node *next = list->next;
    unsigned children = child_operands(list->kind);
    for (int n = 1; n <= 10; n++) {
      if (children & (1u << (n - 1))) free_ast(ast_operand_at(list, n).node);
    }
    node_pool.give(list);
    list = next;
  }
}

// A null tail stands for an empty list, so both pointers must start as null. The nodes may be a
// chain: the tail walks to its last node, so the next append does not cut off the rest.
void append_nodes(ast_node **list, ast_node **tail, ast_node *nodes) {
  if (!nodes) return;
  if (*tail) {
    (*tail)->next = nodes;
  } else {
    *list = nodes;
  }
  *tail = nodes;
  while ((*tail)->next) *tail = (*tail)->next;
}

bounds_exp *new_bounds_exp() { return bounds_exp_list.take(); }
array_bounds_exp_node *new_array_bounds_exp_node() { return bounds_node_list.take(); }
array_index_exp *new_array_index_exp() { return index_exp_list.take(); }
array_index_exp_node *new_array_index_exp_node() { return index_node_list.take(); }
switch_array *new_switch_array() { return switch_array_list.take(); }
case_constant *new_case_constant() { return case_constant_list.take(); }
stmt_data *new_stmt_data() { return stmt_data_list.take(); }

// Links the dimension both ways at the end. Its next pointer is not touched, so it must already be
// null, or a walk from the first dimension would run past the last.
void append_dimension(bounds_exp *bounds, array_bounds_exp_node *dimension) {
  dimension->previous = bounds->last;
  if (bounds->last) {
    bounds->last->next = dimension;
  } else {
    bounds->first = dimension;
  }
  bounds->last = dimension;
  bounds->dimensions++;
}

// Counts up before storing, so the first serial is 1. A picture takes a number from both counters:
// an object followed by two pictures gets serials 1, 2 and 3, and the pictures get picture serials
// 1 and 2.
decl_data *new_decl_data(node_kind kind) {
  decl_data *data = decl_data_list.take();
  data->serial = ++decl_serial;
  if (kind == node_kind::picture_decl) data->picture_serial = ++picture_serial;
  return data;
}

// Only the record itself goes back to its list; whatever it points to is not followed.
void free_switch_array(switch_array *record) { switch_array_list.give(record); }
void free_case_constant(case_constant *record) { case_constant_list.give(record); }

void print_node_kind(node_kind kind) { PRINT_ENUM(node_kind_names, kind); }

// Dimensions 1 to 3 and 0 to 4 print as [1..3][0..4], in the order they were appended; null prints
// nothing.
void print_bounds_exp(const bounds_exp *bounds) {
  if (!bounds) return;
  for (const array_bounds_exp_node *d = bounds->first; d; d = d->next) {
    console_printf("[%d..%d]", d->low, d->high);
  }
}

void print_array_index_exp(const array_index_exp *indexes) {
  if (!indexes) return;
  for (const array_index_exp_node *i = indexes->first; i; i = i->next) {
    console_printf("[%d]", i->value);
  }
}

std::size_t ast_block_count() { return node_pool.block_count(); }

