// Unit calls: the callee's frame and the binding of its arguments (the
// translation, translate.h, makes the records of calls and units).
//
// Every call of a unit (procedure, function, shader, object, picture,
// anim) binds the same way: a new frame on the run-time stack, then the
// zeroing of the callee's declarations without a value, its parameter
// section, "with" statements, the call's argument list (assignments into
// the new frame whose values reach the caller through dynamic hops) and
// the return section, each compiled once.
//
// Units are values too. A variable of a unit type holds a unit value (a
// reference to a unit declaration); calling through it runs the unit the
// value stands for in that unit's own lexical environment: its static
// link is the base of the frame that declared it, kept with the value
// (set_unit_binding) wherever the value is stored, with that frame's
// serial number: a call through the value after the frame has ended stops
// with an "Error - " message instead of running in reused slots.
// The unit a call runs is read from the callee's slot at each call, so
// every level of a recursion runs the unit that it was itself given.
//
// Calls nest to a fixed number of frames, the same on every thread: a call
// past the limit stops the run with "Error - unit calls nested too
// deeply" instead of overflowing the native stack.
#pragma once

#include "lang/core/lang_thread_state.h"
#include "lang/run/compiled.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ast_node;

// Pushes the callee's frame and binds the call's arguments. Returns the
// unit that runs: the callee, or the unit its unit value stands for.
// Not for a function or procedure call: run_call binds and runs those.
const cunit *bind_call(const ccall *call);
// bind_call, then the declarations and the body (or the built-in) of the
// unit that runs.
const cunit *run_call(const ccall *call);

// The declarations after "is" and the body that a unit runs (a unit
// variable called through another unit runs that unit's).
inline void run_unit_decls(const cunit *unit) { run_stmts(unit->body_of->decls); }
inline void run_unit_body(const cunit *unit) { run_stmts(unit->body_of->body); }

// The unit that a call's callee declaration runs: the unit it was last
// called through, or itself.
const cunit *called_unit(const ccall *call);

// Function and shader calls: bind, run the declarations and the body (or
// the built-in), and give the returned value. A shader runs only while a
// renderer is active; while one binds (shader_binding_only) its body
// does not run.
stack_value run_function_call(const ccall *call);
stack_value run_shader_call(const ccall *call);
stack_value function_call_value(const cexp *e);
int32_t function_call_integer(const cexp *e);
float function_call_scalar(const cexp *e);
bool function_call_boolean(const cexp *e);
vec3 function_call_vector(const cexp *e);
stack_value shader_call_value(const cexp *e);

// Calls of a built-in function whose handler takes its arguments as
// values (prim_calls.h): the handler called with them, with no binding
// of the callee's sections and, unless an argument or the handler needs
// one, no frame; any other call of it (through a unit value, or before
// its binding is made) as function_call_value and the others.
stack_value prim_call_value(const cexp *e);
int32_t prim_call_integer(const cexp *e);
float prim_call_scalar(const cexp *e);
bool prim_call_boolean(const cexp *e);
vec3 prim_call_vector(const cexp *e);
// Gives the expression of a built-in function's call, once its call is
// made direct, the closures of its kind of direct call in place of those
// above; a call that is not direct keeps them.
void use_direct_prim_closures(cexp *e);

// A bound shader's call, its arguments' leaves reading the values frozen
// when it was bound.
stack_value run_bound_shader(const bound_shader *shader);

// A unit value's declaring frame: its base and its serial number.
struct unit_binding {
  const ast_node *unit;
  int base;
  uint64_t serial;
};

// The binding of a unit declared now in the live frame at base.
unit_binding declared_unit_binding(const ast_node *unit, int base);
// Records the binding of the unit value in slot g (a unit declaration
// run, or a unit value copied from a slot).
void set_unit_binding(int g, const unit_binding &binding);
// The binding of the unit value in slot g: the one recorded with it, else
// the latest declaration's frame. bind_call stops with an "Error - "
// message when a call goes through a binding whose frame has ended.
unit_binding unit_value_binding(int g, const ast_node *unit);

// Frees the cached instances of every object and picture unit declared
// directly in the unit's declarations (after a call of it returns).
void free_nested_insts(const cunit *unit);

// Reset at each run start: the instance cache, and the native guard of
// the call depth limit for this thread's stack; the worker pool's threads
// started from now on get a stack of unit_call_stack_size.
void reset_params();

// The native stack that a thread needs for calls nested to the limit, and
// what it runs beneath and above them.
std::size_t unit_call_stack_size();

// The runs on the calling thread (the driver's: the one thread that
// polls) poll the frame pump from their calls and loops as well, at the
// pace of the poll clock: a program that writes nothing and reads
// nothing for a long stretch still ends at a close, Escape or an
// interrupt, shows what it wrote and repaints its windows. Runs on other
// threads (shaders on the workers) never poll.
void poll_runs_on_this_thread();

// The poll clock's ask, for the thread that polls: the native guard's
// floor of its record raised out of reach, so that its next call's guard
// fails into the poll without a test of its own; its loops test the same
// field.
constexpr uintptr_t poll_asked_floor = UINTPTR_MAX;
// The calling thread's floor, which the clock's thread may store at any
// time. Every call and loop reads it with a plain load: an atomic one,
// even relaxed, holds the optimizer back around it there, and the worst a
// stale read can do is make a poll one call late (only this thread stores
// a floor other than poll_asked_floor). Where the thread sanitizer checks
// the accesses it is read atomically.
[[gnu::always_inline]] inline uintptr_t native_stack_floor_now() {
#if defined(__SANITIZE_THREAD__)
  return std::atomic_ref<uintptr_t>(lang_thread.native_stack_floor).load(std::memory_order_relaxed);
#else
  return lang_thread.native_stack_floor;
#endif
}
// Polls the frame pump, once the floor is back.
[[gnu::noinline]] void answer_poll();
// A loop's test, once an iteration (or a stretch of them).
[[gnu::always_inline]] inline void poll_when_asked() {
  if (native_stack_floor_now() == poll_asked_floor) [[unlikely]]
    answer_poll();
}

// Units run on threads beside the main thread (shaders traced on worker
// threads): registers the language's per-thread record with the
// thread-state list. The main thread shares what their runs start from
// (its run stack as it stands), each other thread enters a copy of it
// (with its own native guard) as it starts. The copy holds
// the main thread's frames, so calls on such a thread nest exactly as
// deep as on the main thread.
void register_lang_thread_state();

// The closures that the translation gives a built-in's run list: the
// built-in run as its row says (cstmt::local its global offset); its
// frame handler (cstmt::handler) in its frame; and its handler that
// takes values, given its frame's locals.
void call_builtin(const cstmt *s);
void call_frame_handler(const cstmt *s);
void call_function_handler(const cstmt *s);

// Gives a function call's expression the closures of a call made in one
// piece (ccall::one_piece), for a frame that starts from its image or not
// and that is numbered or not (ccall::numbered_frame).
void use_one_piece_closures(cexp *e, bool imaged, bool numbered);
