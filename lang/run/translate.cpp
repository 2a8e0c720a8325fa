// Translation of statements and declarations: the syntax tree's
// statements made the records that the interpreter runs (interpreter.h),
// each with the closure chosen for its kind and its operands; and the
// whole program's translation.
#include "lang/run/translate.h"

#include "lang/core/data_types.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/compiled_records.h"
#include "lang/run/eval_exps.h"
#include "lang/run/interpreter.h"
#include "lang/run/operands.h"
#include "lang/run/prim_calls.h"

#include <unordered_map>
#include <vector>

namespace {
using enum node_kind;

// Relies on the order of type_kind: the unit kinds lie together from procedure to anim.
bool is_unit_kind(type_kind kind) {
  return kind >= type_kind::procedure && kind <= type_kind::anim;
}

cstmt *new_stmt(const ast_node *node, stmt_closure run) {
  cstmt *s = compiled_stmts.take();
  s->node = node;
  s->run = run;
  return s;
}

// A variable that is neither indexed nor an array nor a unit: an
// assignment stores into its slot.
bool is_simple_target(const ast_node *var) {
  // A deref_op target fails here as well, so a store through a reference parameter takes the
  // addressed path of assignment_stmt.
  if (var->kind != identifier || ident_indexes(var) || ident_dims(var) > 0) return false;
  const decl_attributes *attrs = ident_attrs(var);
  return !(attrs && attrs->form && is_unit_kind(attrs->form->kind));
}

// The store of a value into a simple target, the slot found first.
cstmt *simple_store(const ast_node *node, ast_node *target, const cexp *value) {
  const cref *t = translate_ref(target);
  // With no hops the slot lies in the current frame, and its offset alone finds it. Other targets,
  // built-in variables included, fall to store_variable below, which works from the translated
  // reference.
  if (t->static_hops == 0 && t->dynamic_hops == 0 && !t->builtin) {
    stmt_closure run = store_local_value;
    // The first match wins: where the value comes from (a constant, a local, a caller's slot) is
    // tested before its type, and store_local_value remains for a value of no listed type.
    if (value->constant) run = store_local_constant;
    else if (value->local) run = store_local_copy;
    else if (value->caller && !value->reader) run = store_caller_copy;
    else if (value->typed == integer_tag) run = store_local_integer;
    else if (value->typed == scalar_tag) run = store_local_scalar;
    else if (value->typed == boolean_tag) run = store_local_boolean;
    else if (value->typed == vector_tag) run = store_local_vector;
    else if (value->typed == complex_tag) run = store_local_complex_value;
    // Stays true for a caller copy and for the typed stores. local_store_target relies on this
    // flag to recognise the store, since operator_store may put a closure in run that it could not
    // compare by name.
    bool value_store = !value->constant && !value->local;
    if (stmt_closure op = value_store ? operator_store(value) : nullptr) run = op;
    cstmt *s = new_stmt(node, run);
    s->target = t;
    s->value = value;
    s->local = t->offset;
    s->at = local_bytes(t->offset);
    s->k = value->k;
    s->value_store = value_store;
    return s;
  }
  cstmt *s = new_stmt(node, store_variable);
  s->target = t;
  s->value = value;
  return s;
}

// The elements of an array expression, depth first.
void flatten_elements(ast_node *elements, std::vector<const cexp *> &out) {
  // Nested array expressions are opened in place, so a two by two array of 1, 2 and 3, 4 gives the
  // four items 1, 2, 3, 4. The row limits are not kept in out.
  for (ast_node *e = elements; e; e = e->next) {
    if (e->kind == array_exp) {
      flatten_elements(array_exp_elements(e), out);
    } else {
      out.push_back(translate_exp_node(e));
    }
  }
}

// An array reference as written: a reference parameter's array is
// addressed through the parameter's own slot.
ast_node *array_ref_node(ast_node *var) {
  return var->kind == deref_op ? deref_param(var) : var;
}

cstmt *whole_array_assignment(const ast_node *node, ast_node *target, ast_node *source) {
  cstmt *s = new_stmt(node, assign_whole_array);
  s->target = translate_ref(array_ref_node(target));
  // In this record node means the source's array expression, not the statement. It stays null when
  // the source is another array, whose reference is then the single entry of vars.
  s->node = nullptr;
  if (source->kind == array_exp) {
    s->node = source;
    flatten_elements(array_exp_elements(source), s->items);
  } else {
    s->vars.push_back(translate_ref(array_ref_node(source)));
  }
  return s;
}

cstmt *assignment_stmt(const ast_node *node, ast_node *target, ast_node *value_node,
                       const cexp *value) {
  // A value already translated by the caller is used as it is; null means that value_node is
  // translated here. The whole array case below works from value_node alone and ignores value.
  if (is_simple_target(target)) return simple_store(node, target, value ? value : translate_exp_node(value_node));
  const decl_attributes *attrs =
      target->kind == deref_op ? ident_attrs(deref_param(target)) : ident_attrs(target);
  bool unit_target = attrs && attrs->form && is_unit_kind(attrs->form->kind);
  ast_node *a = array_ref_node(target);
  // Has to come before the element stores: an array named without an index has no single slot or
  // element to address.
  if (a->kind == identifier && ident_dims(a) > 0) return whole_array_assignment(node, target, value_node);
  cstmt *s = new_stmt(node, unit_target ? assign_unit : assign_addressed);
  s->target = translate_ref(target);
  s->value = value ? value : translate_exp_node(value_node);
  // A negative shape keeps the general closure chosen above; a unit target is forced to it, so
  // that assign_unit is never replaced by an element store.
  int shape = unit_target ? -1 : direct_element_shape(s->target);
  if (shape >= 0) {
    const cref *t = s->target;
    s->a = t->indexes[0];
    s->b = t->indexes.size() > 1 ? t->indexes[1] : nullptr;
    // Zero means no second index, so the shapes of a second index are moved up by one: shape 0 is
    // passed as 1, shape 2 as 3.
    int j = s->b ? operand_shape(s->b, integer_tag) + 1 : 0;
    // A plain variable's value has the elements' type (a conversion
    // would have been a node of its own): stored as that type.
    int typed = s->value->typed;
    if (typed < 0 && (s->value->local || s->value->caller)) typed = element_value_tag(t);
    s->run = element_store(shape, operand_shape(s->a, integer_tag), j, typed);
  }
  return s;
}

cstmt *data_decl_stmt(ast_node *decl, bool as_static) {
  ast_node *name = data_ident(decl);
  const decl_attributes *attrs = ident_attrs(name);
  // In an ordinary statement list a static declaration gives null and so vanishes from the list.
  // add_static_vars asks again with as_static set and puts the result under an init_static record.
  if (attrs->static_ && !as_static) return nullptr;
  if (data_bounds(decl)) {
    cstmt *s = new_stmt(decl, declare_array);
    s->target = translate_ref(name);
    const bounds_exp *bounds = data_bounds(decl);
    for (const array_bounds_exp_node *b = bounds->first; b; b = b->next) {
      // items and values run in step, two entries for each dimension: the second dimension has its
      // low bound at index 2 and its high bound at 3. An item is null where the bound has no
      // expression, and values holds the node's own number at the same index.
      s->items.push_back(b->low_exp ? translate_exp_node(b->low_exp) : nullptr);
      s->items.push_back(b->high_exp ? translate_exp_node(b->high_exp) : nullptr);
      s->values.push_back(b->low);
      s->values.push_back(b->high);
    }
    // For an array declaration local is no slot but a flag: 1 when the bounds are open. The tag is
    // then -1, as no element is given a zero value here.
    s->local = bounds->open ? 1 : 0;
    s->tag = bounds->open ? -1 : zero_value_tag(attrs->form->base_element);
    if (data_init(decl)) s->body = whole_array_assignment(decl, name, data_init(decl));
    return s;
  }
  // No record is made for a plain variable without an initial value; translate_cleared_slots makes
  // the zeroing stores for such declarations.
  if (!data_init(decl)) return nullptr;
  // The slot is found first: evaluation leaves the current frame as it was.
  return simple_store(decl, name, translate_exp_node(data_init(decl)));
}

cstmt *io_stmt(ast_node *node, stmt_closure run, ast_node *items, bool reading) {
  cstmt *s = new_stmt(node, run);
  // A read fills only vars. A write fills items and strings in step, with exactly one of the two
  // non-null at each index, so the order of mixed texts and values is kept.
  for (ast_node *item = items; item; item = item->next) {
    if (reading) {
      s->vars.push_back(translate_ref(item));
    } else if (item->kind == string_lit) {
      s->items.push_back(nullptr);
      s->strings.push_back(item);
    } else {
      s->items.push_back(translate_exp_node(item));
      s->strings.push_back(nullptr);
    }
  }
  return s;
}

cstmt *call_stmt(ast_node *node, stmt_closure run) {
  cstmt *s = new_stmt(node, run);
  s->call = translate_call_node(node);
  return s;
}

// A list that exists but translates to nothing still runs (as nothing).
const cstmt *present_list(ast_node *list) {
  // Null is kept for "no list". A list holding only static declarations translates to null too,
  // and without the run_nothing record a switch could not tell that case from a value that has no
  // case.
  if (!list) return nullptr;
  const cstmt *s = translate_stmts(list);
  return s ? s : new_stmt(list, run_nothing);
}

cstmt *translate_one(ast_node *node) {
  switch (node->kind) {
    case root: {
      global_frame_size = root_frame_size(node);
      cstmt *s = new_stmt(node, run_root);
      s->body = translate_stmts(root_decls(node));
      s->else_body = translate_stmts(root_calls(node));
      return s;
    }
    case data_decl: return data_decl_stmt(node, false);
    case procedure_decl:
    case function_decl:
    case shader_decl:
    case object_decl:
    case picture_decl:
    case anim_decl: {
      cstmt *s = new_stmt(node, declare_unit);
      s->target = translate_ref(unit_ident(node));
      s->unit = translate_unit(node);
      return s;
    }
    case assignment:
      return assignment_stmt(node, assign_target(node), assign_value(node), nullptr);
    case if_then_else: {
      cstmt *s = new_stmt(node, run_if);
      s->value = translate_exp_node(if_cond(node));
      // Replaces the closure given to new_stmt by one chosen for the condition, so the condition
      // must be translated first. The flag is false for an if and true for a while loop.
      s->run = conditional_closure(s->value, false);
      s->body = translate_stmts(if_then(node));
      s->else_body = translate_stmts(if_else(node));
      return s;
    }
    case switch_: {
      cstmt *s = new_stmt(node, run_switch);
      s->value = translate_exp_node(switch_var(node));
      s->cases.assign(switch_array_size, nullptr);
      // Several values may share one list. It is translated at its first value and found here for
      // the others: a list under three values gives one record chain and three equal pointers in
      // cases.
      std::unordered_map<ast_node *, const cstmt *> lists;
      for (int i = 0; i < switch_array_size; i++) {
        ast_node *list = switch_cases(node)->cases[i];
        if (!list) continue;
        auto found = lists.find(list);
        if (found == lists.end()) found = lists.emplace(list, present_list(list)).first;
        s->cases[size_t(i)] = found->second;
      }
      s->else_body = translate_stmts(switch_else(node));
      return s;
    }
    case while_loop: {
      cstmt *s = new_stmt(node, run_while);
      s->value = translate_exp_node(while_cond(node));
      s->run = conditional_closure(s->value, true);
      s->body = translate_stmts(while_body(node));
      return s;
    }
    case for_loop: {
      cstmt *s = new_stmt(node, run_for);
      s->target = translate_ref(for_counter(node));
      s->a = translate_exp_node(for_first(node));
      s->b = translate_exp_node(for_last(node));
      s->body = translate_stmts(for_body(node));
      const cref *c = s->target;
      // A plain counter can be stepped in its slot directly. The closure is picked from the
      // translated body and the shapes of both bounds, so these come first. The template argument
      // is 0 for a counter in the current frame and 1 for one declared at level 1; a counter in
      // neither place keeps run_for.
      if (!c->is_array && !c->deref && !c->builtin) {
        int first = operand_shape(s->a, integer_tag), last = operand_shape(s->b, integer_tag);
        s->local = c->offset;
        s->at = local_bytes(c->offset);
        if (c->static_hops == 0 && c->dynamic_hops == 0)
          s->run = for_counter_closure<0>(s->body, first, last);
        else if (c->attrs && c->attrs->level == 1)
          s->run = for_counter_closure<1>(s->body, first, last);
      }
      return s;
    }
    case for_each: {
      cstmt *s = new_stmt(node, run_for_each);
      s->target = translate_ref(for_each_counter(node));
      s->vars.push_back(translate_ref(array_ref_node(for_each_array(node))));
      s->body = translate_stmts(for_each_body(node));
      return s;
    }
    case read_stmt:
    case readln_stmt: return io_stmt(node, run_read, io_items(node), true);
    case write_stmt:
    case writeln_stmt: return io_stmt(node, run_write, io_items(node), false);
    case fread_stmt:
    case freadln_stmt: {
      cstmt *s = io_stmt(node, run_fread, file_items(node), true);
      s->a = translate_exp_node(file_number(node));
      return s;
    }
    case fwrite_stmt:
    case fwriteln_stmt: {
      cstmt *s = io_stmt(node, run_fwrite, file_items(node), false);
      s->a = translate_exp_node(file_number(node));
      return s;
    }
    case fclose_stmt: {
      cstmt *s = new_stmt(node, run_fclose);
      s->a = translate_exp_node(file_number(node));
      return s;
    }
    case procedure_stmt: return call_stmt(node, run_procedure_call);
    case object_stmt: return call_stmt(node, run_object_call);
    case picture_stmt: return call_stmt(node, run_picture_call);
    case anim_stmt: return call_stmt(node, run_anim_call);
    // An unexpected node still gives a record, so translation goes on and not_a_statement is met
    // only if the program reaches it.
    default: return new_stmt(node, not_a_statement);
  }
}

// Appends s (when not null) to the list.
void link_stmt(cstmt **first, cstmt **last, cstmt *s) {
  // A declaration that needs no record arrives as null and leaves both ends of the list as they
  // were.
  if (!s) return;
  if (*last)
    (*last)->next = s;
  else
    *first = s;
  *last = s;
}

void add_static_vars(ast_node *list, cstmt **first, cstmt **last) {
  // Walks declarations, not statement bodies. Units declared inside a unit are reached through the
  // recursion on its declarations, so their static variables join the same list, in the order of
  // the text.
  for (ast_node *node = list; node; node = node->next) {
    switch (node->kind) {
      case root: add_static_vars(root_decls(node), first, last); break;
      case procedure_decl:
      case function_decl:
      case shader_decl:
      case object_decl:
      case picture_decl:
      case anim_decl:
        add_static_vars(unit_params(node), first, last);
        add_static_vars(unit_decls(node), first, last);
        add_static_vars(unit_returns(node), first, last);
        break;
      case data_decl:
        if (ident_attrs(data_ident(node))->static_) {
          // The tag is the zero value of the variable's type and body is its declaration
          // translated as a static one; body is null for a plain variable without an initial
          // value.
          cstmt *s = new_stmt(node, init_static);
          s->target = translate_ref(data_ident(node));
          s->tag = zero_value_tag(ident_attrs(data_ident(node))->form);
          s->body = data_decl_stmt(node, true);
          link_stmt(first, last, s);
        }
        break;
      default: break;
    }
  }
}
}  // namespace

