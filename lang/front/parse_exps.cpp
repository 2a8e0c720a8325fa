/*
 * Parses expressions by recursive descent, from or, and, relations, sums, products, dot and cross
 * down to power and primaries, which loop back for parentheses and operands. A level stores its
 * tree through its first argument and returns the type, while a wanted type goes down and decides,
 * for one, whether scalars side by side form a complex pair or a vector. Binary operators meet in
 * binary_kind, which converts operands and picks the node kind. Calls match arguments against the
 * callee's parameter groups, inside a frame pushed for the callee. The shared flag parse_ok makes
 * the levels give up once it is false.
 */
#include "lang/front/parse_exps.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/front/parse_utils.h"
#include "lang/front/scanner.h"
#include "lang/front/scope_stack.h"
#include "lang/front/typechecker.h"

#include <unordered_map>
#include <vector>

using enum node_kind;
using tk = token_kind;

namespace {
// Second source for callee_declaration, used when the callee's stack slot holds no unit value. The
// keys are addresses of attribute records, so entries have to be cleared with
// reset_unit_declarations before those records go out of use.
std::unordered_map<const decl_attributes *, ast_node *> unit_declarations;

// The cast works because the simple kinds have the same numbers in type_kind and exp_type; the two
// enumerations must be changed together. A null form gives error_exp too, so a callee without a
// result type needs no test of its own.
exp_type type_of_form(const data_form *form) {
  if (!form || !is_simple_kind(form->kind)) return error_exp;
  return exp_type(int(form->kind));
}

// Operands fill op1, op2 and op3 in order, and the ones left out are null. Callers that pass a
// parts array rely on this, as parse_scalar_function does for words of one to three operands.
ast_node *new_node(node_kind kind, ast_node *a, ast_node *b = nullptr, ast_node *c = nullptr) {
  ast_node *node = new_ast_node(kind);
  node->op1.node = a;
  node->op2.node = b;
  node->op3.node = c;
  return node;
}

// An integer tree as a scalar: a literal is rewritten in place.
void to_scalar(ast_node **tree, exp_type *type) {
  // Other types pass through unchanged, so callers convert without asking first and test *type
  // afterwards.
  if (*type != integer_exp) return;
  if ((*tree)->kind == integer_lit) {
    (*tree)->kind = scalar_lit;
    // The node keeps its identity and gets a new kind, so no conversion is left for run time and
    // parse_juxtaposition can still see a literal. A float holds integers exactly up to 2^24;
    // larger ones may be rounded.
    lit_scalar(*tree) = float(lit_integer(*tree));
  } else {
    *tree = new_node(integer_to_scalar, *tree);
  }
  *type = scalar_exp;
}

// Goes through the scalar step first, so an integer literal 3 becomes the scalar literal 3.0 under
// a scalar_to_complex node. A boolean, char or vector is left as it is, and the caller has to
// notice that from *type.
void to_complex(ast_node **tree, exp_type *type) {
  to_scalar(tree, type);
  if (*type != scalar_exp) return;
  *tree = new_node(scalar_to_complex, *tree);
  *type = complex_exp;
}

bool is_relational(tk kind) {
  return kind == tk::equal || kind == tk::not_equal || kind == tk::less || kind == tk::greater ||
         kind == tk::less_equal || kind == tk::greater_equal;
}

// The node kind of an operator for its converted operand types.
bool operator_kind(tk op, exp_type left, exp_type right, node_kind *kind) {
  // Columns: boolean, char, integer, scalar, complex, vector.
  constexpr node_kind none = no_node_kind;
  // One operator with its node kinds, indexed directly by the left operand's exp_type; the column
  // order must follow the order of that enumeration.
  struct row {
    tk op;
    node_kind kinds[6];
  };
  // The divide row has no integer entry: two integers can be divided with it only after
  // binary_kind has made scalars of them. div_ and mod are the reverse and exist for integers
  // alone.
  static const row rows[] = {
      {tk::equal,
       {boolean_equal, char_equal, integer_equal, scalar_equal, complex_equal, vector_equal}},
      {tk::not_equal,
       {boolean_not_equal, char_not_equal, integer_not_equal, scalar_not_equal, complex_not_equal,
        vector_not_equal}},
      {tk::less, {none, none, integer_less_than, scalar_less_than, none, none}},
      {tk::greater, {none, none, integer_greater_than, scalar_greater_than, none, none}},
      {tk::less_equal, {none, none, integer_less_equal, scalar_less_equal, none, none}},
      {tk::greater_equal, {none, none, integer_greater_equal, scalar_greater_equal, none, none}},
      {tk::plus, {none, none, integer_add, scalar_add, complex_add, vector_add}},
      {tk::minus,
       {none, none, integer_subtract, scalar_subtract, complex_subtract, vector_subtract}},
      {tk::times,
       {none, none, integer_multiply, scalar_multiply, complex_multiply, vector_vector_multiply}},
      {tk::divide, {none, none, none, scalar_divide, complex_divide, vector_vector_divide}},
      {tk::div_, {none, none, integer_divide, none, none, none}},
      {tk::mod, {none, none, integer_mod, none, none, none}},
  };
  // Keeps error_exp and other values outside the six columns from being used as an index below.
  if (left < boolean_exp || left > vector_exp) return false;
  // The one pair of unequal types that has nodes of its own. For the rest of the table the right
  // type is not looked at, so the caller must already have brought both sides to a common type.
  if (left == vector_exp && right == scalar_exp) {
    if (op == tk::times) return *kind = vector_scalar_multiply, true;
    if (op == tk::divide) return *kind = vector_scalar_divide, true;
  }
  for (const row &r : rows) {
    if (r.op != op) continue;
    if (r.kinds[left] == none) return false;
    *kind = r.kinds[left];
    return true;
  }
  return false;
}

// The result type of a binary operator, with the operand conversions
// applied to *left and *right (*lt and *rt then their types) and the
// node's kind set; error_exp (node untouched) for a pair the type rules
// reject.
exp_type binary_kind(tk op, ast_node *node, ast_node **left, ast_node **right, exp_type *lt,
                     exp_type *rt) {
  // The type rules are asked with the types as parsed; the conversions below then follow from the
  // result they give.
  exp_type result = result_exp_type(op, *lt, *rt);
  if (result == error_exp) return error_exp;
  bool comparison = is_relational(op);
  // Taken before the conversions, which change *lt and *rt. Two integers compared with each other
  // stay integers, whereas an integer against a scalar needs the conversion.
  bool unequal = *lt != *rt;
  // A vector result is included for the sake of a vector times an integer: the integer 2 turns
  // into the scalar 2.0, and operator_kind then finds vector_scalar_multiply. The vector side is
  // not touched by to_scalar.
  if (result == scalar_exp || result == complex_exp || result == vector_exp ||
      (comparison && unequal)) {
    to_scalar(left, lt);
    to_scalar(right, rt);
  }
  // The types are compared again because the scalar step may have settled the matter. For integer
  // against scalar both are scalar by now; for integer against complex they still differ, and the
  // left side goes on to complex.
  if (result == complex_exp || (comparison && *lt != *rt)) {
    to_complex(left, lt);
    to_complex(right, rt);
  }
  // Held in a local so that the node changes only once the lookup has succeeded. The operands may
  // have been converted by then, since that happens through the caller's pointers.
  node_kind kind;
  if (!operator_kind(op, *lt, *rt, &kind)) return error_exp;
  node->kind = kind;
  exp_left(node) = *left;
  exp_right(node) = *right;
  return result;
}

// Declared early because primaries and the levels above them call each other.
exp_type parse_primary(ast_node **tree, exp_type wanted);

// A primary that must be a scalar (an integer is converted).
bool parse_scalar_primary(ast_node **tree) {
  // The scalar hint also keeps a parenthesized operand from being read as a pair or a triplet, as
  // it is passed on through the parentheses.
  exp_type t = parse_primary(tree, scalar_exp);
  if (!parse_ok) return false;
  to_scalar(tree, &t);
  if (t != scalar_exp) {
    parse_error("expected a scalar here\n");
    *tree = nullptr;
    return false;
  }
  return true;
}

// An operator that rejects its operand's type ends the parse; the
// position report comes at the end of the parse.
exp_type fail_silently(ast_node **tree) {
  parse_ok = false;
  *tree = nullptr;
  return error_exp;
}

// A relational chain a op b op c ... joined by and_ops; `left` and its
// type are the first operand. `next_operand` parses each further one.
template <class next_operand_fn>
exp_type parse_relational_chain(ast_node **tree, ast_node *left, exp_type lt,
                                next_operand_fn next_operand) {
  // For a < b < c the first round builds a < b, the second builds b < c, and the result is and_op
  // over the two. A fourth operand adds a further and_op on top, with the earlier ones as its left
  // child.
  ast_node *result = nullptr;
  nesting_chain chain;
  while (parse_ok && is_relational(current_token.kind)) {
    if (!chain.add()) return error_exp;
    // Saved because next_token replaces current_token.
    tk op = current_token.kind;
    next_token();
    ast_node *right = nullptr;
    exp_type rt = next_operand(&right);
    if (!parse_ok) return error_exp;
    // The kind assignment is a placeholder; binary_kind sets the real one when it succeeds.
    ast_node *comparison = new_ast_node(assignment);
    // A shared operand that this comparison converts is converted on a
    // copy: the comparison before it keeps reading it in its own type.
    ast_node *shared = result ? left : nullptr;
    // Remembered because binary_kind overwrites lt when it converts the left operand.
    exp_type shared_type = lt;
    // With integers a and b and a scalar c, a < b compares integers but b < c needs b as a scalar.
    // Converting the shared node itself could rewrite a literal under the first comparison, which
    // is an integer comparison already.
    if (shared) left = copy_ast(shared);
    if (binary_kind(op, comparison, &left, &right, &lt, &rt) == error_exp) {
      *tree = result ? result : left;
      return error_exp;
    }
    // An unchanged type means that no conversion took place, so the copy is still a plain
    // duplicate. It is freed and both comparisons point at the one operand node. The tree then has
    // a node with two parents, which code that frees or rewrites it must allow for.
    if (shared && lt == shared_type) {
      free_ast(left);
      exp_left(comparison) = shared;
    }
    result = result ? new_node(and_op, result, comparison) : comparison;
    // Taken from the comparison and not from `right` as parsed, so that it is the converted
    // operand and agrees with the converted type in rt.
    left = exp_right(comparison);  // shared with the next comparison
    lt = rt;
  }
  *tree = result;
  return boolean_exp;
}

// The wanted type reaches the first operand only; the operands after a relational operator are
// parsed without a hint and adapted by binary_kind. Without a relational operator the sum passes
// through with its own type.
exp_type parse_relation(ast_node **tree, exp_type wanted) {
  exp_type t = parse_additive_exp(tree, wanted);
  if (!parse_ok || t == error_exp || !is_relational(current_token.kind)) return t;
  return parse_relational_chain(tree, *tree, t, [](ast_node **right) {
    return parse_additive_exp(right, error_exp);
  });
}

// and/or levels: operands at the next level, all boolean.
template <class operand_fn>
exp_type parse_boolean_level(ast_node **tree, exp_type wanted, tk op, node_kind kind,
                             operand_fn operand) {
  exp_type t = operand(tree, wanted);
  // A first operand that is not boolean is handed up as it is, which lets numeric expressions pass
  // through the and and or levels. A following and or or is then not consumed here.
  if (!parse_ok || t != boolean_exp) return t;
  nesting_chain chain;
  while (token_is(op)) {
    if (!chain.add()) return error_exp;
    next_token();
    ast_node *right = nullptr;
    exp_type rt = operand(&right, wanted);
    if (!parse_ok) return error_exp;
    // After the operator the level is committed to booleans, so a different type is an error here,
    // unlike for the first operand.
    if (rt != boolean_exp) {
      parse_error("expected a boolean expression here\n");
      *tree = nullptr;
      return error_exp;
    }
    *tree = new_node(kind, *tree, right);
  }
  return boolean_exp;
}

// Sits between or and the relations, so a or b and c groups as a or (b and c).
exp_type parse_and_exp(ast_node **tree, exp_type wanted) {
  return parse_boolean_level(tree, wanted, tk::and_, and_op, parse_relation);
}

// Left-associative levels of binary operators over the next level; right
// operands are parsed with no wanted type.
template <class operand_fn>
exp_type parse_binary_level(ast_node **tree, exp_type wanted, std::initializer_list<tk> ops,
                            operand_fn operand) {
  // Only the first operand gets the wanted type. The loop then folds to the left: a - b - c
  // becomes (a - b) - c, with *tree holding the left part so far.
  exp_type t = operand(tree, wanted);
  nesting_chain chain;
  for (;;) {
    // Tested on each round, so it also ends the loop after an operator whose operand types were
    // rejected below.
    if (!parse_ok || t == error_exp) return t;
    bool found = false;
    for (tk op : ops) found = found || token_is(op);
    if (!found) return t;
    if (!chain.add()) return error_exp;
    tk op = current_token.kind;
    next_token();
    ast_node *right = nullptr;
    exp_type rt = operand(&right, error_exp);
    if (!parse_ok) return error_exp;
    ast_node *node = new_ast_node(assignment);
    // t goes in as the left operand's type, may be altered through the pointer by a conversion,
    // and finally takes the result type, which is the left type of the next round.
    t = binary_kind(op, node, tree, &right, &t, &rt);
    // On a rejected pair *tree keeps the left operand and the type tells the caller of the
    // failure.
    if (t != error_exp) *tree = node;
  }
}

exp_type parse_power_exp(ast_node **tree, exp_type wanted);

// One vector operator after its left operand: vectors on both sides.
template <class operand_fn>
bool vector_operation(ast_node **tree, exp_type left, node_kind kind, operand_fn operand) {
  // Checked while the operator is still the current token, before the right operand is read.
  if (left != vector_exp) {
    parse_error("expected a vector here\n");
    return false;
  }
  next_token();
  ast_node *right = nullptr;
  // Parsed without a hint, which lets a bare triplet stand here: in v cross 0 0 1 the three
  // numbers become one vector literal.
  exp_type rt = operand(&right, error_exp);
  if (!parse_ok) return false;
  if (rt != vector_exp) {
    parse_error("expected a vector here\n");
    return false;
  }
  *tree = new_node(kind, *tree, right);
  return true;
}

// Any number of cross, parallel, perpendicular.
exp_type parse_cross_exp(ast_node **tree, exp_type wanted) {
  // The operators group to the left, and since each takes vectors and gives a vector, t stays
  // right for the whole chain without being updated.
  exp_type t = parse_power_exp(tree, wanted);
  nesting_chain chain;
  while (parse_ok && (token_is(tk::cross) || token_is(tk::parallel) || token_is(tk::perpendicular))) {
    if (!chain.add()) return error_exp;
    node_kind kind = token_is(tk::cross)      ? cross_product
                     : token_is(tk::parallel) ? vector_parallel
                                              : vector_perpendicular;
    if (!vector_operation(tree, t, kind, parse_power_exp)) return error_exp;
  }
  return t;
}

// At most one dot.
exp_type parse_dot_exp(ast_node **tree, exp_type wanted) {
  // The operands are cross levels, so a dot b cross c means a dot (b cross c). The result is a
  // scalar and could not be the left side of another dot, so a second one is left for the caller.
  exp_type t = parse_cross_exp(tree, wanted);
  if (!parse_ok || !token_is(tk::dot)) return t;
  return vector_operation(tree, t, dot_product, parse_cross_exp) ? scalar_exp : error_exp;
}

// Products take whole dot expressions as operands, so s * a dot b multiplies s by the dot product.
exp_type parse_multiplicative_exp(ast_node **tree, exp_type wanted) {
  return parse_binary_level(tree, wanted, {tk::times, tk::divide, tk::div_, tk::mod},
                            parse_dot_exp);
}

// Two or three scalar primaries side by side: a complex pair or a vector
// triplet, folded into a literal when every part is a scalar literal.
exp_type parse_juxtaposition(ast_node **tree) {
  // The caller has already made the first part a scalar; parse_scalar_primary does the same for
  // the others. The literal test below relies on that, since it looks for scalar_lit alone.
  ast_node *parts[3] = {*tree, nullptr, nullptr};
  if (!parse_scalar_primary(&parts[1])) return error_exp;
  int count = 2;
  // The third part decides the type: 1 2 is a complex number and 1 2 3 a vector. Whatever can
  // start a scalar primary is taken as that part.
  if (starts_scalar_primary()) {
    if (!parse_scalar_primary(&parts[2])) return error_exp;
    count = 3;
  }
  bool literals = true;
  // A negative part such as -2 is a negation node over a literal, so it does not count as one and
  // the whole is built at run time from a pair or triplet node.
  for (int i = 0; i < count; i++) literals = literals && parts[i]->kind == scalar_lit;
  if (!literals) {
    *tree = new_node(count == 3 ? vector_triplet : complex_pair, parts[0], parts[1], parts[2]);
    return count == 3 ? vector_exp : complex_exp;
  }
  if (count == 3) {
    *tree = new_ast_node(vector_lit);
    lit_x(*tree) = lit_scalar(parts[0]);
    lit_y(*tree) = lit_scalar(parts[1]);
    lit_z(*tree) = lit_scalar(parts[2]);
  } else {
    *tree = new_ast_node(complex_lit);
    // A complex literal stores its parts as doubles, while the parsed scalars are floats.
    lit_real(*tree) = double(lit_scalar(parts[0]));
    lit_imag(*tree) = double(lit_scalar(parts[1]));
  }
  // The values have been copied into the new literal. parts[0] still holds the old *tree, so the
  // first part is freed as well although *tree has been overwritten.
  for (int i = 0; i < count; i++) free_ast(parts[i]);
  return count == 3 ? vector_exp : complex_exp;
}

// Handles one power operator at most and reads the exponent as a primary. A minus belongs to the
// primary too, so a negated base is raised as a whole: -a to the power b is (-a) to the power b.
exp_type parse_power_exp_impl(ast_node **tree, exp_type wanted) {
  exp_type t = parse_primary(tree, wanted);
  if (!parse_ok) return error_exp;
  if (token_is(tk::power)) {
    next_token();
    ast_node *power = nullptr;
    if (!parse_scalar_primary(&power)) return error_exp;
    // Base and exponent are both scalars in an exponent node, so an integer base is converted and
    // the result is a scalar even for two integers.
    to_scalar(tree, &t);
    if (t != scalar_exp) {
      parse_error("expected a scalar here\n");
      return error_exp;
    }
    *tree = new_node(exponent, *tree, power);
    return scalar_exp;
  }
  // With no wanted type a minus after the first number means subtraction, so 5 -3 is left to the
  // additive level. Where a complex or vector is wanted, the same minus starts the next component.
  // For other wanted types numbers side by side are not joined.
  bool juxtaposes = wanted == complex_exp || wanted == vector_exp ||
                    (wanted == error_exp && !token_is(tk::minus));
  if (juxtaposes && (t == scalar_exp || t == integer_exp) && starts_scalar_primary()) {
    // The first part may be an integer such as the 1 in 1 2 3; parse_juxtaposition expects it as a
    // scalar.
    to_scalar(tree, &t);
    return parse_juxtaposition(tree);
  }
  return t;
}
}  // namespace

