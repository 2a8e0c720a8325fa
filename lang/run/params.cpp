// Unit calls and parameter binding.
#include "lang/run/params.h"

#include "platform/frame_pump.h"
#include "platform/thread_stacks.h"
#include "platform/thread_states.h"
#include "platform/worker_pool.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/data_types.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/eval_exps.h"
#include "lang/run/inst_cache.h"
#include "lang/run/prim_calls.h"
#include "lang/run/unit_names.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {
// Calls nest to at most call_depth_limit frames on the run stack (the
// global frame is the first), counted the same on every thread: a thread
// that runs units beside the main one starts from a copy of the main
// thread's frames. The native stack a call level takes is far below
// native_bytes_per_call in the shapes programs take (a recursive
// function, a procedure, a shader recursing within a picture), and every
// thread that runs units is given a stack for the whole count
// (unit_call_stack_size). What the count does not bound (a native stack
// smaller than that, rays cast from shaders within shaders) the native
// guard catches: a call with less than native_reserve left below it
// stops with the same message. A stack too small for that reserve to
// leave room for calls (a thread that runs on the system's own stack,
// under a small limit) keeps half of what it has left for the reserve:
// its calls nest less deep.
constexpr int call_depth_limit = 200000;
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t native_bytes_per_call = 4096;
#else
constexpr std::size_t native_bytes_per_call = 1024;
#endif
constexpr std::size_t native_reserve = std::size_t(4) << 20;

// The floor field of the thread whose runs poll (null until one does),
// which the poll clock raises to poll_asked_floor, and the floor it then
// goes back to. Every store of a floor is atomic (relaxed), and so are
// the loads outside the guard's (native_stack_floor_now).
uintptr_t *polled_floor = nullptr;
uintptr_t polled_floor_value = 0;

void store_floor(uintptr_t *floor, uintptr_t value) {
  std::atomic_ref<uintptr_t>(*floor).store(value, std::memory_order_relaxed);
}

void ask_for_poll() {
  if (polled_floor) store_floor(polled_floor, poll_asked_floor);
}

void set_native_stack_floor() {
  // The floor sits the reserve above the stack's low end, or half-way to
  // it on a stack with less than twice the reserve left.
  const uintptr_t low = native_stack_low_end();
  const uintptr_t here = uintptr_t(__builtin_frame_address(0));
  uintptr_t floor = 0;
  if (low && here > low) {
    const std::size_t left = here - low;
    floor = low + (left / 2 < native_reserve ? left / 2 : native_reserve);
  }
  if (&lang_thread.native_stack_floor != polled_floor) {
    store_floor(&lang_thread.native_stack_floor, floor);
    return;
  }
  // An ask that the clock has made stays until a poll answers it: the
  // clock asks again only then.
  polled_floor_value = floor;
  std::atomic_ref<uintptr_t> field(lang_thread.native_stack_floor);
  uintptr_t seen = field.load(std::memory_order_relaxed);
  while (seen != poll_asked_floor &&
         !field.compare_exchange_weak(seen, floor, std::memory_order_relaxed)) {
  }
}

[[gnu::noinline, noreturn]] void calls_too_deep() {
  console_printf("Error - unit calls nested too deeply\n");
  fatal_exit();
}

// The native stack pointer where a call is made. Read as it stands
// rather than as the frame's address, which would make every closure that
// guards a call keep a frame pointer (a register, and its saving).
[[gnu::always_inline]] inline uintptr_t native_stack_here() {
#if defined(__x86_64__)
  uintptr_t sp;
  asm("mov %%rsp, %0" : "=r"(sp));
  return sp;
#else
  return uintptr_t(__builtin_frame_address(0));
#endif
}

// The guard of every call: false when the calls nest too deeply, or when
// the poll clock asks the thread that polls for a poll (its floor raised).
[[gnu::always_inline]] inline bool call_guard_holds() {
  return lang_thread.run_stack_depth < call_depth_limit &&
         native_stack_here() >= native_stack_floor_now();
}