cstmt *translate_stmt(ast_node *node) { return translate_one(node); }

namespace {
// Whether evaluating the expression may read a slot of the current frame.
bool reads_current_frame(const cexp *e) {
  if (!e) return false;
  // A reference or a call counts as a read without asking where it leads. Reads of a caller's slot
  // are not counted by themselves, as they concern another frame.
  if (e->local || e->ref || e->call) return true;
  return reads_current_frame(e->a) || reads_current_frame(e->b) || reads_current_frame(e->c);
}
}  // namespace

namespace {
bool is_value_store(const cstmt *s) { return s->value_store; }
}  // namespace

namespace {
// A call of a built-in function with no arguments: its binding and its
// handler read nothing of the caller's frame.
bool frameless_prim_call(const ccall *call) {
  const cunit *u = call->callee_unit;
  return !call->args && u && u->builtin_offset && prim_function_at(u->builtin_offset);
}

// Whether evaluating the expression may read a slot of the current frame
// not marked in stored.
bool reads_unstored(const cexp *e, const std::vector<bool> &stored) {
  if (!e) return false;
  // Slot 0 and slots past the end count as unstored: with stored of size 4, only slots 1 to 3 can
  // be marked, and a read of slot 5 gives true.
  if (e->local) return e->offset < 1 || size_t(e->offset) >= stored.size() || !stored[size_t(e->offset)];
  if (e->ref) return true;
  if (e->call && !frameless_prim_call(e->call)) return true;
  return reads_unstored(e->a, stored) || reads_unstored(e->b, stored) ||
         reads_unstored(e->c, stored);
}
}  // namespace