// Entry for values that cannot contain and, or or a relation at their top level. Clearing *tree
// first gives callers a null tree when an earlier error has already ended the parse.
exp_type parse_additive_exp(ast_node **tree, exp_type wanted) {
  *tree = nullptr;
  if (!parse_ok) return error_exp;
  return parse_binary_level(tree, wanted, {tk::plus, tk::minus}, parse_multiplicative_exp);
}

// Entry for a complete expression, the widest level; parentheses and boolean operands come back in
// here.
exp_type parse_or_exp(ast_node **tree, exp_type wanted) {
  *tree = nullptr;
  if (!parse_ok) return error_exp;
  return parse_boolean_level(tree, wanted, tk::or_, or_op, parse_and_exp);
}

namespace {
exp_type parse_power_exp(ast_node **tree, exp_type wanted) {
  return parse_power_exp_impl(tree, wanted);
}

// A typed entry point over an expression level.
bool expect_type(ast_node **tree, exp_type t, exp_type wanted, const char *message) {
  // By the time this runs the caller's parse has filled *tree, since it is evaluated as an
  // argument of the call.
  if (!parse_ok) {
    *tree = nullptr;
    return false;
  }
  // Widening goes from integer to scalar to complex. There is no way back: a scalar where an
  // integer is wanted is an error, not a truncation.
  if (wanted == scalar_exp || wanted == complex_exp) to_scalar(tree, &t);
  if (wanted == complex_exp) to_complex(tree, &t);
  if (t != wanted) {
    parse_error(message);
    *tree = nullptr;
    return false;
  }
  return true;
}
}  // namespace

