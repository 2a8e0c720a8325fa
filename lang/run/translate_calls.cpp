// Translation of calls and units: each call's record with its
// arguments and returns, each unit declaration's sections and run list,
// and, once the callees are translated, the calls' binding lists, frame
// images and direct calls of built-ins (params.h runs them).
#include "lang/core/data_types.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/compiled_records.h"
#include "lang/run/params.h"
#include "lang/run/prim_calls.h"
#include "lang/run/purity.h"
#include "lang/run/translate.h"

#include <unordered_map>
#include <vector>

namespace {
bool is_unit_decl(const ast_node *node) {
  return node->kind >= node_kind::procedure_decl && node->kind <= node_kind::anim_decl;
}

// The compiled units by declaration.
std::unordered_map<const ast_node *, cunit *> units_by_decl;

// Freezing adds a frame for a call's arguments around their leaves.
void add_freeze_frame(const ccall *call, freeze_op op) {
  translating_frozen->steps.push_back(
      freeze_step{op, call->offset, call->static_hops, call->dynamic_hops, nullptr});
}

// Calls translated whose binding list is still to be made: their callees'
// sections may not all be translated yet.
std::vector<ccall *> pending_calls;
// Bound shaders' calls translated whose purity is still to be decided.
std::vector<ccall *> pending_shaders;

// Appends copies of a statement list's records to first .. *last.
void append_copies(const cstmt *list, cstmt **first, cstmt **last) {
  for (const cstmt *s = list; s; s = s->next) {
    cstmt *copy = compiled_stmts.take_unset();
    *copy = *s;
    copy->next = nullptr;
    if (*last)
      (*last)->next = copy;
    else
      *first = copy;
    *last = copy;
  }
}

// Fuses the constant stores of the statement list from first, then links
// its last statement to rest.
void fuse_and_link(cstmt *first, const cstmt *rest) {
  fuse_constant_stores(first);
  cstmt *tail = first;
  while (tail->next) tail = const_cast<cstmt *>(tail->next);
  tail->next = rest;
}

// The run list of a unit: its declarations, then its body or built-in
// (where run_body points), each part fused apart.
const cstmt *unit_run_list(cunit *u) {
  cstmt *first = nullptr, *last = nullptr;
  append_copies(u->decls, &first, &last);
  cstmt *body = nullptr;
  last = nullptr;
  if (u->builtin_offset) {
    cstmt *prim = compiled_stmts.take();
    prim->node = u->node;
    prim->local = u->builtin_offset;
    // Handlers are registered before any program is translated; the
    // built-in's row says how its handler is called.
    prim->unit = u;
    prim->run = call_builtin;
    if (prim_handler handler = prim_frame_handler_at(u->builtin_offset)) {
      prim->run = call_frame_handler;
      prim->handler = handler;
    } else if (prim_handler function = prim_function_at(u->builtin_offset);
               function && u->result_local >= 1 && u->frame_size <= max_prim_function_locals) {
      prim->run = call_function_handler;
      prim->handler = function;
    }
    append_copies(prim, &body, &last);
  } else {
    append_copies(u->body, &body, &last);
  }
  fuse_constant_stores(body);
  u->run_body = body;
  if (!first) return body;
  fuse_and_link(first, body);
  return first;
}

// The argument list of a call: in a bound shader, each argument's leaves
// are frozen, after the test of the parameter it is given to.
cstmt *translate_args(ast_node *args) {
  cstmt *first = nullptr, *last = nullptr;
  for (ast_node *arg = args; arg; arg = arg->next) {
    cstmt *s;
    if (translating_frozen && arg->kind == node_kind::assignment) {
      const decl_attributes *param = ident_attrs(assign_target(arg));
      if (param && param->reference)
        translating_frozen->steps.push_back(freeze_step{freeze_op::refuse_external, 0, 0, 0, nullptr});
      if (param && param->form && param->form->kind == type_kind::array)
        translating_frozen->steps.push_back(freeze_step{freeze_op::refuse_array, 0, 0, 0, nullptr});
      s = translate_assignment(arg, translate_exp_node(assign_value(arg)));
    } else {
      freeze_state *state = translating_frozen;
      translating_frozen = nullptr;
      s = translate_stmt(arg);
      translating_frozen = state;
    }
    if (!s) continue;
    if (last)
      last->next = s;
    else
      first = s;
    last = s;
  }
  return first;
}

// Makes a call of a built-in function direct (ccall::direct) when its
// handler takes its arguments as values and the callee's sections and
// the arguments only store values into its locals.
void make_direct_call(ccall *call) {
  const cunit *u = call->callee_unit;
  call->direct = nullptr;
  if (!u->builtin_offset || call->node->kind != node_kind::function_stmt) return;
  prim_handler function = prim_function_at(u->builtin_offset);
  int n = u->frame_size;
  if (!function || u->result_local < 1 || n > max_prim_function_locals || u->cleared || u->withs)
    return;
  for (int k = 0; k < n; k++) call->direct_defaults[k] = words_value(0, 0, 0);
  local_store_kind kind;
  for (const cstmt *list : {u->params, u->returns}) {
    for (const cstmt *s = list; s; s = s->next) {
      int local = local_store_target(s, &kind);
      if (local < 1 || local > n || kind != local_store_kind::constant) return;
      call->direct_defaults[local - 1] = s->k;
    }
  }
  bool runs_units = prim_function_runs_units(u->builtin_offset);
  bool args_frame = false;
  bool given[max_prim_function_locals + 1] = {};
  for (const cstmt *s = call->args; s; s = s->next) {
    int local = local_store_target(s, &kind);
    if (local < 1 || local > n) return;
    if (kind == local_store_kind::other) args_frame = true;
    given[local] = true;
  }
  call->direct_unset_count = 0;
  for (int k = 1; k <= n; k++)
    if (!given[k]) call->direct_unset[call->direct_unset_count++] = k;
  // The arguments read in place: the constants put in the template, the
  // caller's locals copied after it (so no constant may follow one of
  // them into the same local).
  call->direct_in_place = true;
  call->direct_caller_count = 0;
  bool from_caller[max_prim_function_locals + 1] = {};
  for (int k = 0; k < n; k++) call->direct_template[k] = call->direct_defaults[k];
  for (const cstmt *s = call->args; s; s = s->next) {
    int offset, local = local_store_target(s, &kind);
    if (!copies_in_place(s, &offset) || (offset < 0 && from_caller[local])) {
      call->direct_in_place = false;
      break;
    }
    if (offset < 0) {
      call->direct_template[local - 1] = s->k;
      continue;
    }
    from_caller[local] = true;
    call->direct_caller_local[call->direct_caller_count] = local;
    call->direct_caller_offset[call->direct_caller_count++] = offset;
  }
  call->direct_locals = n;
  if (args_frame)
    call->direct_kind = direct_call_kind::frame;
  else if (runs_units)
    call->direct_kind = direct_call_kind::scratch_frame;
  else
    call->direct_kind = call->args ? direct_call_kind::scratch : direct_call_kind::defaults;
  call->direct = function;
  if (call->prim_exp) use_direct_prim_closures(call->prim_exp);
}

constexpr int max_push_constants = 4;

// The frame image of a call (ccall::frame_image) whose frame must be
// zeroed: the zeroed frame with the binding list's constant stores that
// can be made first already made; those leave the list. For a frame
// pushed as it lies, those stores are its push constants. A constant store
// is made first when only stores into other locals whose values read
// nothing of the frame come before it: it reads nothing either, so the
// order of the two does not show.
void make_frame_image(ccall *call, int n) {
  call->frame_image.clear();
  call->image_first = 1;
  call->push_constants.clear();
  std::vector<bool> stored(size_t(n) + 1, false);
  std::vector<bool> hoisted;  // by statement of the list
  bool hoisting = true;
  int count = 0;
  for (const cstmt *s = call->bind_list; s; s = s->next) {
    local_store_kind kind;
    int local = local_store_target(s, &kind);
    bool in_frame = local >= 1 && local <= n;
    bool hoist = hoisting && in_frame && kind == local_store_kind::constant && !stored[size_t(local)];
    if (!hoist && (!in_frame || kind == local_store_kind::other)) hoisting = false;
    if (in_frame) stored[size_t(local)] = true;
    hoisted.push_back(hoist);
    count += hoist;
  }
  // A frame pushed as it lies takes a few constants as it is pushed; more
  // come with an image of its locals from the first of them to the last,
  // copied in one piece (the locals between are stored before they are
  // read), or of the longest run of them, the few others pushed as before.
  if (count == 0) {
    if (call->zero_frame) call->frame_image.assign(size_t(n), words_value(0, 0, 0));
    return;
  }
  bool imaged = call->zero_frame || count > max_push_constants;
  int first = 1, image_end = call->zero_frame ? n + 1 : 1;
  if (imaged && !call->zero_frame) {
    std::vector<bool> constant(size_t(n) + 2, false);
    size_t i = 0;
    for (const cstmt *s = call->bind_list; s; s = s->next, i++)
      if (hoisted[i]) constant[size_t(s->local)] = true;
    int run_first = 1, run_end = 1;
    first = n + 1;
    for (int k = 1; k <= n; k++) {
      if (!constant[size_t(k)]) continue;
      if (k < first) first = k;
      image_end = k + 1;
      int e = k;
      while (constant[size_t(e)]) e++;
      if (e - k > run_end - run_first) run_first = k, run_end = e;
      k = e - 1;
    }
    if (count - (run_end - run_first) <= max_push_constants) first = run_first, image_end = run_end;
  }
  call->image_first = first;
  std::vector<stack_value> image(size_t(image_end - first), words_value(0, 0, 0));
  cstmt *kept_first = nullptr, *kept_last = nullptr;
  size_t i = 0;
  for (cstmt *s = const_cast<cstmt *>(call->bind_list); s; i++) {
    cstmt *next = const_cast<cstmt *>(s->next);
    if (hoisted[i]) {
      if (imaged && s->local >= first && s->local < image_end)
        image[size_t(s->local - first)] = s->k;
      else
        call->push_constants.emplace_back(s->local, s->k);
    } else {
      s->next = nullptr;
      if (kept_last)
        kept_last->next = s;
      else
        kept_first = s;
      kept_last = s;
    }
    s = next;
  }
  call->bind_list = kept_first;
  call->frame_image = std::move(image);
}
}  // namespace