// After a failed guard: the poll asked for, after which the caller makes
// its call again (from the start, so that its hot path keeps nothing
// across this call), or the stop of calls nested too deeply.
[[gnu::noinline]] void call_guard_failed() {
  if (native_stack_floor_now() == poll_asked_floor &&
      &lang_thread.native_stack_floor == polled_floor) {
    answer_poll();
    return;
  }
  calls_too_deep();
}

// The declaring frame of each unit value stored, by the global offset of
// its slot: a unit declared in a recursive unit has one declaring frame
// per level, so the base recorded with its compiled unit is only the
// latest. The frame's serial tells whether that frame still lives: a
// frame pushed later at the same base has another.
std::vector<unit_binding> unit_bindings;

// A call through a unit value whose declaring frame has ended would run
// in slots that other frames now own.
void check_declaring_frame(const unit_binding &binding) {
  if (binding.serial != 0 && frame_serial(binding.base) == binding.serial) return;
  console_printf("Error - the unit %s was called through a unit value\n",
                 unit_name(binding.unit).c_str());
  console_printf("        after the call that declared it had returned.\n");
  fatal_exit();
}

// The compiled unit of a unit value (a declaration translated with the
// program; a synthetic one is translated when first called).
[[gnu::noinline]] cunit *unit_of_value(const ast_node *decl) {
  if (cunit *u = unit_of(decl)) return u;
  return translate_unit(const_cast<ast_node *>(decl));
}

// The value of a unit's returned variable (the first declaration of its
// return section) in the current frame.
inline stack_value returned_value(const cunit *unit) {
  if (unit->result_local < 0) CASE_NOT_HANDLED();
  return get_local(unit->result_local);
}

// The binding through a unit value: the unit's own sections see its
// declaring frame, the callee's sections and the arguments the caller's.
[[gnu::noinline]] const cunit *bind_through_value(const ccall *call, int g, cunit *unit,
                                                  cunit *callee) {
  if (callee->stands_for != unit->node) {
    callee->stands_for = unit->node;
    callee->body_of = unit->body_of;
  }
  int callee_size = callee->body_of->frame_size, unit_size = unit->body_of->frame_size;
  push_call_frame(g - call->offset + 1, callee_size > unit_size ? callee_size : unit_size);
  run_stmts(unit->body_of->cleared);
  int c = stack_slot(stack_base()).integer;
  unit_binding binding = unit_value_binding(g, unit->node);
  check_declaring_frame(binding);
  int d = binding.base;
  set_static_link(d);
  run_stmts(unit->params);
  run_stmts(unit->withs);
  set_static_link(c);
  run_stmts(callee->params);
  run_stmts(callee->withs);
  run_stmts(call->args);
  set_static_link(d);
  run_stmts(unit->returns);
  set_static_link(c);
  run_stmts(callee->returns);
  set_static_link(d);
  return unit;
}
}  // namespace

void call_builtin(const cstmt *s) { call_prim_unit(s->local); }
void call_frame_handler(const cstmt *s) {
  call_prim_frame_handler(s->handler, s->unit->builtin_offset, s->unit->result_local);
}
void call_function_handler(const cstmt *s) {
  call_prim_function_in_frame(s->handler, s->unit->builtin_offset, s->unit->frame_size,
                              s->unit->result_local);
}

const cunit *called_unit(const ccall *call) {
  cunit *callee = call->callee_unit;
  return callee->stands_for ? unit_of_value(callee->stands_for) : callee;
}