// Starts at the or level, because and, or and the relational operators are not read by the
// additive level that the other typed entries use.
bool parse_boolean_exp(ast_node **tree) {
  return expect_type(tree, parse_or_exp(tree, boolean_exp), boolean_exp, "expected a boolean expression here\n");
}

// Being additive, this stops before a relational operator and leaves it as the current token, as
// do the typed entries below.
bool parse_char_exp(ast_node **tree) {
  return expect_type(tree, parse_additive_exp(tree, char_exp), char_exp, "expected a char expression here\n");
}

bool parse_integer_exp(ast_node **tree) {
  return expect_type(tree, parse_additive_exp(tree, integer_exp), integer_exp, "expected an integer expression here\n");
}

bool parse_scalar_exp(ast_node **tree) {
  return expect_type(tree, parse_additive_exp(tree, scalar_exp), scalar_exp, "expected a scalar expression here\n");
}

// The hint lets 1 -2 be read as the pair (1, -2). A plain integer or scalar expression is accepted
// as well and converted in expect_type.
bool parse_complex_exp(ast_node **tree) {
  return expect_type(tree, parse_additive_exp(tree, complex_exp), complex_exp, "expected a complex expression here\n");
}

// No widening applies to vectors: a single number is not spread over the components and gives the
// error.
bool parse_vector_exp(ast_node **tree) {
  return expect_type(tree, parse_additive_exp(tree, vector_exp), vector_exp, "expected a vector expression here\n");
}