bool marks_stored_locals(const cstmt *s, std::vector<bool> &stored, int *unstored) {
  // The calls must follow the order in which the statements run, since each relies on the marks of
  // those before. With slots 1 and 2 unstored, a constant into 1 and then a copy of 1 into 2 bring
  // *unstored from 2 to 0; in the reverse order the copy is refused.
  auto in_frame = [&](int local) { return local >= 1 && size_t(local) < stored.size(); };
  auto mark = [&](int local) {
    // A second store into a slot must not count again, or *unstored would reach zero with slots
    // still unstored.
    if (stored[size_t(local)]) return;
    stored[size_t(local)] = true;
    --*unstored;
  };
  // Fused records are handled before local_store_target, which gives -1 for them.
  if (s->run == store_local_constants || s->run == store_local_constant_run) {
    // Every slot is checked before the first is marked, so a refused statement leaves stored and
    // *unstored unchanged.
    for (const auto &[local, value] : s->constants)
      if (!in_frame(local)) return false;
    for (const auto &[local, value] : s->constants) mark(local);
    return true;
  }
  local_store_kind kind;
  int local = local_store_target(s, &kind);
  // A result of -1 also stops here, before kind is read, which local_store_target leaves unset in
  // that case.
  if (!in_frame(local)) return false;
  // The value is checked before its own target is marked: a first store that adds 1 to its own
  // slot reads that slot unstored and is refused.
  if (kind != local_store_kind::constant && reads_unstored(s->value, stored)) return false;
  mark(local);
  return true;
}