namespace {
// The binding of every call but the common one.
[[gnu::noinline]] const cunit *bind_other_call(const ccall *call, int g) {
  const stack_value &v = lang_thread.run_stack_slots[g + 2];
  cunit *callee_unit = call->callee_unit;
  cunit *unit = callee_unit;
  if (v.value_tag == unit_tag && v.unit && v.unit != call->callee) unit = unit_of_value(v.unit);
  if (unit == callee_unit && callee_unit && callee_unit->stands_for)
    unit = unit_of_value(callee_unit->stands_for);
  cunit *callee = call->callee ? callee_unit : unit;
  if (unit != callee) return bind_through_value(call, g, unit, callee);
  push_call_frame(g - call->offset + 1, unit->body_of->frame_size);
  run_stmts(unit->body_of->cleared);
  run_stmts(unit->params);
  run_stmts(unit->withs);
  run_stmts(call->args);
  run_stmts(unit->returns);
  return unit;
}

// A call's frame image copied, in one piece, into the locals of the
// frame about to be pushed on top (its room at hand).
[[gnu::always_inline]] inline void copy_frame_image(const ccall *call) {
  stack_value *locals = lang_thread.run_stack_slots + lang_thread.run_stack_top + 1;
  const std::vector<stack_value> &image = call->frame_image;
  std::memcpy(static_cast<void *>(locals + call->image_first), image.data(),
              image.size() * sizeof(stack_value));
}
// A call's push constants stored into the locals of the frame it has
// just pushed.
[[gnu::always_inline]] inline void store_push_constants(const ccall *call) {
  stack_value *frame = lang_thread.run_frame_locals;
  const auto *c = call->push_constants.data();
  std::size_t n = call->push_constants.size();
  if (n == 0) return;
  frame[c[0].first] = c[0].second;
  for (std::size_t i = 1; i < n; i++) frame[c[i].first] = c[i].second;
}

// The frame of n locals of a call that starts from its frame image (the
// first locals), copied in one piece.
template <bool numbered>
[[gnu::noinline]] void push_image_frame(const ccall *call, int link, int n) {
  if (!stack_room_at_hand(n + 2)) make_room_for_slots(n + 2);
  copy_frame_image(call);
  push_frame_in_room<false, numbered>(link, n);
}

// The global offset of the callee's slot (in *g), and whether the call
// runs its callee: the slot holds the callee (or no unit value), and no
// unit value has stood in for the callee.
[[gnu::always_inline]] inline bool calls_callee(const ccall *call, int *g) {
  *g = call->global ? call->offset
                    : var_index(call->offset, call->static_hops, call->dynamic_hops);
  const stack_value &v = lang_thread.run_stack_slots[*g + 2];
  // The slot of a declared unit's name holds that unit: tested first.
  bool holds_callee = (v.value_tag == unit_tag && v.unit == call->callee) ||
                      v.value_tag != unit_tag || !v.unit;
  return holds_callee && !call->callee_unit->stands_for;
}
// The same, and whether the call is the common one: its binding list is
// made too.
[[gnu::always_inline]] inline bool common_call(const ccall *call, int *g) {
  return calls_callee(call, g) && call->bind_ready;
}

// The common call's frame pushed, with its image or its push constants.
[[gnu::always_inline]] inline void push_common_frame(const ccall *call, int g) {
  cunit *callee_unit = call->callee_unit;
  int link = g - call->offset + 1, n = callee_unit->frame_size;
  if (!call->frame_image.empty()) {
    if (call->zero_frame || callee_unit->declares_units)
      push_image_frame<true>(call, link, n);
    else
      push_image_frame<false>(call, link, n);
  } else if (callee_unit->declares_units) {
    push_bound_frame(link, n);
  } else {
    push_unnumbered_frame(link, n);
  }
  store_push_constants(call);
}

// Pushes the frame and binds; with the body, then runs the declarations
// and the body (or the built-in) of the unit that runs. Returns that
// unit. A call whose binding list goes on with the body runs with it.
template <bool with_body>
const cunit *enter_call(const ccall *call);
// A call whose guard failed, made again once the guard has polled.
template <bool with_body>
[[gnu::noinline]] const cunit *enter_call_after_guard(const ccall *call) {
  call_guard_failed();
  return enter_call<with_body>(call);
}
template <bool with_body>
[[gnu::always_inline]] inline const cunit *enter_call(const ccall *call) {
  if (!call_guard_holds()) [[unlikely]]
    return enter_call_after_guard<with_body>(call);
  int g;
  if (common_call(call, &g)) {
    push_common_frame(call, g);
    run_stmts(call->bind_list);
    if constexpr (with_body)
      if (!call->runs_body) run_stmts(call->callee_unit->run_list);
    return call->callee_unit;
  }
  const cunit *unit = bind_other_call(call, g);
  if constexpr (with_body) run_stmts(unit->body_of->run_list);
  return unit;
}
[[gnu::always_inline]] inline const cunit *bind_call_inline(const ccall *call) {
  return enter_call<false>(call);
}
[[gnu::always_inline]] inline const cunit *run_call_inline(const ccall *call) {
  return enter_call<true>(call);
}
}  // namespace