bool parse_write_item(ast_node **tree) {
  exp_type t = parse_or_exp(tree, error_exp);
  if (!parse_ok) return false;
  // The levels can return error_exp with parse_ok still true, when an operator does not accept its
  // operand types. This is where such an expression gets its message.
  if (t == error_exp) {
    parse_error("this is not a valid expression\n");
    *tree = nullptr;
    return false;
  }
  return true;
}

// Looks at the current token alone. An identifier counts whatever its type, so a name that turns
// out not to be a scalar fails later, in parse_scalar_primary.
bool starts_scalar_primary() {
  tk k = current_token.kind;
  // The range test depends on sin_ to sqrt_ being contiguous in token_kind; a token added between
  // them is taken as the start of a scalar.
  return k == tk::integer_literal || k == tk::scalar_literal || k == tk::identifier ||
         k == tk::left_paren || k == tk::minus || (k >= tk::sin_ && k <= tk::sqrt_) ||
         k == tk::abs_ || k == tk::sign || k == tk::noise_tok || k == tk::vnoise_tok;
}

// ---- variables, calls and unit values ----

void remember_unit_declaration(decl_attributes *attrs, ast_node *decl) {
  // A second call for the same attributes replaces the earlier declaration. The map refers to the
  // nodes and does not own them.
  unit_declarations[attrs] = decl;
}

// Without this, lookups in a later parse could find declarations of an earlier one.
void reset_unit_declarations() { unit_declarations.clear(); }

// The unit value in the stack slot comes first, as it tells what the name holds at this point of
// the parse; the map is the fallback. Null means neither knows the callee, so callers must be
// ready for that.
ast_node *callee_declaration(const ast_node *callee_ref, decl_attributes *attrs) {
  int offset = ident_offset(callee_ref), hops = ident_static_hops(callee_ref),
      dynamic_hops = ident_dynamic_hops(callee_ref);
  int g = var_index(offset, hops, dynamic_hops);
  // A stack value is read only when it lies wholly within the stack: the bound asks for slots g to
  // g + 2, all below the top. Without it an address whose frame is not filled yet would read
  // beyond the live part.
  if (g >= 1 && g + 2 < stack_top()) {
    stack_value v = get_var(offset, hops, dynamic_hops);
    if (v.value_tag == unit_tag && v.unit) return v.unit;
  }
  auto found = unit_declarations.find(attrs);
  return found == unit_declarations.end() ? nullptr : found->second;
}

// The hop count is relative to the frame that is current now, so this must run before anything
// else is pushed. Pair it with pop_call_frame.
void push_call_frame(const ast_node *callee_ref) { push_frame(ident_static_hops(callee_ref)); }
void pop_call_frame() { pop_frame(); }

// Yields the name's node and the attributes of what is actually referred to, which for an indexed
// array are those of the element or the remaining sub-array.
bool parse_variable_ref(ast_node **tree, decl_attributes **attrs) {
  *tree = nullptr;
  id_address address;
  if (!parse_identifier_use(tree, attrs, &address)) return false;
  data_form *form = (*attrs)->form;
  if (form && form->kind == type_kind::array && token_is(tk::left_bracket)) {
    array_index_exp *indexes = new_array_index_exp();
    // Stops at the number of dimensions, so a bracket beyond that is left as the current token.
    // Fewer indexes are allowed and select a sub-array.
    while (parse_ok && indexes->count < form->dimensions && token_is(tk::left_bracket)) {
      next_token();
      ast_node *index = nullptr;
      if (!parse_integer_exp(&index) || !expect_token(tk::right_bracket)) return false;
      array_index_exp_node *entry = new_array_index_exp_node();
      entry->index_exp = index;
      if (indexes->last) {
        indexes->last->next = entry;
      } else {
        indexes->first = entry;
      }
      indexes->last = entry;
      indexes->count++;
    }
    data_form *element = form;
    // Descends one form per index. For a three-dimensional array with one index this takes one
    // step, leaving a two-dimensional form and ident_dims of 2.
    for (int i = 0; i < indexes->count; i++) element = element->element;
    // The attributes belong to the declaration and are shared by the other uses of the name, so
    // the narrower form goes into a copy.
    decl_attributes *copy = new_decl_attributes((*attrs)->kind);
    *copy = **attrs;
    copy->form = element;
    ident_indexes(*tree) = indexes;
    ident_dims(*tree) = form->dimensions - indexes->count;
    ident_attrs(*tree) = copy;
    *attrs = copy;
  }
  // A reference parameter's slot holds an address, so its uses read through deref_op.
  // parse_reference_arg takes this node off again when it passes the reference on.
  if ((*attrs)->reference) *tree = new_node(deref_op, *tree);
  return true;
}

// Arrays agree by number of dimensions and base element; their bounds play no part. Other forms
// are compared by address, so a type must be represented by one shared data_form. Both arguments
// must be non-null.
bool check_same_data_form(const data_form *a, const data_form *b) {
  if (!parse_ok) return false;
  if (a->dimensions != b->dimensions) {
    parse_error("array dimensions do not match\n");
    return false;
  }
  if (a->kind == type_kind::array && b->kind == type_kind::array) {
    if (a->base_element != b->base_element) {
      parse_error("primitive types of array do not match\n");
      return false;
    }
    return true;
  }
  if (a != b) {
    parse_error("data types do not match\n");
    return false;
  }
  return true;
}