cunit *unit_of(const ast_node *decl) {
  auto found = units_by_decl.find(decl);
  return found == units_by_decl.end() ? nullptr : found->second;
}

void forget_compiled_units() {
  units_by_decl.clear();
  pending_calls.clear();
  pending_shaders.clear();
  reset_purity();
}

void finish_calls() {
  for (ccall *call : pending_calls) {
    const cunit *u = call->callee_unit;
    if (!u) continue;
    cstmt *first = nullptr, *last = nullptr;
    append_copies(u->cleared, &first, &last);
    append_copies(u->params, &first, &last);
    append_copies(u->withs, &first, &last);
    append_copies(call->args, &first, &last);
    append_copies(u->returns, &first, &last);
    call->bind_list = first;
    call->bind_ready = true;
    // The frame is left as it lies when the binding list, and then for
    // the calls whose unit runs at once the unit's declarations, store
    // every local before any is read.
    std::vector<bool> stored(size_t(u->frame_size) + 1, false);
    int unstored = u->frame_size;
    bool whole = true;
    for (const cstmt *s = first; s && unstored > 0 && whole; s = s->next)
      whole = marks_stored_locals(s, stored, &unstored);
    node_kind k = call->node->kind;
    bool runs_at_once = k == node_kind::function_stmt || k == node_kind::shader_stmt ||
                        k == node_kind::procedure_stmt;
    if (whole && runs_at_once) {
      for (const cstmt *s = u->run_list; s && unstored > 0; s = s->next)
        if (!marks_stored_locals(s, stored, &unstored)) break;
    }
    call->zero_frame = unstored > 0;
    // A function or procedure call runs its callee's declarations and
    // body straight after the binding: copies of the declarations join
    // its list, and so their constants the push (the list still runs the
    // others in their order); it then goes on with the body of the
    // callee's run list, shared by every call.
    call->runs_body = (k == node_kind::function_stmt || k == node_kind::procedure_stmt) &&
                      !u->builtin_offset && u->run_list;
    if (call->runs_body) {
      append_copies(u->decls, &first, &last);
      call->bind_list = first;
    }
    make_frame_image(call, u->frame_size);
    call->numbered_frame = call->zero_frame || u->declares_units;
    call->one_piece = call->runs_body && u->result_local >= 0;
    if (call->one_piece && call->exp)
      use_one_piece_closures(call->exp, !call->frame_image.empty(), call->numbered_frame);
    cstmt *list = const_cast<cstmt *>(call->bind_list);
    if (!call->runs_body)
      fuse_constant_stores(list);
    else if (list)
      fuse_and_link(list, u->run_body);
    else
      call->bind_list = u->run_body;
    make_direct_call(call);
  }
  pending_calls.clear();
  for (ccall *call : pending_shaders) call->pure = pure_bound_call(call->node);
  pending_shaders.clear();
}