const cunit *bind_call(const ccall *call) { return bind_call_inline(call); }
const cunit *run_call(const ccall *call) { return run_call_inline(call); }

// A function's call: bound, run, its returned variable read by `read`
// while its frame is current, then the frame popped.
template <class T, T (*read)(const stack_value &)>
[[gnu::always_inline]] inline T function_call(const ccall *call) {
  int caller = lang_thread.run_stack_base;
  const cunit *unit = run_call_inline(call);
  if (unit->result_local < 0) CASE_NOT_HANDLED();
  int base = lang_thread.run_stack_base;
  T result = read(lang_thread.run_frame_locals[unit->result_local]);
  pop_frame_to(base, caller);
  if (!unit->body_of->nested_serials.empty()) free_nested_insts(unit);
  return result;
}

inline stack_value whole_value(const stack_value &v) {
  stack_value copy;
  copy_value(copy, v);
  return copy;
}
inline int32_t integer_payload(const stack_value &v) { return v.integer; }
inline float scalar_payload(const stack_value &v) { return v.scalar; }
inline bool boolean_payload(const stack_value &v) { return v.byte_ != 0; }
inline vec3 vector_payload(const stack_value &v) { return v.vector_; }

namespace {
template <class T, T (*read)(const stack_value &)>
[[gnu::noinline]] T other_function_call(const ccall *call) {
  return function_call<T, read>(call);
}

// A function's call whose binding list goes on with the body, made in one
// piece (ccall::one_piece). Its common call pushes the frame in one pass:
// the frame image, when it has one (imaged), copied in one piece, then
// the links and push constants stored (its other locals are left as they
// lie, each stored before it is read); it then runs the list, reads the
// returned variable by `read` and pops the frame. Any other call of it is
// made as every call is. (These closures are set once the binding list
// is made, so a call that runs its callee is the common one.)
template <class T, T (*read)(const stack_value &), bool imaged, bool numbered>
T one_piece_call(const cexp *e) {
  const ccall *call = e->call;
  int g;
  if (!calls_callee(call, &g)) return other_function_call<T, read>(call);
  if (!call_guard_holds()) [[unlikely]] {
    call_guard_failed();
    return other_function_call<T, read>(call);
  }
  const cunit *unit = call->callee_unit;
  int n = unit->frame_size;
  if (!stack_room_at_hand(n + 2)) make_room_for_slots(n + 2);
  if constexpr (imaged) copy_frame_image(call);
  int link = g - call->offset + 1;
  push_frame_in_room<false, numbered>(link, n);
  store_push_constants(call);
  run_stmts(call->bind_list);
  // The frame is current again: its base and its caller's are read back
  // rather than kept across the list, which leaves fewer registers to
  // save and restore around it.
  T result = read(lang_thread.run_frame_locals[unit->result_local]);
  pop_frame<numbered>();
  // The common call runs the callee itself (no unit value stands in).
  if (!unit->nested_serials.empty()) free_nested_insts(unit);
  return result;
}

template <bool imaged, bool numbered>
void set_one_piece_closures(cexp *e) {
  e->value = one_piece_call<stack_value, whole_value, imaged, numbered>;
  e->integer = one_piece_call<int32_t, integer_payload, imaged, numbered>;
  e->scalar = one_piece_call<float, scalar_payload, imaged, numbered>;
  e->boolean = one_piece_call<bool, boolean_payload, imaged, numbered>;
  e->vector = one_piece_call<vec3, vector_payload, imaged, numbered>;
}
}  // namespace