namespace {
// Calls every id of a symbol table.
template <class fn>
void for_each_id(const symbol_table *table, fn f) {
  // Ids can be in the list, in the hash table or in both places, and a null table is an empty one.
  // The order of the visits follows the buckets, so callbacks should not depend on declaration
  // order.
  if (!table) return;
  for (id *i = table->list; i; i = i->next) f(i);
  if (table->table) {
    for (hashtable_node *bucket : table->table->buckets)
      for (id *i = bucket; i; i = i->next) f(i);
  }
}

// The silent counterpart of check_same_data_form: it prints nothing, and it accepts nulls, two of
// which match.
bool forms_match(const data_form *a, const data_form *b) {
  if (a == b) return true;
  return a && b && a->kind == type_kind::array && b->kind == type_kind::array &&
         a->dimensions == b->dimensions && a->base_element == b->base_element;
}

// A unit name for a unit-typed name whose form is given.
bool parse_unit_value(ast_node **tree, const data_form *form) {
  decl_attributes *attrs;
  id_address address;
  if (!parse_identifier_use(tree, &attrs, &address)) return false;
  const data_form *given = attrs->form;
  // The name must stand for the same kind of unit as the parameter. Its own parameters are then
  // compared one by one.
  bool ok = given && given->kind == form->kind && attrs->kind == decl_kind::variable;
  // A null table makes the loop do nothing, which avoids looking into `given` when the first test
  // has failed.
  for_each_id(ok ? form->symbols : nullptr, [&](id *wanted_id) {
    decl_attributes *wanted = get_decl_attributes(get_id_value(wanted_id));
    if (!wanted || !wanted->parameter) return;
    bool found = false;
    for_each_id(given->symbols, [&](id *given_id) {
      decl_attributes *g = get_decl_attributes(get_id_value(given_id));
      // Parameters correspond by frame offset, not by name, because arguments are stored by
      // offset. The form and the returned flag must agree as well.
      found = found || (g && g->parameter && g->offset == wanted->offset &&
                        g->returned == wanted->returned && forms_match(g->form, wanted->form));
    });
    ok = ok && found;
  });
  if (!ok) {
    parse_error("parameter types mismatch\n");
    *tree = nullptr;
    return false;
  }
  return true;
}

// One element of an array literal, of the base element's form.
bool parse_array_element(ast_node **tree, data_form *base) {
  // An enumeration is not a simple kind and would be refused below, so it is handled first.
  if (base->kind == type_kind::enum_) return parse_enum_exp(tree, base);
  // parse_typed_exp reads nothing but the form from its attributes, so a temporary record with the
  // rest zeroed is enough.
  decl_attributes element{};
  element.form = base;
  if (!is_simple_kind(base->kind)) {
    parse_error("this type of data not allowed in an expression\n");
    return false;
  }
  return parse_typed_exp(tree, &element);
}

// "[" ... "]" of dimension `depth` (0 the outermost) of a literal.
bool parse_array_group(const data_form *form, int depth, std::vector<int> *sizes,
                       ast_node **list, ast_node **tail, int *total) {
  // The groups recurse once per dimension but append to one flat list. [[1 2 3] [4 5 6]] gives the
  // elements 1 to 6 in order, sizes 2 and 3, and a total of 6.
  if (!expect_token(tk::left_bracket)) return false;
  int count = 0;
  if (depth == form->dimensions - 1) {
    // No separator stands between elements; an element ends where its expression cannot continue,
    // so a minus after a number is read as subtraction. The eof test stops the loop when the
    // bracket is not closed.
    while (parse_ok && !token_is(tk::right_bracket) && !token_is(tk::eof)) {
      ast_node *element = nullptr;
      if (!parse_array_element(&element, form->base_element)) return false;
      append_nodes(list, tail, element);
      count++;
      (*total)++;
    }
  } else {
    while (parse_ok && token_is(tk::left_bracket)) {
      if (!parse_array_group(form, depth + 1, sizes, list, tail, total)) return false;
      count++;
    }
  }
  if (!expect_token(tk::right_bracket)) return false;
  // -1 marks a dimension whose size is not known yet. The first group to close at a depth sets it,
  // and later groups at that depth must have the same count, which keeps the array rectangular.
  if ((*sizes)[depth] < 0) {
    (*sizes)[depth] = count;
  } else if ((*sizes)[depth] != count) {
    parse_error2("this array size does not match the\n", "size of the previous array element\n");
    return false;
  }
  return true;
}

ast_node *new_integer_literal(int value) {
  ast_node *node = new_ast_node(integer_lit);
  lit_integer(node) = value;
  return node;
}

// An array_exp of the given sizes and elements.
ast_node *new_array_exp(const std::vector<int> &sizes, ast_node *elements, int total) {
  // Turns sizes into bounds that start at 1: sizes 2 and 3 give 1..2 and 1..3, and an empty
  // one-dimensional literal gives 1..0.
  bounds_exp *bounds = new_bounds_exp();
  for (int size : sizes) {
    array_bounds_exp_node *dimension = new_array_bounds_exp_node();
    dimension->low_exp = new_integer_literal(1);
    dimension->high_exp = new_integer_literal(size);
    // A literal's bounds are known now; nothing evaluates them later.
    dimension->low = 1;
    dimension->high = size;
    append_dimension(bounds, dimension);
  }
  ast_node *node = new_ast_node(array_exp);
  array_exp_bounds(node) = bounds;
  array_exp_count(node) = total;
  array_exp_elements(node) = elements;
  return node;
}

// Accepts a string, a bracketed literal, an array variable or one of these in parentheses, and
// checks it against the form the context needs.
bool parse_array_exp(ast_node **tree, data_form *form) {
  *tree = nullptr;
  if (!parse_ok) return false;
  // Parentheses recurse into this function without passing through parse_primary, so the depth is
  // counted here too.
  nesting_level level;
  if (!level.ok) return false;
  if (token_is(tk::string_literal)) {
    if (form->dimensions != 1) {
      parse_error("array dimensions do not match\n");
      return false;
    }
    if (form->base_element != get_data_form(type_kind::char_)) {
      parse_error("primitive types of array do not match\n");
      return false;
    }
    ast_node *list = nullptr, *tail = nullptr;
    // The length belongs to the current token and must be used before next_token moves on.
    const int length = current_token.string_text.length;
    for (char ch : string_token_text()) {
      ast_node *c = new_ast_node(char_lit);
      // The cast keeps bytes of 128 and above positive where char is signed.
      lit_byte(c) = static_cast<unsigned char>(ch);
      append_nodes(&list, &tail, c);
    }
    *tree = new_array_exp({length}, list, length);
    next_token();
    return true;
  }
  if (token_is(tk::left_bracket)) {
    std::vector<int> sizes(form->dimensions, -1);
    ast_node *list = nullptr, *tail = nullptr;
    int total = 0;
    if (!parse_array_group(form, 0, &sizes, &list, &tail, &total)) return false;
    *tree = new_array_exp(sizes, list, total);
    return true;
  }
  if (token_is(tk::identifier)) {
    decl_attributes *attrs;
    // The variable may carry indexes, so a row of a two-dimensional array can be given where a
    // one-dimensional array is wanted.
    if (!parse_variable_ref(tree, &attrs)) return false;
    if (!attrs->form || attrs->form->kind != type_kind::array) {
      parse_error("expected an array here\n");
      *tree = nullptr;
      return false;
    }
    if (!check_same_data_form(form, attrs->form)) {
      *tree = nullptr;
      return false;
    }
    return true;
  }
  if (token_is(tk::left_paren)) {
    next_token();
    return parse_array_exp(tree, form) && expect_token(tk::right_paren);
  }
  parse_error("expected an array here\n");
  return false;
}
}  // namespace

