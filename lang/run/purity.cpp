#include "lang/run/purity.h"

#include "lang/core/data_types.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/shadow_black.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
using enum node_kind;

// What a unit's own text does: whether it has an effect of its own, and
// the units it calls by name.
struct unit_effects {
  bool effect = false;
  std::vector<const ast_node *> callees;
};

std::unordered_map<const ast_node *, unit_effects> effects_by_decl;

// The built-ins marked safe, by index.
bool thread_safe_prims[prim_index_count];

// The global offset of a built-in unit's name, or 0.
int builtin_offset(const ast_node *decl) {
  const ast_node *name = unit_ident(decl);
  if (!name || !ident_attrs(name) || !ident_attrs(name)->builtin) return 0;
  return ident_offset(name);
}

bool thread_safe_prim(int g) {
  int index = prim_index_of_offset(g);
  return index >= 0 && thread_safe_prims[index];
}

bool is_unit_decl(const ast_node *node) {
  return node->kind >= procedure_decl && node->kind <= anim_decl;
}

bool is_unit_type(const decl_attributes *attrs) {
  return attrs && attrs->form && attrs->form->kind >= type_kind::procedure &&
         attrs->form->kind <= type_kind::anim;
}

// Walks a unit's text. `frames` counts the frames pushed between the
// statement's own frame and the unit's: a store may reach those frames
// (by dynamic hops) and no other.
struct effect_walk {
  unit_effects &out;

  void list(const ast_node *stmts, int frames) {
    for (const ast_node *s = stmts; s; s = s->next) stmt(s, frames);
  }

  // A variable stored into: a plain or indexed local of a frame of the
  // run, never a built-in, a static, an external parameter or a unit.
  void target(const ast_node *var, int frames) {
    if (var->kind != identifier) {
      out.effect = true;  // through an external parameter
      return;
    }
    const decl_attributes *attrs = ident_attrs(var);
    if (!attrs || attrs->builtin || attrs->static_ || attrs->reference || is_unit_type(attrs) ||
        ident_static_hops(var) != 0 || ident_dynamic_hops(var) > frames)
      out.effect = true;
    indexes(var, frames);
  }

  void indexes(const ast_node *var, int frames) {
    if (var->kind != identifier || !ident_indexes(var)) return;
    for (const array_index_exp_node *i = ident_indexes(var)->first; i; i = i->next)
      exp(i->index_exp, frames);
  }

  void bounds(const bounds_exp *b, int frames) {
    if (!b) return;
    for (const array_bounds_exp_node *d = b->first; d; d = d->next) {
      exp(d->low_exp, frames);
      exp(d->high_exp, frames);
    }
  }

  // A call by name of a declared unit (one with a body, whose name holds
// it for good), or of a built-in: its arguments and "with"
  // statements run in the callee's new frame, its returns there too.
  void call(const ast_node *node, int frames) {
    const ast_node *callee = call_callee(node);
    const ast_node *ref = call_ref(node);
    const ast_node *name = callee ? unit_ident(callee) : nullptr;
    if (!name || !ref || ref->kind != identifier || ident_attrs(ref) != ident_attrs(name)) {
      out.effect = true;  // through a unit value
    } else if (int g = builtin_offset(callee)) {
      if (!thread_safe_prim(g)) out.effect = true;
    } else if (!ident_attrs(name)->constant) {
      out.effect = true;  // a unit variable: it runs what was stored in it
    } else {
      out.callees.push_back(callee);
    }
    indexes(ref, frames);
    list(call_args(node), frames + 1);
    list(call_returns(node), frames + 1);
  }

  void stmt(const ast_node *s, int frames) {
    switch (s->kind) {
      case data_decl:
        if (ident_attrs(data_ident(s))->static_) return;  // set once, at the run's start
        bounds(data_bounds(s), frames);
        exp(data_init(s), frames);
        return;
      case procedure_decl:
      case function_decl:
      case shader_decl:
      case object_decl:
      case picture_decl:
      case anim_decl: out.effect = true; return;  // the declaring frame is kept per unit
      case assignment:
        target(assign_target(s), frames);
        exp(assign_value(s), frames);
        return;
      case if_then_else:
        exp(if_cond(s), frames);
        list(if_then(s), frames);
        list(if_else(s), frames);
        return;
      case switch_:
        exp(switch_var(s), frames);
        for (ast_node *c : switch_cases(s)->cases) list(c, frames);
        list(switch_else(s), frames);
        return;
      case while_loop:
        exp(while_cond(s), frames);
        list(while_body(s), frames);
        return;
      case for_loop:
        target(for_counter(s), frames);
        exp(for_first(s), frames);
        exp(for_last(s), frames);
        list(for_body(s), frames);
        return;
      case for_each:
        // Each pass copies the counter back into its element: the walk
        // stores into the array as well.
        target(for_each_counter(s), frames);
        target(for_each_array(s), frames);
        list(for_each_body(s), frames);
        return;
      case procedure_stmt:
      case function_stmt:
      case shader_stmt: call(s, frames); return;
      default: out.effect = true; return;  // input, output, files, objects, pictures
    }
  }

