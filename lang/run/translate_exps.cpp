// Translation of expressions: the syntax tree's expressions made the
// records that expression evaluation (eval_exps.h) runs, each given the
// closures chosen for its kind and its operands' shapes; and variable
// references.
#include "base/error_stops.h"
#include "lang/core/data_types.h"
#include "lang/core/syntax_tree.h"
#include "lang/core/var_refs.h"
#include "lang/run/compiled_records.h"
#include "lang/run/eval_exps.h"
#include "lang/run/operands.h"
#include "lang/run/params.h"
#include "lang/run/prim_calls.h"
#include "lang/run/translate.h"

// While this is non-null, translate_exp_node turns each identifier, min, max and dereference node
// it meets into a frozen leaf recorded in this state. It is set to null while a leaf itself or an
// unfrozen part is translated, and the saved pointer is then put back.
freeze_state *translating_frozen = nullptr;

namespace {
using enum node_kind;

// Starts typed at -1, meaning that no typed closure is known to give the value whole; a translator
// that can promise a tag overwrites it.
cexp *new_exp(const ast_node *node) {
  cexp *e = compiled_exps.take();
  e->node = node;
  e->typed = -1;
  return e;
}

// Every reading of a function call computed by the call itself.
template <value_closure value, integer_closure integer, scalar_closure scalar,
          boolean_closure boolean, vector_closure vector>
void set_call_closures(cexp *e) {
  // Comes first, so that the four typed assignments after it have the last word.
  set_value_closure(e, value);
  e->integer = integer;
  e->scalar = scalar;
  e->boolean = boolean;
  e->vector = vector;
}

// The tag of a function call's value when a typed closure gives it in
// full (the callee's returned variable is a boolean, an integer or an
// enum, a scalar or a vector), else -1.
int32_t call_result_tag(const cunit *callee) {
  const ast_node *returned = callee ? unit_returns(callee->node) : nullptr;
  // A null callee, or a unit that returns no data declaration, leaves nothing to take a tag from.
  if (!returned || returned->kind != data_decl) return -1;
  const decl_attributes *attrs = ident_attrs(data_ident(returned));
  int tag = attrs ? zero_value_tag(attrs->form) : -1;
  // Only the four tags for which set_call_closures installs a typed closure qualify; a char or
  // complex result gives -1 and is read as a general value.
  bool typed = tag == boolean_tag || tag == integer_tag || tag == scalar_tag || tag == vector_tag;
  return typed ? tag : -1;
}

// Keeps the value in the record itself. The constant flag lets a parent fold it, as unary_exp does
// for integer_to_scalar.
cexp *constant_exp(const ast_node *node, stack_value k) {
  cexp *e = new_exp(node);
  e->k = k;
  set_constant_reads(e);
  e->constant = true;
  return e;
}

// Chooses the reads by where the variable lives. An indexed one goes through a reference; the
// others are tried as local, global, the caller's, and last by their full address. The order
// matters: a level 1 variable without hops is read as a local, and one reached over hops as a
// global.
cexp *variable_exp(ast_node *node) {
  cexp *e = new_exp(node);
  e->offset = ident_offset(node);
  e->static_hops = ident_static_hops(node);
  e->dynamic_hops = ident_dynamic_hops(node);
  const decl_attributes *attrs = ident_attrs(node);
  if (ident_indexes(node)) {
    e->ref = translate_ref(node);
    // The general element reading is set first and stays in force when the shape below is -1.
    set_value_closure(e, element_value);
    int shape = direct_element_shape(e->ref);
    if (shape >= 0) {
      const cref *r = e->ref;
      e->a = r->indexes[0];
      e->b = r->indexes.size() > 1 ? r->indexes[1] : nullptr;
      // j is 0 without a second index and the second operand's shape plus 1 with one, so that even
      // a shape of 0 differs from no index at all.
      int j = e->b ? operand_shape(e->b, integer_tag) + 1 : 0;
      set_direct_element_reads(e, shape, operand_shape(e->a, integer_tag), j);
      // An element of an integer (or enum) or scalar array holds a value
      // of that tag: its reading of that type gives it whole.
      int tag = element_value_tag(r);
      if (tag == integer_tag || tag == scalar_tag) e->typed = tag;
    }
    return e;
  }
  if (e->static_hops == 0 && e->dynamic_hops == 0) {
    e->local = true;
    e->at = local_bytes(e->offset);
    set_local_reads(e);
  } else if (attrs && attrs->level == 1) {
    set_global_reads(e);
    // Comes after set_global_reads, so that a built-in with a reader takes its value through the
    // reader and not as a plain global.
    if (attrs->builtin && prim_variable_reader_at(e->offset)) {
      e->reader = prim_variable_reader_at(e->offset);
      set_value_closure(e, read_by_reader);
    }
  } else if (e->static_hops == 0 && e->dynamic_hops == 1) {
    // One dynamic link from the current frame leads to the caller's frame.
    e->caller = true;
    set_caller_reads(e);
  } else {
    set_var_reads(e);
  }
  return e;
}

// A leaf that binding freezes: its value is taken once, in the frame of
// the call's arguments, and read from the bound shader afterwards.
cexp *frozen_leaf(ast_node *node) {
  // The node is translated with freezing off, since translate_exp_node would otherwise send it
  // straight back here without end. The step keeps that translation for binding to run, while the
  // parent expression gets a second record that reads the frozen value.
  freeze_state *state = translating_frozen;
  translating_frozen = nullptr;
  const cexp *leaf = translate_exp_node(node);
  translating_frozen = state;
  state->steps.push_back(freeze_step{freeze_op::leaf, 0, 0, 0, leaf});
  cexp *e = new_exp(node);
  // Numbers follow the order of translation: with count at 2 this leaf becomes number 2 and count
  // goes to 3. Changing the order in which operands are translated therefore renumbers the leaves.
  e->which = state->count++;
  set_frozen_reads(e);
  return e;
}

// The operands of a two-operand node, translated left first (the order
// in which binding freezes their leaves).
void two_operands(cexp *e, ast_node *node) {
  e->a = translate_exp_node(exp_left(node));
  e->b = translate_exp_node(exp_right(node));
}

cexp *binary_exp(ast_node *node) {
  cexp *e = new_exp(node);
  two_operands(e, node);
  // Must follow the operands, because the closures are chosen by their shapes.
  set_binary_closures(e);
  return e;
}

// An integer constant made a scalar is a scalar constant.
cexp *unary_exp(ast_node *node) {
  cexp *e = new_exp(node);
  e->a = translate_exp_node(exp_operand(node));
  // The step through double is exact for a 32-bit integer, so rounding happens once, in the float:
  // 3 becomes 3.0, and 16777217 becomes 16777216.
  if (node->kind == integer_to_scalar && e->a->constant && e->a->k.value_tag == integer_tag)
    return constant_exp(node, make_scalar_value(float(double(e->a->k.integer))));
  set_unary_closures(e);
  return e;
}

// smaller, larger, arctan and clamp: the arguments from left to right.
cexp *scalar_function_exp(ast_node *node) {
  cexp *e = new_exp(node);
  e->a = translate_exp_node(exp_arg1(node));
  e->b = translate_exp_node(exp_arg2(node));
  if (node->kind == clamp_fn) e->c = translate_exp_node(exp_arg3(node));
  set_scalar_function_closures(e);
  return e;
}

// A translation that freezes nothing below it (literals, files,
// addresses and array values stay as they are in a bound shader).
cexp *unfrozen(ast_node *node, cexp *(*translate)(ast_node *)) {
  // With the pointer null, identifiers below get their ordinary reads. Restoring it lets a sibling
  // translated next still be frozen.
  freeze_state *state = translating_frozen;
  translating_frozen = nullptr;
  cexp *e = translate(node);
  translating_frozen = state;
  return e;
}

// Reached only through unfrozen, so the operands translated here do not become frozen leaves.
cexp *other_exp(ast_node *node) {
  cexp *e = new_exp(node);
  switch (node->kind) {
    case address_op:
      e->ref = translate_ref(address_var(node));
      set_value_closure(e, address_value);
      return e;
    case fopen_fn:
      e->a = translate_exp_node(fopen_mode(node));
      e->b = translate_exp_node(fopen_kind(node));
      set_value_closure(e, fopen_value);
      return e;
    case feof_fn:
      e->a = translate_exp_node(file_number(node));
      set_value_closure(e, feof_value);
      return e;
    default: CASE_NOT_HANDLED();
  }
}

}  // namespace