// Gives a member as an integer literal with the member's value, or else a variable of the same
// enumeration. Members are tried first, so in this place a member hides a variable of the same
// name.
bool parse_enum_exp(ast_node **tree, data_form *form) {
  *tree = nullptr;
  if (!parse_ok) return false;
  id *member;
  if (token_is(tk::identifier) && symbol_table_lookup(form->symbols, current_token.identifier, &member)) {
    *tree = new_integer_literal(get_id_value(member));
    next_token();
    return true;
  }
  decl_attributes *attrs;
  id_address address;
  // Looked up first so that an unknown name gets the message about enumeration members below.
  if (token_is(tk::identifier) && lookup_id(current_token.identifier, &attrs, &address)) {
    if (!parse_variable_ref(tree, &attrs)) return false;
    // Forms are compared by address, so a variable of another enumeration is refused. An indexed
    // element of an array passes, because parse_variable_ref has narrowed its form.
    if (attrs->form == form && attrs->kind == decl_kind::variable) return true;
  }
  parse_error("this is not a valid member of this enumerated type\n");
  *tree = nullptr;
  return false;
}

// Chooses the parser from the declared form, so the value has the type its target needs. Arguments
// and array elements both come through here.
bool parse_typed_exp(ast_node **tree, decl_attributes *attrs) {
  *tree = nullptr;
  if (!parse_ok) return false;
  data_form *form = attrs->form;
  switch (form->kind) {
    case type_kind::boolean: return parse_boolean_exp(tree);
    case type_kind::char_: return parse_char_exp(tree);
    case type_kind::integer: return parse_integer_exp(tree);
    case type_kind::scalar: return parse_scalar_exp(tree);
    case type_kind::complex: return parse_complex_exp(tree);
    case type_kind::vector: return parse_vector_exp(tree);
    case type_kind::array: return parse_array_exp(tree, form);
    case type_kind::enum_: return parse_enum_exp(tree, form);
    case type_kind::procedure:
    case type_kind::function:
    case type_kind::shader:
    case type_kind::object:
    case type_kind::picture:
    case type_kind::anim: return parse_unit_value(tree, form);
    case type_kind::record:
      // A record has no values to give.
      parse_error("this type of data not allowed in an expression\n");
      return false;
  }
  // Reached only by a kind without a case. The switch has no default, which lets a compiler warn
  // when type_kind grows.
  CASE_NOT_HANDLED();
}

namespace {
// The argument of a reference parameter: a variable of the same form.
bool parse_reference_arg(ast_node **tree, decl_attributes *param) {
  decl_attributes *attrs;
  if (!parse_variable_ref(tree, &attrs)) return false;
  // A missing form is treated as a record, a kind that the next test refuses, so attrs->form can
  // be used after it.
  type_kind kind = attrs->form ? attrs->form->kind : type_kind::record;
  bool passable = attrs->kind == decl_kind::variable &&
                  (is_simple_kind(kind) || kind == type_kind::array || kind == type_kind::enum_);
  if (!passable) {
    parse_error("can not assign this type of identifier\n");
    return false;
  }
  // No widening here: the callee works on the caller's own variable, so an integer variable does
  // not fit a scalar reference parameter.
  if (!check_same_data_form(param->form, attrs->form)) return false;
  if (attrs->constant) {
    parse_error("can not pass a constant into a var parameter\n");
    return false;
  }
  // Three cases: a variable that is itself a reference loses its deref_op, so the address it holds
  // is passed on; an array is given by its identifier node as it stands; other variables are
  // wrapped in address_op.
  if ((*tree)->kind == deref_op) {
    *tree = deref_param(*tree);  // passed on as the reference it holds
  } else if (kind != type_kind::array) {
    *tree = new_node(address_op, *tree);
  }
  return true;
}

// Values are read in the order of declaration, and each becomes an assignment to the parameter's
// slot, appended to the call's list.
bool parse_group_values(const signature *group, ast_node **list, ast_node **tail) {
  for (const parameter *p = group->params; p && parse_ok; p = p->next) {
    decl_attributes *param = get_decl_attributes(get_id_value(p->name));
    ast_node *value = nullptr;
    bool ok = param->reference ? parse_reference_arg(&value, param) : parse_typed_exp(&value, param);
    if (!ok) return false;
    // Zero hops address the callee's own frame, which parse_callee_args has pushed around the
    // argument parsing.
    ast_node *target = new_identifier_node({param->offset, 0, 0}, param);
    append_nodes(list, tail, new_node(assignment, target, value));
  }
  return parse_ok;
}

// The words of a group are ordinary identifiers to the scanner and are matched by their text. An
// empty list succeeds without consuming anything.
bool parse_group_keywords(const keyword *k) {
  for (; k && parse_ok; k = k->next) {
    if (token_is(tk::identifier) && current_token.identifier == k->text) {
      next_token();
      continue;
    }
    report_error_position();
    // Printed directly because the text includes the keyword; message_printed therefore has to be
    // set by hand.
    console_printf("expected the keyword \"%s\" here.\n", k->text.c_str());
    message_printed = true;
    return false;
  }
  return parse_ok;
}

// Any number of optional groups, each introduced by its first keyword.
bool parse_optional_groups(const signature *groups, ast_node **list, ast_node **tail) {
  for (;;) {
    if (!parse_ok) return false;
    if (!token_is(tk::identifier)) return true;
    const signature *given = nullptr;
    for (const signature *g = groups; g && !given; g = g->next) {
      // A group can be recognized only by its first keyword, so an optional group without keywords
      // is never chosen. Of two groups with the same first word the earlier one wins.
      if (g->optional && g->keywords && g->keywords->text == current_token.identifier) given = g;
    }
    // An identifier that opens no group is not an error: it stays current and is read as part of
    // what follows.
    if (!given) return true;
    next_token();
    // The first keyword was consumed by the choice above, so matching goes on from the second.
    if (!parse_group_keywords(given->keywords->next) || !parse_group_values(given, list, tail))
      return false;
  }
}
}  // namespace

// Required groups must come in declared order, while optional ones may stand before, between and
// after them. With required groups A and C and an optional B, the orders B A C, A B C and A C B
// are accepted.
bool parse_call_args(ast_node **list, ast_node **tail, decl_attributes *unit) {
  if (!parse_ok) return false;
  // A unit without a form has no groups, and the call then takes no arguments.
  const signature *groups = unit->form ? unit->form->params : nullptr;
  for (const signature *g = groups; g; g = g->next) {
    if (g->optional) continue;
    if (!parse_optional_groups(groups, list, tail)) return false;
    if (!parse_group_keywords(g->keywords) || !parse_group_values(g, list, tail)) return false;
  }
  return parse_optional_groups(groups, list, tail);
}

// The callee is looked up before the frame is pushed, because the hop counts in ref are relative
// to the caller's frame.
bool parse_callee_args(ast_node *call, ast_node *ref, decl_attributes *attrs) {
  call_callee(call) = callee_declaration(ref, attrs);
  call_ref(call) = ref;
  // Saved and restored because an argument can contain another call, which sets the same globals
  // and must leave them as this call needs them.
  bool skip = scope_skip_innermost, no_dynamic = scope_no_dynamic;
  push_dynamic_scope(attrs);
  scope_skip_innermost = true;
  scope_no_dynamic = true;
  push_call_frame(ref);
  ast_node *tail = nullptr;
  // The result is not tested here so that the frame, the scope and the two flags are put back
  // after a failure too. parse_ok reports the outcome at the end.
  parse_call_args(&call_args(call), &tail, attrs);
  pop_call_frame();
  pop_dynamic_scope();
  scope_skip_innermost = skip;
  scope_no_dynamic = no_dynamic;
  return parse_ok;
}