  void exp(const ast_node *e, int frames) {
    if (!e) return;
    switch (e->kind) {
      case identifier: indexes(e, frames); return;
      case function_stmt:
      case shader_stmt: call(e, frames); return;
      case fopen_fn:
      case feof_fn: out.effect = true; return;
      case array_exp:
        for (const ast_node *x = array_exp_elements(e); x; x = x->next) exp(x, frames);
        return;
      case min_fn:
      case max_fn: exp(bound_array(e), frames); return;
      case address_op: exp(address_var(e), frames); return;
      case deref_op:
      case boolean_lit:
      case char_lit:
      case integer_lit:
      case scalar_lit:
      case complex_lit:
      case vector_lit:
      case string_lit: return;
      default:
        if (e->kind >= and_op && e->kind <= scalar_to_complex) {
          exp(e->op1.node, frames);
          if (e->kind <= vector_scalar_divide || e->kind == smaller_fn || e->kind == larger_fn ||
              e->kind == clamp_fn || e->kind == arctan_fn) {
            exp(e->op2.node, frames);
          }
          if (e->kind == clamp_fn) exp(e->op3.node, frames);
          return;
        }
        if (e->kind == complex_pair || e->kind == vector_triplet) {
          exp(e->op1.node, frames);
          exp(e->op2.node, frames);
          if (e->kind == vector_triplet) exp(e->op3.node, frames);
          return;
        }
        out.effect = true;  // a kind not known to be pure
        return;
    }
  }
};

const unit_effects &effects_of(const ast_node *decl) {
  auto found = effects_by_decl.find(decl);
  if (found != effects_by_decl.end()) return found->second;
  unit_effects effects;
  effect_walk walk{effects};
  walk.list(unit_params(decl), 0);
  walk.list(unit_with_stmts(decl), 0);
  walk.list(unit_decls(decl), 0);
  walk.list(unit_body(decl), 0);
  walk.list(unit_returns(decl), 0);
  return effects_by_decl.emplace(decl, std::move(effects)).first->second;
}

void keep_purity(const ast_node *decl, bool pure) {
  if (cunit *u = unit_of(decl)) u->purity = pure ? 1 : -1;
}

signed char kept_purity(const ast_node *decl) {
  const cunit *u = unit_of(decl);
  return u ? u->purity : 0;
}
}  // namespace

bool pure_unit(const ast_node *decl) {
  if (!decl || !is_unit_decl(decl)) return false;
  if (signed char kept = kept_purity(decl)) return kept > 0;
  // Every unit the declaration reaches through calls by name, each once:
  // pure when none has an effect of its own. Each unit reached then is
  // pure as well, since it reaches no more than these.
  std::unordered_set<const ast_node *> seen{decl};
  std::vector<const ast_node *> todo{decl};
  bool pure = true;
  while (!todo.empty() && pure) {
    const ast_node *d = todo.back();
    todo.pop_back();
    signed char kept = kept_purity(d);
    if (kept > 0) continue;
    const unit_effects &effects = effects_of(d);
    if (kept < 0 || effects.effect || !is_unit_decl(d)) {
      pure = false;
      break;
    }
    for (const ast_node *c : effects.callees)
      if (seen.insert(c).second) todo.push_back(c);
  }
  if (pure) {
    for (const ast_node *d : seen) keep_purity(d, true);
  } else {
    keep_purity(decl, false);
  }
  return pure;
}

bool pure_bound_call(const ast_node *call) {
  if (!call) return true;
  unit_effects effects;
  effect_walk walk{effects};
  // The call's arguments run in the shader's frame; nothing outside it
  // belongs to the run.
  walk.call(call, -1);
  if (effects.effect) return false;
  for (const ast_node *c : effects.callees)
    if (!pure_unit(c)) return false;
  return true;
}

void mark_prim_thread_safe(prim_index index) { thread_safe_prims[index] = true; }

void reset_purity() {
  effects_by_decl.clear();
  reset_shadow_black();
}