void use_one_piece_closures(cexp *e, bool imaged, bool numbered) {
  if (imaged && numbered)
    set_one_piece_closures<true, true>(e);
  else if (imaged)
    set_one_piece_closures<true, false>(e);
  else if (numbered)
    set_one_piece_closures<false, true>(e);
  else
    set_one_piece_closures<false, false>(e);
}

stack_value run_function_call(const ccall *call) {
  return function_call<stack_value, whole_value>(call);
}

stack_value run_shader_call(const ccall *call) {
  if (!lang_thread.renderer_active) {
    console_printf("Error - improper use of a shader. Shaders may be\n");
    console_printf("        invoked only by the renderer so to use a\n");
    console_printf("        shader, it must be bound with the object\n");
    console_printf("        instead of calling it directly to set the\n");
    console_printf("        color.\n");
    fatal_exit();
  }
  int caller = lang_thread.run_stack_base;
  const cunit *unit = bind_call_inline(call);
  run_unit_decls(unit);
  if (!lang_thread.shader_binding_only) run_unit_body(unit);
  if (unit->result_local >= 0 && !unit->result_known) lang_thread.shader_colour_known = 0;
  stack_value result = returned_value(unit);
  pop_frame_to(lang_thread.run_stack_base, caller);
  if (!unit->body_of->nested_serials.empty()) free_nested_insts(unit);
  return result;
}

