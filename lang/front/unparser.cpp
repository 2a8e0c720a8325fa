/*
 * Walks a syntax tree and prints it through the console as indented source text. Declarations lead
 * to units, units to statement lists, statements to expressions, and calls lead back from
 * expressions or statements to argument lists, so the functions recurse into one another. Lists
 * are followed through the next links of their nodes, and each nested list is printed one indent
 * step deeper than its owner. The nodes are only read; the state touched is the console and the
 * scope stack, which the printing of call expressions pushes and pops.
 */
#include "lang/front/unparser.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/data_types.h"
#include "lang/core/strings.h"
#include "lang/core/syntax_tree.h"
#include "lang/front/scope_stack.h"

#include <cstdio>
#include <string>

using enum node_kind;

namespace {
constexpr int indent_step = 5;
// Two indent steps: a case line stands one step inside its switch, and its body one step inside
// the case line.
constexpr int case_indent = 10;

// The string goes in as an argument, not as the format, so a percent sign in it is printed as it
// stands.
void text(const char *s) { console_printf("%s", s); }

void print_name(const ast_node *identifier) {
  const decl_attributes *attrs = ident_attrs(identifier);
  // An identifier without attributes, or whose attributes name no ident, prints as a question
  // mark, so a tree that is not fully bound can still be shown.
  console_printf("%s", attrs && attrs->ident ? attrs->ident->name.c_str() : "?");
}

const decl_attributes *attrs_of(const ast_node *identifier) { return ident_attrs(identifier); }

// The operator text of a binary kind, or null.
const char *binary_operator(node_kind kind) {
  // The kinds are split by operand type but share their text: integer_add and vector_add both
  // print as a plus sign, so the printed text does not tell which one the tree holds.
  switch (kind) {
    case and_op: return " and ";
    case or_op: return " or ";
    case boolean_equal: case char_equal: case integer_equal: case scalar_equal:
    case complex_equal: case vector_equal: return " = ";
    case boolean_not_equal: case char_not_equal: return "<>";
    case integer_not_equal: case scalar_not_equal: case complex_not_equal:
    case vector_not_equal: return " <> ";
    case integer_less_than: case scalar_less_than: return " < ";
    case integer_greater_than: case scalar_greater_than: return " > ";
    case integer_less_equal: case scalar_less_equal: return " <= ";
    case integer_greater_equal: case scalar_greater_equal: return " >= ";
    case integer_add: case scalar_add: case complex_add: case vector_add: return " + ";
    case integer_subtract: case scalar_subtract: case complex_subtract:
    case vector_subtract: return " - ";
    case integer_multiply: case scalar_multiply: case complex_multiply:
    case vector_vector_multiply: case vector_scalar_multiply: return " * ";
    case scalar_divide: case complex_divide: case vector_vector_divide:
    case vector_scalar_divide: return " / ";
    case integer_divide: return " div ";
    case integer_mod: case scalar_mod: case vector_mod: return " mod ";
    case exponent: return " ^ ";
    case dot_product: return " dot ";
    case cross_product: return " cross ";
    case vector_parallel: return " parallel ";
    case vector_perpendicular: return " perpendicular ";
    // Null doubles as the answer "not a binary operator"; unparse_exp then tries function_word. A
    // new binary kind therefore needs a case here to be printed as one.
    default: return nullptr;
  }
}

// The word of a function kind, or null.
const char *function_word(node_kind kind) {
  // As with the operators, variants by operand type share one word. not_op is listed here too, so
  // it prints in call form, as in not(true).
  switch (kind) {
    case sin_fn: return "sin";
    case cos_fn: return "cos";
    case tan_fn: return "tan";
    case asin_fn: return "asin";
    case acos_fn: return "acos";
    case atan_fn: return "atan";
    case ln_fn: return "ln";
    case log_fn: return "log";
    case exp_fn: return "exp";
    case integer_sqr_fn: case scalar_sqr_fn: case complex_sqr_fn: return "sqr";
    case scalar_sqrt_fn: case complex_sqrt_fn: return "sqrt";
    case integer_abs_fn: case scalar_abs_fn: case complex_abs_fn: return "abs";
    case integer_sign_fn: case scalar_sign_fn: return "sign";
    case not_op: return "not";
    case real_fn: return "real";
    case imag_fn: return "imag";
    case smaller_fn: return "smaller";
    case larger_fn: return "larger";
    case clamp_fn: return "clamp";
    case arctan_fn: return "arctan";
    case noise1_fn: case noise2_fn: case noise3_fn: return "noise";
    case vnoise1_fn: case vnoise2_fn: case vnoise3_fn: return "vnoise";
    case trunc_fn: return "trunc";
    case round_fn: return "round";
    case chr_fn: return "chr";
    case ord_fn: return "ord";
    case min_fn: return "min";
    case max_fn: return "max";
    case fopen_fn: return "fopen";
    case feof_fn: return "feof";
    default: return nullptr;
  }
}

// How many operands unparse_exp prints for a function kind. Kinds without a case count as one, so
// a function with more operands must be added here or the rest are left out of the text. min_fn
// and max_fn do not get this far, as they print an array instead.
int operand_count(node_kind kind) {
  switch (kind) {
    case smaller_fn: case larger_fn: case arctan_fn: return 2;
    case clamp_fn: case fopen_fn: return 3;
    default: return 1;
  }
}

void unparse_string(const ast_node *s) {
  console_putc('\'');
  // The literal is kept as a length with its first and last links; they are gathered into a
  // string_value because print_string_value takes the string in that form.
  string_value value{string_length(s), string_first(s), string_last(s)};
  print_string_value(value);
  console_putc('\'');
}

// Prints the name, then each index in its own brackets, then one empty pair for each dimension
// left open. With one index of 3 and open_dimensions 2, an array a comes out as a[3][][].
void unparse_identifier(const ast_node *identifier, int open_dimensions) {
  print_name(identifier);
  if (const array_index_exp *indexes = ident_indexes(identifier)) {
    for (const array_index_exp_node *i = indexes->first; i; i = i->next) {
      text("[");
      unparse_exp(0, i->index_exp);
      text("]");
    }
  }
  for (int n = 0; n < open_dimensions; n++) text("[]");
}

// The arguments of a call: "name = value" for each parameter assignment.
void unparse_call_args(int indent, const ast_node *args, bool statement) {
  for (const ast_node *a = args; a; a = a->next) {
    if (statement) {
      // unparse_stmts follows the next links itself and so prints the whole list in one go.
      // Without the break below, the loop would print the tail again for each further argument.
      unparse_stmts(indent, a);
      break;
    }
    if (a->kind != assignment) break;
    unparse_identifier(assign_target(a), 0);
    text(" = ");
    unparse_exp(indent, assign_value(a));
    // The comma goes between arguments only, so the last one is followed directly by the closing
    // parenthesis of the caller.
    if (a->next) text(", ");
  }
}

void unparse_bounds(const ast_node *identifier, const bounds_exp *bounds) {
  print_name(identifier);
  // A declaration without bounds is a plain name.
  if (!bounds) return;
  for (const array_bounds_exp_node *d = bounds->first; d; d = d->next) {
    // A missing low bound marks a dimension without limits; the high bound is then not looked at.
    // A first dimension of 1 to 10 followed by such a one prints as [1..10][].
    if (!d->low_exp) {
      text("[]");
      continue;
    }
    text("[");
    unparse_exp(0, d->low_exp);
    text("..");
    unparse_exp(0, d->high_exp);
    text("]");
  }
}

void unparse_type_name(const data_form *form) {
  // For an array the element type is named here; its dimensions follow the variable's name and
  // come from unparse_bounds.
  if (form->kind == type_kind::array) form = form->base_element;
  print_type_kind(form->kind);
}

// Depends on the order of node_kind: the unit declarations must lie together, from procedure_decl
// to anim_decl. The word table in unparse_unit depends on the same order.
bool is_unit_decl(node_kind kind) { return kind >= procedure_decl && kind <= anim_decl; }
bool is_builtin(const ast_node *decl) {
  // Data declarations and units keep their name in different places, so the kind decides which
  // accessor may be used. A declaration without a name or attributes counts as not built in and is
  // printed.
  const ast_node *name = decl->kind == data_decl ? data_ident(decl) : unit_ident(decl);
  return name && ident_attrs(name) && ident_attrs(name)->builtin;
}

void unparse_unit(int indent, const ast_node *unit) {
  // Indexed by the distance of the kind from procedure_decl, so the words must stay in the order
  // of the enumeration: the kind two places after procedure_decl prints "shader ".
  static const char *const words[] = {"procedure ", "function ", "shader ",
                                      "object ",    "picture ",  "anim "};
  print_spaces(indent);
  text(words[int(unit->kind) - int(procedure_decl)]);
  print_name(unit_ident(unit));
  text("\n");
  // Parameters are printed as ordinary declarations, one per line, directly under the heading and
  // with no keyword of their own.
  unparse_decls(indent + indent_step, unit_params(unit));
  if (unit_with_stmts(unit)) {
    print_spaces(indent);
    text("with\n");
    unparse_stmts(indent + indent_step, unit_with_stmts(unit));
  }
  if (unit_returns(unit)) {
    print_spaces(indent);
    text("return\n");
    unparse_decls(indent + indent_step, unit_returns(unit));
  }
  // The "is" part appears when there are local declarations or a body; a unit with neither goes
  // straight on to its "end;".
  if (unit_decls(unit) || unit_body(unit)) {
    print_spaces(indent);
    text("is\n");
    unparse_decls(indent + indent_step, unit_decls(unit));
    unparse_stmts(indent + indent_step, unit_body(unit));
  }
  print_spaces(indent);
  text("end;\n");
}

// Prints one input or output statement. The word brings its own trailing space where one is
// wanted. With the word "fwrite ", file 2 and the items 5 and 7 the line is "fwrite 2 5 7;".
void unparse_items(const char *word, const ast_node *file, const ast_node *items) {
  text(word);
  if (file) {
    unparse_exp(0, file);
    // The separator depends on items being present, so fclose, which passes none, ends directly
    // with the semicolon.
    if (items) text(" ");
  }
  for (const ast_node *i = items; i; i = i->next) {
    unparse_exp(0, i);
    if (i->next) text(" ");
  }
  text(";\n");
}

// Expects the cursor to be at the statement's indentation already, as unparse_stmt leaves it. A
// call with neither arguments nor returns is just the name and a semicolon; otherwise an "end"
// line closes the block.
void unparse_call_stmt(int indent, const ast_node *call) {
  print_name(call_ref(call));
  if (call_args(call)) {
    text(" with\n");
    unparse_call_args(indent + indent_step, call_args(call), true);
  }
  if (call_returns(call)) {
    print_spaces(indent);
    text("return\n");
    unparse_stmts(indent + indent_step, call_returns(call));
  }
  if (call_args(call) || call_returns(call)) {
    print_spaces(indent);
    text("end");
  }
  text(";\n");
}

void unparse_stmt(int indent, const ast_node *s) {
  // The first line of every statement is indented here, so the cases print spaces only for their
  // later lines, such as "else" and "end;".
  print_spaces(indent);
  switch (s->kind) {
    case assignment:
      unparse_exp(indent, assign_target(s));
      text(" = ");
      unparse_exp(indent, assign_value(s));
      text(";\n");
      return;
    case if_then_else:
      text("if ");
      unparse_exp(indent, if_cond(s));
      text(" then \n");
      unparse_stmts(indent + indent_step, if_then(s));
      if (if_else(s)) {
        print_spaces(indent);
        text("else \n");
        unparse_stmts(indent + indent_step, if_else(s));
      }
      print_spaces(indent);
      text("end;\n");
      return;
    case switch_:
      text("switch ");
      unparse_exp(indent, switch_var(s));
      text(" if \n");
      // Each list entry has two roles: constant is the expression printed after "case", and value
      // is the index of the matching body in the cases array.
      for (const case_constant *c = switch_constants(s); c; c = c->next) {
        print_spaces(indent + indent_step);
        text("case ");
        unparse_exp(indent, c->constant);
        text(" do \n");
        unparse_stmts(indent + case_indent, switch_cases(s)->cases[c->value]);
        print_spaces(indent + indent_step);
        text("end;\n");
      }
      if (switch_else(s)) {
        print_spaces(indent);
        text("else\n");
        unparse_stmts(indent + indent_step, switch_else(s));
      }
      print_spaces(indent);
      text("end;\n");
      return;
    case while_loop:
      text("while ");
      unparse_exp(indent, while_cond(s));
      text(" do\n");
      unparse_stmts(indent + indent_step, while_body(s));
      print_spaces(indent);
      text("end;\n");
      return;
    case for_loop:
      text("for ");
      unparse_exp(indent, for_counter(s));
      text(" = ");
      unparse_exp(indent, for_first(s));
      text("..");
      unparse_exp(indent, for_last(s));
      text(" do\n");
      unparse_stmts(indent + indent_step, for_body(s));
      print_spaces(indent);
      text("end;\n");
      return;
    case for_each:
      text("for each ");
      unparse_exp(indent, for_each_counter(s));
      text(" within ");
      unparse_exp(indent, for_each_array(s));
      text(" do\n");
      unparse_stmts(indent + indent_step, for_each_body(s));
      print_spaces(indent);
      text("end;\n");
      return;
    case read_stmt: return unparse_items("read ", nullptr, io_items(s));
    case readln_stmt: return unparse_items("readln", nullptr, io_items(s));
    case write_stmt: return unparse_items("write ", nullptr, io_items(s));
    case writeln_stmt: return unparse_items("writeln", nullptr, io_items(s));
    case fread_stmt: return unparse_items("fread ", file_number(s), file_items(s));
    case freadln_stmt: return unparse_items("freadln ", file_number(s), file_items(s));
    case fwrite_stmt: return unparse_items("fwrite ", file_number(s), file_items(s));
    case fwriteln_stmt: return unparse_items("fwriteln ", file_number(s), file_items(s));
    case fclose_stmt: return unparse_items("fclose ", file_number(s), nullptr);
    case procedure_stmt:
    case object_stmt:
    case picture_stmt:
    case anim_stmt:
    case shader_stmt:
      // Shaders attached to an object are printed before its name, each as a call with its
      // arguments in parentheses. Either of the two may be null and is then skipped.
      if (s->kind == object_stmt && call_data(s)) {
        for (const ast_node *shader : {call_data(s)->first_shader, call_data(s)->second_shader}) {
          if (!shader) continue;
          print_name(call_ref(shader));
          text("(");
          unparse_call_args(indent, call_args(shader), false);
          text(") ");
        }
      }
      return unparse_call_stmt(indent, s);
    default: CASE_NOT_HANDLED();
  }
}
}  // namespace