int local_store_target(const cstmt *s, local_store_kind *kind) {
  stmt_closure run = s->run;
  if (run == store_local_constant) {
    *kind = local_store_kind::constant;
    return s->local;
  }
  // A store is plain when its value can be computed without the current frame. A local copy reads
  // that frame by nature and is always other.
  if (run == store_local_copy || is_value_store(s)) {
    *kind = run != store_local_copy && !reads_current_frame(s->value) ? local_store_kind::plain
                                                                       : local_store_kind::other;
    return s->local;
  }
  return -1;
}

bool copies_in_place(const cstmt *s, int *caller_offset) {
  if (s->run == store_local_constant) {
    *caller_offset = -1;
    return true;
  }
  const cexp *v = s->value;
  bool whole = s->run == store_local_integer || s->run == store_local_vector ||
               s->run == store_local_value || s->run == store_caller_copy;
  // Only an unchanged copy of a caller's slot qualifies; a value with a reader is refused. On
  // false, *caller_offset is left unset.
  if (!whole || !v || !v->caller || v->reader) return false;
  *caller_offset = v->offset;
  return true;
}

void fuse_constant_stores(cstmt *list) {
  for (cstmt *s = list; s; s = const_cast<cstmt *>(s->next)) {
    // A store with no constant store right after it keeps its own record, as there is nothing to
    // join.
    if (s->run != store_local_constant || !s->next || s->next->run != store_local_constant)
      continue;
    s->constants.clear();
    s->constants.emplace_back(s->local, s->k);
    // Gathers the whole run in list order, so of two stores into one slot the later still wins.
    // The first record then stands for all of them and links past the rest: constants into slots
    // 3, 4 and 5 followed by a call become one record whose next is the call.
    const cstmt *t = s->next;
    for (; t && t->run == store_local_constant; t = t->next)
      s->constants.emplace_back(t->local, t->k);
    s->run = store_local_constants;
    s->next = t;
    bool consecutive = true;
    // The slots must rise by exactly one: 3, 4, 5 qualifies, while 3, 5 or 4, 3 keeps the closure
    // that works from pairs.
    for (size_t i = 1; i < s->constants.size(); i++)
      consecutive = consecutive && s->constants[i].first == s->constants[i - 1].first + 1;
    if (consecutive) {
      s->run = store_local_constant_run;
      // Values alone are enough here, since the slot of each is the first slot plus its index. The
      // pairs in constants are kept, as marks_stored_locals still reads them for both fused forms.
      s->run_values.clear();
      for (const auto &[local, value] : s->constants) s->run_values.push_back(value);
    }
  }
}