namespace {
// The locals of a direct call from slot b + 2 on: the arguments stored
// (by the statements of the call, the frame at b current), then the
// defaults of the locals they leave.
// A direct call's locals, its arguments read in place (direct_in_place)
// from the frame at caller.
[[gnu::always_inline]] inline void fill_in_place(const ccall *call, int caller,
                                                 stack_value *locals) {
  for (int k = 0; k < call->direct_locals; k++) locals[k] = call->direct_template[k];
  const stack_value *from = lang_thread.run_stack_slots + caller + 1;
  for (int j = 0; j < call->direct_caller_count; j++)
    locals[call->direct_caller_local[j] - 1] = from[call->direct_caller_offset[j]];
}

[[gnu::always_inline]] inline const stack_value *direct_locals_at(const ccall *call, int b) {
  stack_value *locals = lang_thread.run_stack_slots + b + 2;
  if (call->direct_in_place) {
    fill_in_place(call, lang_thread.run_stack_slots[b + 1].integer, locals);
    return locals;
  }
  run_stmts(call->args);
  for (int i = 0; i < call->direct_unset_count; i++) {
    int k = call->direct_unset[i];
    locals[k - 1] = call->direct_defaults[k - 1];
  }
  return locals;
}

// The arguments of a direct call stored as a frame would hold them in
// the slots above the top (nothing they read pushes), the frame at the
// top current only while they are stored: its locals.
[[gnu::always_inline]] inline const stack_value *scratch_locals(const ccall *call, int link) {
  int n = call->direct_locals;
  if (!stack_room_at_hand(n + 2)) make_room_for_slots(n + 2);
  int caller = lang_thread.run_stack_base, b = lang_thread.run_stack_top;
  lang_thread.run_stack_slots[b] = make_integer_value(link);
  lang_thread.run_stack_slots[b + 1] = make_integer_value(caller);
  set_frame_base(b);
  const stack_value *locals = direct_locals_at(call, b);
  set_frame_base(caller);
  return locals;
}

// A direct call's locals read in place into locals, the handler's alone,
// with the room on the run stack asked as for a frame of them.
[[gnu::always_inline]] inline void take_in_place(const ccall *call, stack_value *locals) {
  int n = call->direct_locals;
  if (!stack_room_at_hand(n + 2)) make_room_for_slots(n + 2);
  fill_in_place(call, lang_thread.run_stack_base, locals);
}

// The calls that a direct call hands to the binding of every call.
template <class T, T (*read)(const stack_value &)>
[[gnu::noinline]] T bound_prim_call(const ccall *call) {
  return function_call<T, read>(call);
}

// A direct call of a built-in function of the kind given (read in place
// or not) when the callee's slot holds the callee, else bound as every
// call is. The handler reads its locals before anything it does can push.
template <class T, T (*read)(const stack_value &), direct_call_kind kind, bool in_place>
[[gnu::always_inline]] inline T direct_prim_call(const ccall *call) {
  if (!call_guard_holds()) [[unlikely]] {
    call_guard_failed();
    return bound_prim_call<T, read>(call);
  }
  int g;
  if (!common_call(call, &g)) return bound_prim_call<T, read>(call);
  if constexpr (kind == direct_call_kind::defaults) {
    return read(call->direct(call->direct_defaults, g));
  } else if constexpr (kind == direct_call_kind::scratch) {
    if constexpr (!in_place) {
      return read(call->direct(scratch_locals(call, g - call->offset + 1), g));
    } else {
      // Nothing is stored on the run stack: the locals are the handler's
      // alone, taken where it reads them (the room is asked as for them).
      stack_value locals[max_prim_function_locals];
      take_in_place(call, locals);
      return read(call->direct(locals, g));
    }
  } else if constexpr (kind == direct_call_kind::scratch_frame) {
    if constexpr (in_place) {
      // As a scratch call, its frame only counted: the units it runs
      // nest no deeper than from the frame it would have had.
      stack_value locals[max_prim_function_locals];
      take_in_place(call, locals);
      lang_thread.run_stack_depth++;
      stack_value result = call->direct(locals, g);
      lang_thread.run_stack_depth--;
      return read(result);
    } else {
      const stack_value *locals = scratch_locals(call, g - call->offset + 1);
      enter_stored_frame(call->direct_locals);
      stack_value result = call->direct(locals, g);
      pop_frame();
      return read(result);
    }
  } else {
    push_call_frame(g - call->offset + 1, call->direct_locals);
    stack_value result = call->direct(direct_locals_at(call, lang_thread.run_stack_base), g);
    pop_frame();
    return read(result);
  }
}

// Calls f with the kind of a direct call and whether it reads its
// arguments in place, as constants (std::integral_constant): one path
// of direct_prim_call for each pair that occurs.
template <class F>
[[gnu::always_inline]] inline decltype(auto) by_direct_kind(const ccall *call, F &&f) {
  using kind = direct_call_kind;
  const bool in_place = call->direct_in_place;
  switch (call->direct_kind) {
    case kind::defaults:
      return f(std::integral_constant<kind, kind::defaults>{}, std::false_type{});
    case kind::scratch:
      return in_place ? f(std::integral_constant<kind, kind::scratch>{}, std::true_type{})
                      : f(std::integral_constant<kind, kind::scratch>{}, std::false_type{});
    case kind::scratch_frame:
      return in_place ? f(std::integral_constant<kind, kind::scratch_frame>{}, std::true_type{})
                      : f(std::integral_constant<kind, kind::scratch_frame>{}, std::false_type{});
    default: return f(std::integral_constant<kind, kind::frame>{}, std::false_type{});
  }
}

// A built-in function's call: direct when it was made so, by its kind.
template <class T, T (*read)(const stack_value &)>
[[gnu::always_inline]] inline T prim_call(const ccall *call) {
  if (!call->direct) return bound_prim_call<T, read>(call);
  return by_direct_kind(call, [call](auto kind, auto in_place) [[gnu::always_inline]] {
    return direct_prim_call<T, read, kind(), in_place()>(call);
  });
}

// The closures of a direct call of one kind: each call site then goes
// straight to its kind's path, rather than all built-in calls sharing
// the one choice of kind, whose outcome changes from call to call.
template <class T, T (*read)(const stack_value &), direct_call_kind kind, bool in_place>
T direct_prim_closure(const cexp *e) {
  return direct_prim_call<T, read, kind, in_place>(e->call);
}

template <direct_call_kind kind, bool in_place>
void set_direct_prim_closures(cexp *e) {
  set_value_closure(e, direct_prim_closure<stack_value, whole_value, kind, in_place>);
  e->integer = direct_prim_closure<int32_t, integer_payload, kind, in_place>;
  e->scalar = direct_prim_closure<float, scalar_payload, kind, in_place>;
  e->boolean = direct_prim_closure<bool, boolean_payload, kind, in_place>;
  e->vector = direct_prim_closure<vec3, vector_payload, kind, in_place>;
}
}  // namespace