int builtin_unit_offset(const ast_node *unit) {
  const ast_node *name = unit_ident(unit);
  if (!name || !ident_attrs(name) || !ident_attrs(name)->builtin) return 0;
  return ident_offset(name);
}

ccall *translate_call_node(ast_node *node) {
  ccall *call = compiled_calls.take();
  call->node = node;
  if (const ast_node *ref = call_ref(node)) {
    call->offset = ident_offset(ref);
    call->static_hops = ident_static_hops(ref);
    call->dynamic_hops = ident_dynamic_hops(ref);
    call->global = ident_attrs(ref) && ident_attrs(ref)->level == 1;
  }
  call->callee = call_callee(node);
  if (call->callee) call->callee_unit = translate_unit_node(call_callee(node));
  if (translating_frozen) add_freeze_frame(call, freeze_op::push_call);
  call->args = translate_args(call_args(node));
  if (translating_frozen) add_freeze_frame(call, freeze_op::pop_call);
  pending_calls.push_back(call);
  freeze_state *state = translating_frozen;
  translating_frozen = nullptr;
  call->returns = translate_stmt_list(call_returns(node));
  if (node->kind == node_kind::object_stmt && call_data(node)) {
    const stmt_data *data = call_data(node);
    if (data->first_shader) call->first_shader = translate_bound_shader(data->first_shader);
    if (data->second_shader) call->second_shader = translate_bound_shader(data->second_shader);
  }
  translating_frozen = state;
  return call;
}