// Looks through an array form to its base element, so an array of integers gives integer_tag; a
// form that is not an array is taken as it stands.
int element_value_tag(const cref *r) {
  const data_form *element = r->attrs ? r->attrs->form : nullptr;
  if (element && element->kind == type_kind::array) element = element->base_element;
  return zero_value_tag(element);
}

// Gives the way to reach an element directly, or -1 when the general reading must do it: through a
// dereference, for a built-in, with dimensions left over, or without a known form.
int direct_element_shape(const cref *r) {
  if (r->deref || r->builtin || r->dims != 0 || !r->attrs || !r->attrs->form) return -1;
  size_t n = r->indexes.size();
  // translate_ref makes declared_dims the index count plus dims, so two indexes with dims 0 give 2
  // and qualify, while three indexes give -1.
  if ((n != 1 && n != 2) || r->declared_dims != int(n)) return -1;
  // Tested in the same order as in variable_exp: without hops the array is local even at level 1.
  if (r->static_hops == 0 && r->dynamic_hops == 0) return local_array;
  if (r->attrs->level == 1) return global_array;
  return r->static_hops == 1 && r->dynamic_hops == 0 ? enclosing_array : hops_array;
}

cexp *translate_exp_node(ast_node *node) {
  node_kind k = node->kind;
  // Tested before the switch, so these four kinds are caught at every depth that is reached with
  // freezing on.
  if (translating_frozen && (k == identifier || k == min_fn || k == max_fn || k == deref_op))
    return frozen_leaf(node);
  switch (k) {
    case identifier: return variable_exp(node);
    case integer_lit: return constant_exp(node, make_integer_value(lit_integer(node)));
    case scalar_lit: return constant_exp(node, make_scalar_value(lit_scalar(node)));
    case boolean_lit: return constant_exp(node, make_boolean_value(lit_byte(node) != 0));
    case char_lit: return constant_exp(node, make_char_value(char(lit_byte(node))));
    case complex_lit: return constant_exp(node, make_complex_value(lit_real(node), lit_imag(node)));
    case vector_lit:
      return constant_exp(node, make_vector_value(vec3{lit_x(node), lit_y(node), lit_z(node)}));
    case function_stmt:
    case shader_stmt: {
      cexp *e = new_exp(node);
      ccall *call = translate_call_node(node);
      e->call = call;
      if (k == shader_stmt) {
        // Returns before typed is set, so a shader call keeps -1.
        set_value_closure(e, shader_call_value);
        return e;
      }
      const cunit *callee = e->call->callee_unit;
      // A zero builtin_offset, or one with no primitive function at it, means the call runs as an
      // ordinary function.
      if (callee && callee->builtin_offset && prim_function_at(callee->builtin_offset)) {
        set_call_closures<prim_call_value, prim_call_integer, prim_call_scalar,
                          prim_call_boolean, prim_call_vector>(e);
        // The call and its expression point at each other; a primitive's call keeps the link in
        // prim_exp, any other function's in exp.
        call->prim_exp = e;
      } else {
        set_call_closures<function_call_value, function_call_integer, function_call_scalar,
                          function_call_boolean, function_call_vector>(e);
        call->exp = e;
      }
      // Holds for both branches, since each installed the typed closures that this tag promises.
      e->typed = call_result_tag(callee);
      return e;
    }
    case address_op:
    case fopen_fn:
    case feof_fn: return unfrozen(node, other_exp);
    case deref_op: {
      cexp *e = new_exp(node);
      e->ref = translate_ref(deref_param(node));
      set_value_closure(e, deref_value);
      return e;
    }
    case complex_pair: {
      cexp *e = new_exp(node);
      e->a = translate_exp_node(pair_real(node));
      e->b = translate_exp_node(pair_imag(node));
      set_complex_closure(e, complex_pair_of);
      return e;
    }
    case vector_triplet: {
      cexp *e = new_exp(node);
      e->a = translate_exp_node(triplet_x(node));
      e->b = translate_exp_node(triplet_y(node));
      e->c = translate_exp_node(triplet_z(node));
      set_vector_closure(e, triplet_vector);
      return e;
    }
    case min_fn:
    case max_fn: {
      cexp *e = new_exp(node);
      e->ref = translate_ref(bound_array(node));
      set_value_closure(e, k == min_fn ? array_bound_value<true> : array_bound_value<false>);
      return e;
    }
    case smaller_fn:
    case larger_fn:
    case clamp_fn:
    case arctan_fn: return scalar_function_exp(node);
    default: break;
  }
  // Both ranges rest on the order of the node_kind enumerators: a kind added between and_op and
  // vector_scalar_divide is translated as a two-operand node unless the switch names it first.
  if (k >= and_op && k <= vector_scalar_divide) return binary_exp(node);
  if (k >= sin_fn && k <= scalar_to_complex) return unary_exp(node);
  cexp *e = new_exp(node);
  // An unknown kind does not stop translation; it gets a closure of its own instead.
  set_value_closure(e, not_an_expression);
  return e;
}