stack_value prim_call_value(const cexp *e) {
  return prim_call<stack_value, whole_value>(e->call);
}
int32_t prim_call_integer(const cexp *e) { return prim_call<int32_t, integer_payload>(e->call); }
float prim_call_scalar(const cexp *e) { return prim_call<float, scalar_payload>(e->call); }
bool prim_call_boolean(const cexp *e) { return prim_call<bool, boolean_payload>(e->call); }
vec3 prim_call_vector(const cexp *e) { return prim_call<vec3, vector_payload>(e->call); }

void use_direct_prim_closures(cexp *e) {
  if (!e->call->direct) return;
  by_direct_kind(e->call, [e](auto kind, auto in_place) {
    set_direct_prim_closures<kind(), in_place()>(e);
  });
}

stack_value function_call_value(const cexp *e) { return run_function_call(e->call); }
int32_t function_call_integer(const cexp *e) {
  return function_call<int32_t, integer_payload>(e->call);
}
float function_call_scalar(const cexp *e) { return function_call<float, scalar_payload>(e->call); }
bool function_call_boolean(const cexp *e) {
  return function_call<bool, boolean_payload>(e->call);
}
vec3 function_call_vector(const cexp *e) { return function_call<vec3, vector_payload>(e->call); }
stack_value shader_call_value(const cexp *e) { return run_shader_call(e->call); }

stack_value run_bound_shader(const bound_shader *shader) {
  const stack_value *saved = lang_thread.frozen_values;
  lang_thread.frozen_values = shader->frozen.data();
  stack_value v = run_shader_call(shader->call);
  lang_thread.frozen_values = saved;
  return v;
}

void set_unit_binding(int g, const unit_binding &binding) {
  if (g < 0) return;
  if (size_t(g) >= unit_bindings.size())
    unit_bindings.resize(size_t(g) + 1 + unit_bindings.size() / 2);
  unit_bindings[size_t(g)] = binding;
}

unit_binding declared_unit_binding(const ast_node *unit, int base) {
  return unit_binding{unit, base, frame_serial(base)};
}

unit_binding unit_value_binding(int g, const ast_node *unit) {
  if (g >= 0 && size_t(g) < unit_bindings.size() && unit_bindings[size_t(g)].unit == unit)
    return unit_bindings[size_t(g)];
  const cunit *u = unit_of_value(unit);
  return declared_unit_binding(unit, u->latest_base);
}

void free_nested_insts(const cunit *unit) {
  for (int serial : unit->body_of->nested_serials) free_unit_insts(serial);
}

std::size_t unit_call_stack_size() {
  return std::size_t(call_depth_limit) * native_bytes_per_call + 2 * native_reserve;
}

void poll_runs_on_this_thread() {
  polled_floor = &lang_thread.native_stack_floor;
  polled_floor_value = native_stack_floor_now();
  start_poll_clock(ask_for_poll);
}

void answer_poll() {
  store_floor(&lang_thread.native_stack_floor, polled_floor_value);
  poll_clock_answered();
  poll_events();
}

void reset_params() {
  init_inst_cache();
  unit_bindings.clear();
  set_native_stack_floor();
  set_pool_stack_size(unit_call_stack_size());
}

namespace {
void enter_shared_run_state() {
  enter_copied_stack();
  set_native_stack_floor();
}

// What a stop may have left set on the thread. A worker leaves the
// main thread's stack, which it enters again at its next make; the
// stack a thread runs a program on stays as it is.
void reset_run_thread_state() {
  leave_copied_stack();
  lang_thread.renderer_active = false;
  lang_thread.shader_binding_only = 0;
  lang_thread.shader_colour_known = 0;
  lang_thread.frozen_values = nullptr;
}
}  // namespace

void register_lang_thread_state() {
  register_thread_state({"lang", share_stack, enter_shared_run_state, reset_run_thread_state});
}