void print_spaces(int n) {
  // A count of zero or less prints nothing.
  for (int i = 0; i < n; i++) console_putc(' ');
}

void unparse_program(const ast_node *root) {
  // Expressions push callee scopes while they are printed, so the walk begins from a reset stack
  // and not from whatever an earlier phase left there.
  reset_scope_stack();
  unparse_decls(0, root_decls(root));
  // The other printing functions do not flush, so a caller that uses them directly has to do it
  // when the text must appear at once.
  console_flush();
}

void unparse_data_decl(int indent, const ast_node *decl) {
  // Tested before any output, so a skipped built-in leaves no stray indentation behind.
  if (is_builtin(decl)) return;
  const ast_node *name = data_ident(decl);
  // The name must have attributes with a form by now, since both are read below without a test.
  const decl_attributes *attrs = attrs_of(name);
  print_spaces(indent);
  if (attrs->reference) text("var ");
  if (attrs->constant) text("const ");
  if (attrs->static_) text("static ");
  unparse_type_name(attrs->form);
  text(" ");
  unparse_bounds(name, data_bounds(decl));
  if (data_init(decl)) {
    text(" = ");
    unparse_exp(indent, data_init(decl));
  }
  text(";\n");
}

void unparse_decls(int indent, const ast_node *list) {
  for (const ast_node *d = list; d; d = d->next) {
    if (d->kind == data_decl) {
      unparse_data_decl(indent, d);
    } else if (is_unit_decl(d->kind)) {
      // Built-in units are filtered here, while built-in data is filtered inside
      // unparse_data_decl, which can also be called on its own.
      if (!is_builtin(d)) unparse_unit(indent, d);
    } else {
      CASE_NOT_HANDLED();
    }
  }
}