cstmt *translate_stmt_list(ast_node *list) {
  cstmt *first = nullptr, *last = nullptr;
  // The result may be null for a list that is not empty, when none of its nodes needs a record.
  for (ast_node *node = list; node; node = node->next) link_stmt(&first, &last, translate_one(node));
  return first;
}

cstmt *translate_assignment(ast_node *stmt, const cexp *value) {
  return assignment_stmt(stmt, assign_target(stmt), assign_value(stmt), value);
}

cstmt *translate_cleared_slots(ast_node *decls) {
  cstmt *first = nullptr, *last = nullptr;
  for (ast_node *d = decls; d; d = d->next) {
    // Skips what gets its value elsewhere: a declaration with an initial value has its own store,
    // and a static variable is set through translate_static_vars.
    if (d->kind != data_decl || data_init(d)) continue;
    ast_node *name = data_ident(d);
    const decl_attributes *attrs = ident_attrs(name);
    if (attrs->static_) continue;
    int tag = zero_value_tag(attrs->form);
    // A type without a zero tag gets no store here.
    if (tag < 0) continue;
    const cref *t = translate_ref(name);
    cstmt *s;
    // A slot of the current frame is cleared by an ordinary constant store, which
    // fuse_constant_stores can join with its neighbours. A slot reached by hops needs
    // store_tagged, which goes through the target.
    if (t->static_hops == 0 && t->dynamic_hops == 0) {
      s = new_stmt(d, store_local_constant);
      s->local = t->offset;
      s->k = tagged_value(tag);
    } else {
      s = new_stmt(d, store_tagged);
      s->tag = tag;
    }
    s->target = t;
    link_stmt(&first, &last, s);
  }
  return first;
}

cstmt *translate_static_vars(ast_node *list) {
  cstmt *first = nullptr, *last = nullptr;
  add_static_vars(list, &first, &last);
  return first;
}

const cstmt *translate_stmts(ast_node *list) { return translate_stmt_list(list); }
const cstmt *translate_program(ast_node *root) {
  const cstmt *program = translate_stmt_list(root);
  // Comes last, once the walk has translated the declarations and the calls; a call may name a
  // unit whose own translation was not yet complete when the call was met.
  finish_calls();
  return program;
}

void reset_compiled_form() {
  // Clears what a translation leaves behind, the records, the compiled units and the frozen state,
  // so that the next one does not pick up entries made for an earlier tree.
  reset_compiled_records();
  forget_compiled_units();
  translating_frozen = nullptr;
}