const ccall *translate_call(ast_node *call) {
  ccall *c = translate_call_node(call);
  finish_calls();
  return c;
}
cunit *translate_unit(ast_node *decl) { return translate_unit_node(decl); }

ccall *translate_bound_shader(ast_node *node) {
  freeze_state state;
  freeze_state *outer = translating_frozen;
  translating_frozen = &state;
  ccall *call = translate_call_node(node);
  translating_frozen = outer;
  call->freeze = std::move(state.steps);
  call->frozen_count = state.count;
  call->pure = false;
  pending_shaders.push_back(call);
  return call;
}

cunit *translate_unit_node(ast_node *decl) {
  if (cunit *u = unit_of(decl)) return u;
  cunit *u = compiled_units.take();
  units_by_decl[decl] = u;
  u->node = decl;
  u->frame_size = unit_frame_size(decl);
  u->builtin_offset = builtin_unit_offset(decl);
  u->result_local = -1;
  const ast_node *returned = unit_returns(decl);
  if (returned && returned->kind == node_kind::data_decl) {
    u->result_local = ident_offset(data_ident(returned));
    u->result_known = data_init(returned) != nullptr;
  }
  for (const ast_node *d = unit_decls(decl); d; d = d->next) {
    if (is_unit_decl(d) && unit_data(d)) u->nested_serials.push_back(unit_data(d)->serial);
    if (is_unit_decl(d)) u->declares_units = true;
  }
  u->latest_base = 1;
  u->stands_for = nullptr;
  u->body_of = u;
  u->purity = 0;
  freeze_state *state = translating_frozen;
  translating_frozen = nullptr;
  u->cleared = translate_cleared_slots(unit_decls(decl));
  u->params = translate_stmt_list(unit_params(decl));
  u->withs = translate_stmt_list(unit_with_stmts(decl));
  u->decls = translate_stmt_list(unit_decls(decl));
  u->body = translate_stmt_list(unit_body(decl));
  u->returns = translate_stmt_list(unit_returns(decl));
  u->run_list = unit_run_list(u);
  translating_frozen = state;
  return u;
}