void unparse_stmts(int indent, const ast_node *list) {
  for (const ast_node *s = list; s; s = s->next) unparse_stmt(indent, s);
}

// Tries the kinds in three stages: binary operators, then functions, then the switch for the rest.
// The two lookups give the text and also decide whether the stage applies. The tree for 1 + 2 * 3
// prints as (1 + (2 * 3)).
void unparse_exp(int indent, const ast_node *e) {
  // An absent optional expression prints nothing, so callers need no test of their own.
  if (!e) return;
  if (const char *op = binary_operator(e->kind)) {
    text("(");
    unparse_exp(indent, exp_left(e));
    text(op);
    unparse_exp(indent, exp_right(e));
    text(")");
    return;
  }
  if (const char *word = function_word(e->kind)) {
    text(word);
    text("(");
    // These two take a whole array, or a part of one, so the array identifier is printed in place
    // of operands.
    if (e->kind == min_fn || e->kind == max_fn) {
      const ast_node *array = bound_array(e);
      int dimensions = ident_attrs(array)->form->dimensions;
      // The dimensions not yet indexed are shown as empty brackets: with 3 dimensions and
      // ident_dims of 1, two pairs follow the index.
      unparse_identifier(array, dimensions - ident_dims(array));
    } else {
      const ast_node *operands[3] = {exp_arg1(e), exp_arg2(e), exp_arg3(e)};
      for (int i = 0; i < operand_count(e->kind); i++) {
        if (i > 0) text(",");
        unparse_exp(indent, operands[i]);
      }
    }
    text(")");
    return;
  }
  switch (e->kind) {
    case integer_negate:
    case scalar_negate:
    case complex_negate:
    case vector_negate:
      // No parentheses are needed around the operand: a binary operand brings its own, so negating
      // 1 + 2 gives -(1 + 2).
      text("-");
      unparse_exp(indent, exp_operand(e));
      return;
    // Conversions leave no trace in the text; only the value being converted is printed.
    case integer_to_scalar:
    case scalar_to_complex: unparse_exp(indent, exp_operand(e)); return;
    case complex_pair:
    case vector_triplet:
      text("<");
      // A triplet keeps its first two components where a pair keeps its real and imaginary parts,
      // so the same accessors serve both and only the third is special.
      unparse_exp(indent, pair_real(e));
      text(",");
      unparse_exp(indent, pair_imag(e));
      if (e->kind == vector_triplet) {
        text(",");
        unparse_exp(indent, triplet_z(e));
      }
      text(">");
      return;
    case function_stmt:
    case shader_stmt: {
      const decl_attributes *callee = attrs_of(call_ref(e));
      // The callee's scope is on the stack while its name and arguments are printed, and it must
      // be popped again before returning, or later identifiers would be handled with the wrong
      // scope on top.
      push_dynamic_scope(callee);
      print_name(call_ref(e));
      text("(");
      unparse_call_args(indent, call_args(e), false);
      text(")");
      pop_dynamic_scope();
      return;
    }
    case array_exp:
      text("[");
      for (const ast_node *element = array_exp_elements(e); element; element = element->next) {
        unparse_exp(indent, element);
        // Elements are separated by spaces, not commas, as in [1 2 3].
        if (element->next) text(" ");
      }
      text("]");
      return;
    case identifier: unparse_identifier(e, 0); return;
    case address_op:
      text("&");
      unparse_exp(indent, address_var(e));
      return;
    case deref_op:
      text("*");
      unparse_exp(indent, deref_param(e));
      return;
    case boolean_lit: text(lit_byte(e) ? "true" : "false"); return;
    case char_lit: console_printf("'%c'", char(lit_byte(e))); return;
    case integer_lit: console_printf("%ld", long(lit_integer(e))); return;
    // One decimal is printed, so 3.14159 shows as 3.1 and the text does not give back the exact
    // value. A whole scalar such as 2 shows as 2.0, which tells it apart from an integer literal.
    case scalar_lit: console_printf("%1.1f", double(lit_scalar(e))); return;
    case complex_lit: console_printf("<%1.1f,%1.1f>", lit_real(e), lit_imag(e)); return;
    case vector_lit:
      console_printf("<%1.1f,%1.1f,%1.1f>", double(lit_x(e)), double(lit_y(e)), double(lit_z(e)));
      return;
    case string_lit: unparse_string(e); return;
    default: CASE_NOT_HANDLED();
  }
}