// Operands recurse through translate_exp_node, so finish_calls runs after the whole tree and not
// after each operand.
const cexp *translate_exp(ast_node *node) {
  const cexp *e = translate_exp_node(node);
  finish_calls();
  return e;
}

const cref *translate_ref(ast_node *var) {
  cref *r = compiled_refs.take();
  const ast_node *ident = var;
  // A dereference is described by its parameter's address, with deref set to tell the two apart.
  if (var->kind == node_kind::deref_op) {
    ident = deref_param(var);
    r->deref = true;
  }
  r->attrs = ident_attrs(ident);
  r->offset = ident_offset(ident);
  r->static_hops = ident_static_hops(ident);
  r->dynamic_hops = ident_dynamic_hops(ident);
  r->builtin = r->attrs && r->attrs->builtin;
  r->dims = ident_dims(ident);
  const array_index_exp *indexes = ident_indexes(ident);
  r->is_array = ident->kind == node_kind::identifier && (indexes || r->dims > 0);
  if (indexes) {
    // Indexes are translated with freezing off and in list order, so indexes[0] is the first
    // subscript, which variable_exp puts in a.
    for (const array_index_exp_node *x = indexes->first; x; x = x->next)
      r->indexes.push_back(unfrozen(x->index_exp, translate_exp_node));
    // Two indexes with dims 1 give 3. Without indexes the count comes from the declared form.
    r->declared_dims = indexes->count + r->dims;
  } else if (r->attrs && r->attrs->form) {
    r->declared_dims = r->attrs->form->dimensions;
  }
  return r;
}