// ---- primaries ----

namespace {
// A call of a function or shader inside an expression.
exp_type parse_function_call(ast_node **tree, ast_node *ref, decl_attributes *attrs) {
  // Functions and shaders differ only in the node kind; arguments and result type are handled
  // alike.
  ast_node *call = new_ast_node(attrs->form->kind == type_kind::shader ? shader_stmt : function_stmt);
  parse_callee_args(call, ref, attrs);
  if (!parse_ok) return error_exp;
  *tree = call;
  // Only a simple result type can take part in an expression; an array or enumeration result is
  // refused once the arguments have been read.
  exp_type t = type_of_form(attrs->form->returned);
  if (t == error_exp) {
    parse_error("this type of data not allowed in an expression\n");
    *tree = nullptr;
  }
  return t;
}

// Sorts a name by its form: simple values are used directly, functions and shaders are called,
// enumerations must be compared, and the rest get a message.
exp_type parse_identifier_primary(ast_node **tree) {
  decl_attributes *attrs;
  if (!parse_variable_ref(tree, &attrs)) return error_exp;
  const data_form *form = attrs->form;
  if (attrs->kind == decl_kind::type_name || !form) {
    parse_error("this type of identifier not valid here\n");
    return error_exp;
  }
  if (is_simple_kind(form->kind)) return type_of_form(form);
  switch (form->kind) {
    case type_kind::array:
      parse_error("array not allowed in expression\n");
      return error_exp;
    case type_kind::enum_: {
      // An enumeration value has no expression type of its own, so it may appear only as the start
      // of a comparison.
      if (!is_relational(current_token.kind)) {
        parse_error("expected a relational operator here\n");
        return error_exp;
      }
      data_form *members = attrs->form;
      // Enumeration values are integers in the tree, so the chain compares integers. The further
      // operands go through parse_enum_exp, which knows the members by name and refuses those of
      // other enumerations.
      return parse_relational_chain(tree, *tree, integer_exp, [members](ast_node **right) {
        return parse_enum_exp(right, members) ? integer_exp : error_exp;
      });
    }
    case type_kind::function:
    case type_kind::shader: return parse_function_call(tree, *tree, attrs);
    case type_kind::procedure:
    case type_kind::object:
    case type_kind::picture:
    case type_kind::anim:
      parse_error("this type of identifier not valid here\n");
      return error_exp;
    default:
      parse_error("this type of data not allowed in an expression\n");
      return error_exp;
  }
}

// One operand of a built-in function word: a primary of any type.
exp_type parse_any_primary(ast_node **tree) { return parse_primary(tree, error_exp); }

// Operands are primaries side by side, so the word binds tighter than the operators: sin a + b is
// (sin a) + b, and a larger operand needs parentheses.
exp_type parse_scalar_function(ast_node **tree, node_kind kind, int operands, exp_type result) {
  ast_node *parts[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < operands; i++)
    if (!parse_scalar_primary(&parts[i])) return error_exp;
  *tree = new_node(kind, parts[0], parts[1], parts[2]);
  return result;
}

// A function word whose node kind follows its operand's type: kinds[t]
// for operand type t (integer, scalar, complex, vector), no_node_kind
// where the word does not take that type.
exp_type parse_typed_function(ast_node **tree, const node_kind kinds[4], const exp_type results[4],
                              bool integer_as_scalar = false) {
  ast_node *operand = nullptr;
  exp_type t = parse_any_primary(&operand);
  if (!parse_ok) return error_exp;
  if (integer_as_scalar) to_scalar(&operand, &t);
  // Integer, scalar, complex and vector give columns 0 to 3. Boolean and char lie below integer
  // and come out negative, so the range test refuses them. For noise_tok, the operand (1 2 3) is a
  // vector, which picks column 3 and noise3_fn.
  int column = t - integer_exp;
  if (column < 0 || column > 3 || kinds[column] == no_node_kind) return fail_silently(tree);
  *tree = new_node(kinds[column], operand);
  return results[column];
}

exp_type parse_min_max(ast_node **tree, node_kind kind) {
  ast_node *ref = nullptr;
  decl_attributes *attrs;
  id_address address;
  if (!parse_identifier_use(&ref, &attrs, &address)) return error_exp;
  if (!attrs->form || attrs->form->kind != type_kind::array) {
    parse_error("expected an array here\n");
    return error_exp;
  }
  // Each empty bracket pair steps one dimension inward. A three-dimensional array takes up to two
  // pairs, ending at 1; a third would leave none and is an error.
  int remaining = attrs->form->dimensions;
  while (token_is(tk::left_bracket)) {
    next_token();
    if (!expect_token(tk::right_bracket)) return error_exp;
    if (--remaining < 1) {
      parse_error("too many dereferences\n");
      return error_exp;
    }
  }
  ident_dims(ref) = remaining;
  *tree = new_node(kind, ref);
  return integer_exp;
}

// A function word whose one operand must have the type operand_type: the
// node of kind over it, of type result; message when the operand differs.
static exp_type parse_one_operand(ast_node **tree, exp_type operand_type, const char *message,
                                  node_kind kind, exp_type result) {
  ast_node *operand = nullptr;
  exp_type t = parse_primary(&operand, operand_type);
  if (!parse_ok) return error_exp;
  // The match is exact and nothing is converted: chr_tok refuses a scalar operand instead of
  // truncating it.
  if (t != operand_type) {
    parse_error(message);
    return error_exp;
  }
  *tree = new_node(kind, operand);
  return result;
}

exp_type parse_function_word(ast_node **tree, exp_type wanted) {
  // Kept because next_token replaces the current token; real_ and imag_ share a case and are told
  // apart by it later.
  tk word = current_token.kind;
  next_token();
  switch (word) {
    case tk::sin_: return parse_scalar_function(tree, sin_fn, 1, scalar_exp);
    case tk::cos_: return parse_scalar_function(tree, cos_fn, 1, scalar_exp);
    case tk::tan_: return parse_scalar_function(tree, tan_fn, 1, scalar_exp);
    case tk::asin_: return parse_scalar_function(tree, asin_fn, 1, scalar_exp);
    case tk::acos_: return parse_scalar_function(tree, acos_fn, 1, scalar_exp);
    case tk::atan_: return parse_scalar_function(tree, atan_fn, 1, scalar_exp);
    case tk::ln: return parse_scalar_function(tree, ln_fn, 1, scalar_exp);
    case tk::exp_: return parse_scalar_function(tree, exp_fn, 1, scalar_exp);
    case tk::log_: return parse_scalar_function(tree, log_fn, 1, scalar_exp);
    // Like round_, takes a scalar and gives an integer, which makes these the explicit way from
    // scalar to integer.
    case tk::trunc_: return parse_scalar_function(tree, trunc_fn, 1, integer_exp);
    case tk::round_: return parse_scalar_function(tree, round_fn, 1, integer_exp);
    case tk::smaller_tok: return parse_scalar_function(tree, smaller_fn, 2, scalar_exp);
    case tk::larger_tok: return parse_scalar_function(tree, larger_fn, 2, scalar_exp);
    case tk::arctan_tok: return parse_scalar_function(tree, arctan_fn, 2, scalar_exp);
    case tk::clamp_tok: return parse_scalar_function(tree, clamp_fn, 3, scalar_exp);
    case tk::sqr: {
      static const node_kind kinds[4] =
          {integer_sqr_fn, scalar_sqr_fn, complex_sqr_fn, no_node_kind};
      static const exp_type results[4] = {integer_exp, scalar_exp, complex_exp, error_exp};
      return parse_typed_function(tree, kinds, results);
    }
    // The result type differs from the operand's in one column: the absolute value of a complex
    // number is a scalar.
    case tk::abs_: {
      static const node_kind kinds[4] =
          {integer_abs_fn, scalar_abs_fn, complex_abs_fn, no_node_kind};
      static const exp_type results[4] = {integer_exp, scalar_exp, scalar_exp, error_exp};
      return parse_typed_function(tree, kinds, results);
    }
    case tk::sign: {
      static const node_kind kinds[4] =
          {integer_sign_fn, scalar_sign_fn, no_node_kind, no_node_kind};
      static const exp_type results[4] = {integer_exp, integer_exp, error_exp, error_exp};
      return parse_typed_function(tree, kinds, results);
    }
    // The last argument converts integers to scalars first, so one-dimensional noise gets a scalar
    // operand.
    case tk::noise_tok: {
      static const node_kind kinds[4] = {noise1_fn, noise1_fn, noise2_fn, noise3_fn};
      static const exp_type results[4] = {scalar_exp, scalar_exp, scalar_exp, scalar_exp};
      return parse_typed_function(tree, kinds, results, true);
    }
    case tk::vnoise_tok: {
      static const node_kind kinds[4] = {vnoise1_fn, vnoise1_fn, vnoise2_fn, vnoise3_fn};
      static const exp_type results[4] = {vector_exp, vector_exp, vector_exp, vector_exp};
      return parse_typed_function(tree, kinds, results, true);
    }
    case tk::sqrt_: {
      ast_node *operand = nullptr;
      // A complex root is taken only where the context wants a complex value. Elsewhere the
      // operand must be a scalar, so a complex operand is an error.
      exp_type t = parse_primary(&operand, wanted == complex_exp ? complex_exp : scalar_exp);
      if (!parse_ok) return error_exp;
      to_scalar(&operand, &t);
      // Both conditions matter: where a complex is wanted but the operand is a scalar, the scalar
      // root is used and the caller widens its result.
      if (t == complex_exp && wanted == complex_exp) {
        *tree = new_node(complex_sqrt_fn, operand);
        return complex_exp;
      }
      if (t != scalar_exp) {
        parse_error("expected a scalar here\n");
        return error_exp;
      }
      *tree = new_node(scalar_sqrt_fn, operand);
      return scalar_exp;
    }
    case tk::chr_tok:
      return parse_one_operand(tree, integer_exp, "expected an integer here\n", chr_fn, char_exp);
    case tk::ord_tok:
      return parse_one_operand(tree, char_exp, "expected a character here\n", ord_fn, integer_exp);
    case tk::real_:
    case tk::imag_: {
      ast_node *operand = nullptr;
      exp_type t = parse_primary(&operand, complex_exp);
      if (!parse_ok) return error_exp;
      // Real numbers are widened, so the word also accepts an integer or scalar operand.
      to_complex(&operand, &t);
      if (t != complex_exp) {
        parse_error("expected a complex number here\n");
        return error_exp;
      }
      *tree = new_node(word == tk::real_ ? real_fn : imag_fn, operand);
      return scalar_exp;
    }
    case tk::min_: return parse_min_max(tree, min_fn);
    case tk::max_: return parse_min_max(tree, max_fn);
    case tk::fopen_: {
      ast_node *name = nullptr, *reading = nullptr, *binary = nullptr;
      if (!token_is(tk::string_literal)) {
        parse_error("expected a string literal\n");
        return error_exp;
      }
      // The two flags are full boolean expressions and not primaries, so the first one runs as far
      // as its operators reach.
      if (!parse_string_literal(&name) || !parse_boolean_exp(&reading) || !parse_boolean_exp(&binary))
        return error_exp;
      *tree = new_node(fopen_fn, name, reading, binary);
      return integer_exp;
    }
    case tk::feof_:
      return parse_one_operand(tree, integer_exp, "expected an integer here\n", feof_fn, boolean_exp);
    default: break;
  }
  CASE_NOT_HANDLED();
}

// Relies on the order of token_kind from sin_ to max_. A token added inside that range needs a
// case in parse_function_word, or it ends in CASE_NOT_HANDLED.
bool is_function_word(tk k) {
  return (k >= tk::sin_ && k <= tk::max_) || k == tk::fopen_ || k == tk::feof_;
}

exp_type parse_primary(ast_node **tree, exp_type wanted) {
  *tree = nullptr;
  if (!parse_ok) return error_exp;
  // Parentheses, negations and function operands recurse through here, so counting the depth at
  // this point bounds the recursion for deeply nested input.
  nesting_level level;
  if (!level.ok) return error_exp;
  tk k = current_token.kind;
  switch (k) {
    case tk::true_:
    case tk::false_: return parse_boolean_literal(tree) ? boolean_exp : error_exp;
    case tk::integer_literal: return parse_integer_literal(tree) ? integer_exp : error_exp;
    case tk::scalar_literal: return parse_scalar_literal(tree) ? scalar_exp : error_exp;
    // In an expression a string literal is read as a single char; strings as arrays are handled by
    // parse_array_exp.
    case tk::string_literal: return parse_char_literal(tree) ? char_exp : error_exp;
    case tk::left_paren: {
      next_token();
      // Back to the widest level with the same wanted type, so (1 -2) is a pair where a complex is
      // wanted and a difference where nothing is.
      exp_type t = parse_or_exp(tree, wanted);
      if (!expect_token(tk::right_paren)) return error_exp;
      return t;
    }
    case tk::not_: {
      next_token();
      ast_node *operand = nullptr;
      // The operand is a whole boolean expression, so not a and b means not (a and b). Parentheses
      // are needed to negate a alone.
      if (!parse_boolean_exp(&operand)) return error_exp;
      *tree = new_node(not_op, operand);
      return boolean_exp;
    }
    case tk::minus: {
      next_token();
      ast_node *operand = nullptr;
      // Takes a primary, so the minus binds tighter than the binary operators. The wanted type
      // goes along for the operand's sake.
      exp_type t = parse_primary(&operand, wanted);
      if (!parse_ok) return error_exp;
      static const node_kind negations[] = {integer_negate, scalar_negate, complex_negate,
                                            vector_negate};
      // Guards the index into negations, whose order is that of the types from integer to vector;
      // boolean and char fall outside.
      if (t < integer_exp || t > vector_exp) {
        parse_error("cannot negate this type\n");
        return error_exp;
      }
      *tree = new_node(negations[t - integer_exp], operand);
      return t;
    }
    case tk::identifier: return parse_identifier_primary(tree);
    default: break;
  }
  if (is_function_word(k)) return parse_function_word(tree, wanted);
  parse_error("expected an expression here\n");
  return error_exp;
}
}  // namespace
