// The run-time stack: tagged values, frames and global offsets.
//
// Every variable of a running program lives in one growable array of
// stack_value slots: frames of called units, the global frame with the
// built-in variables, array descriptors and their elements. The parser
// builds its parse-time frames with the same calls, so unit declarations
// can be found by address while the program is read.
//
// Addressing:
//   slot i        the i-th element of the array; slot 0 is never used.
//   global offset g is slot g + 2; the global frame has base 1, so its
//                 local offsets are its global offsets. The built-in of
//                 index i lives at global offset i + 1.
//   a frame       slot base = static link (integer: base of the lexically
//                 enclosing frame), slot base + 1 = dynamic link (integer:
//                 base of the caller's frame), then local k (from 1) at
//                 slot base + k + 1, global offset base + k - 1.
//   a variable    (offset, static hops, dynamic hops): from the current
//                 frame follow the dynamic link dynamic-hops times, then
//                 the static link static-hops times; local `offset` of
//                 the frame reached.
//
// Frames and storage:
//   each frame has a serial number, unique over the run, kept by its base
//                 slot while it lives: a frame later pushed at the same base
//                 has another serial.
//   pinned storage an open array allocated while a frame above its own is
//                 current lies on top of that frame; it is pinned to the
//                 variable's frame, and popping the frames above leaves the
//                 top above it until that frame itself is popped.
//
// The array moves when it grows. Only the record's own pointer to the
// current frame's locals follows it (set again at every move); nothing
// else here hands out a pointer or a reference into it that lasts beyond
// the access (local_at's reference is for the access at hand): every
// holder keeps indices across anything that can push.
#pragma once

#include "base/vectors.h"
#include "lang/core/lang_thread_state.h"
#include "lang/core/stack_values.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct ast_node;

// The module state is the run stack's part of the thread's record
// (lang/core/lang_thread_state.h), shared with the inline accessors
// below. Each thread has its own: the main thread's, and one on a thread
// that runs units beside it (enter_copied_stack).

// A thread that runs units beside the main thread (a worker running pure
// shaders) works on the main thread's stack as it stands: the main
// thread notes it (and does not change it until every worker has left
// it), and each other thread enters it. The units such a thread runs
// write nothing below the main thread's top (only their own frames and
// what those push), so the slots and serials below it are shared, read
// only, and never copied: share_stack sets aside, above the main
// thread's top, a room of the array for each thread it expects, apart
// from one another, and a thread that enters takes the next room and
// pushes its frames there, from its first slot on (its top starts
// there, its current frame, depth and pins are the main thread's).
// Frames are addressed by slot, so links and serials hold as they are.
// A thread whose frames outgrow its room, or that finds no room left,
// moves to an array of its own, holding a copy of the slots below the
// main thread's top and of its own frames. leave_copied_stack gives the
// room back as it was found (its serials clear) or frees the thread's
// own array; it does nothing on a thread that did not enter.
void share_stack();
void enter_copied_stack();
void leave_copied_stack();
// Whether this thread works in the main thread's array rather than in
// one of its own (a test entry).
bool stack_is_shared();

// Stack management.
void init_stack();          // reset: 256 slots, the global frame at base 1
void new_stack(int64_t n);  // a fresh array of n slots
void grow_stack();          // doubles the capacity, keeping every slot
void push_value(stack_value value);

inline void reserve_slots(int n);        // n zeroed slots on top; n < 0: "stack error"
inline int push_frame(int static_hops);  // returns the new top
// A frame whose static link is the given base (that of the enclosing
// unit's frame, already found); returns the new top.
inline int push_linked_frame(int link);
// push_linked_frame, then reserve_slots (n): the frame of a call.
inline void push_call_frame(int link, int n);
// push_call_frame for a frame whose locals the caller stores before
// reading any: they are not zeroed first.
inline void push_bound_frame(int link, int n);
// The same for a frame whose serial nothing asks (its unit declares no
// unit): it keeps serial 0.
inline void push_unnumbered_frame(int link, int n);
// The same, taking room (or stopping) first: for the frames that do not
// fit the room at hand.
void push_call_frame_growing(int link, int n);

// Grows the stack for n more slots: n < 0 stops with "stack error", and
// memory that cannot be had with the failed-malloc stop.
void make_room_for_slots(int n);

// Drops the pins of the frames at or above base (just popped) and keeps
// the top above the pinned storage that remains.
void release_pins(int base);

// Makes the frame based at slot b current: its base and its locals.
inline void set_frame_base(int b) {
  lang_thread.run_stack_base = b;
  lang_thread.run_frame_locals = lang_thread.run_stack_slots + b + 1;
}

// Pops the current frame. A frame pushed without a number (numbered
// false) left its base's serial 0, as every pop leaves it: it is not
// stored again.
template <bool numbered = true>
inline void pop_frame() {
  int base = lang_thread.run_stack_base;
  if constexpr (numbered) lang_thread.run_frame_serials[base] = 0;
  lang_thread.run_stack_top = base;
  set_frame_base(lang_thread.run_frame_locals[0].integer);
  lang_thread.run_stack_depth--;
  if (lang_thread.run_stack_pin_count) release_pins(base);
}

// pop_frame for the current frame at base when the caller knows the
// base its dynamic link holds (that of the frame current at its push).
inline void pop_frame_to(int base, int caller) {
  lang_thread.run_frame_serials[base] = 0;
  lang_thread.run_stack_top = base;
  set_frame_base(caller);
  lang_thread.run_stack_depth--;
  if (lang_thread.run_stack_pin_count) release_pins(base);
}

// The serial of the frame based at slot b; 0 when none is based there.
inline uint64_t frame_serial(int b) { return lang_thread.run_frame_serials[b]; }

// The base of the frame, on the dynamic chain of the current one, that
// holds slot s.
inline int frame_holding(int s) {
  int b = lang_thread.run_stack_base;
  while (b > s) b = lang_thread.run_stack_slots[b + 1].integer;
  return b;
}

// Pins the slots below the top, just pushed while a frame above the one
// at `owner` was current, to the frame at owner.
void pin_storage(int owner);

inline int static_base(int n) {  // base reached by n static links
  int b = lang_thread.run_stack_base;
  for (int i = 0; i < n; i++) b = lang_thread.run_stack_slots[b].integer;
  return b;
}

void set_static_link(int b);
inline int frame_locals() {  // slots of the current frame above its links
  return lang_thread.run_stack_top - lang_thread.run_stack_base - 2;
}
inline stack_value stack_slot(int i) { return lang_thread.run_stack_slots[i]; }

// Room for n more slots without stopping: false when the top would pass
// the range of a global offset or the memory cannot be had. Callers with
// their own message (array declarations) ask before reserve_slots.
bool stack_room_for(int64_t n);

// Module state, read-only.
inline int stack_top() { return lang_thread.run_stack_top; }
inline int stack_base() { return lang_thread.run_stack_base; }
inline int stack_depth() { return lang_thread.run_stack_depth; }
int64_t stack_capacity();  // kept without a caller: a test entry

// Access by variable address, by local offset of the current frame and by
// global offset. Each copies a whole value.

// The slot of a variable address.
inline int var_slot(int offset, int static_hops, int dynamic_hops) {
  const stack_value *s = lang_thread.run_stack_slots;
  int b = lang_thread.run_stack_base;
  for (int i = 0; i < dynamic_hops; i++) b = s[b + 1].integer;
  for (int i = 0; i < static_hops; i++) b = s[b].integer;
  return b + offset + 1;
}

inline stack_value get_var(int offset, int static_hops, int dynamic_hops) {
  return lang_thread.run_stack_slots[var_slot(offset, static_hops, dynamic_hops)];
}
inline void set_var(int offset, int static_hops, int dynamic_hops, const stack_value &value) {
  lang_thread.run_stack_slots[var_slot(offset, static_hops, dynamic_hops)] = value;
}
inline int var_index(int offset, int static_hops, int dynamic_hops) {
  return var_slot(offset, static_hops, dynamic_hops) - 2;
}
// The distance in bytes of local k from local 0 of its frame, and the
// local of the current frame that lies that far from its local 0: for
// the closures that keep a local's distance rather than its offset.
constexpr std::ptrdiff_t local_bytes(int k) {
  return std::ptrdiff_t(k) * std::ptrdiff_t(sizeof(stack_value));
}
inline stack_value &local_at(std::ptrdiff_t bytes) {
  return *reinterpret_cast<stack_value *>(reinterpret_cast<char *>(lang_thread.run_frame_locals) +
                                          bytes);
}
inline stack_value get_local(int k) { return lang_thread.run_frame_locals[k]; }
inline void set_local(int k, const stack_value &value) { lang_thread.run_frame_locals[k] = value; }
inline int local_global_offset(int k) { return lang_thread.run_stack_base + k - 1; }
inline stack_value get_slot_value(int g) { return lang_thread.run_stack_slots[g + 2]; }
inline void set_slot_value(int g, const stack_value &value) {
  lang_thread.run_stack_slots[g + 2] = value;
}
inline void copy_slots(int from, int to, int n) {  // ascending order
  stack_value *s = lang_thread.run_stack_slots;
  for (int i = 0; i < n; i++) s[to + 2 + i] = s[from + 2 + i];
}

// Typed readers: one payload without its tag. "byte" is the boolean or
// char byte; "index" the stack index and "pointer" the unit value (the
// two word payloads).
// Each reads its payload in place, without a copy of the whole slot.
#define STACK_READERS(type, name, payload)                                               \
  inline type get_var_##name(int offset, int static_hops, int dynamic_hops) {            \
    return static_cast<type>(                                                            \
        lang_thread.run_stack_slots[var_slot(offset, static_hops, dynamic_hops)].payload); \
  }                                                                                      \
  inline type get_local_##name(int k) {                                                  \
    return static_cast<type>(lang_thread.run_frame_locals[k].payload);                   \
  }                                                                                      \
  inline type get_slot_##name(int g) {                                                   \
    return static_cast<type>(lang_thread.run_stack_slots[g + 2].payload);                \
  }

STACK_READERS(bool, boolean, byte_ != 0)
STACK_READERS(char, char, byte_)
STACK_READERS(unsigned char, byte, byte_)
STACK_READERS(int32_t, integer, integer)
STACK_READERS(float, scalar, scalar)
STACK_READERS(complex_parts, complex, complex_)
STACK_READERS(vec3, vector, vector_)
STACK_READERS(int32_t, index, index)
STACK_READERS(ast_node *, pointer, unit)

#undef STACK_READERS

// Value constructors; payload words beyond the value are zero.
static_assert(sizeof(stack_value) == 24 && offsetof(stack_value, complex_) == 8);
static_assert(std::endian::native == std::endian::little);

// A value from its three 8-byte words: the tag (padding zero), then the
// payload. Whole-word stores let a copy read them back without a stall.
inline stack_value words_value(int32_t tag, uint64_t w1, uint64_t w2) {
  const uint64_t w[3] = {uint32_t(tag), w1, w2};
  stack_value v;
  std::memcpy(static_cast<void *>(&v), w, sizeof v);
  return v;
}

// A whole slot copied word by word, as the constructors above store it:
// a value stored in 8-byte words and read back at once by a 16-byte read
// waits for its stores to reach the cache (a store is not forwarded to a
// wider read), which on a chain of copies (a = b; b = t in a loop) costs
// more than the copy. The empty instructions keep the compiler from
// joining the words.
inline void copy_value(stack_value &to, const stack_value &from) {
  const char *p = reinterpret_cast<const char *>(&from);
  char *q = reinterpret_cast<char *>(&to);
  uint64_t w0, w1, w2;
  std::memcpy(&w0, p, 8);
  asm("" : "+r"(p));
  std::memcpy(&w1, p + 8, 8);
  asm("" : "+r"(p));
  std::memcpy(&w2, p + 16, 8);
  std::memcpy(q, &w0, 8);
  asm("" : "+r"(q));
  std::memcpy(q + 8, &w1, 8);
  asm("" : "+r"(q));
  std::memcpy(q + 16, &w2, 8);
}

// A zeroed value of the tag, padding included.
inline stack_value tagged_value(int32_t tag) { return words_value(tag, 0, 0); }

inline stack_value make_boolean_value(bool b) { return words_value(boolean_tag, b ? 1 : 0, 0); }
inline stack_value make_char_value(char c) {
  return words_value(char_tag, static_cast<unsigned char>(c), 0);
}
inline stack_value make_integer_value(int32_t n) { return words_value(integer_tag, uint32_t(n), 0); }
inline stack_value make_scalar_value(double s) {  // narrowed to float
  return words_value(scalar_tag, std::bit_cast<uint32_t>(float(s)), 0);
}
inline stack_value make_complex_value(double real, double imag) {
  return words_value(complex_tag, std::bit_cast<uint64_t>(real), std::bit_cast<uint64_t>(imag));
}
inline stack_value make_vector_value(vec3 v) {
  uint64_t xy = uint64_t(std::bit_cast<uint32_t>(v.x)) | uint64_t(std::bit_cast<uint32_t>(v.y)) << 32;
  return words_value(vector_tag, xy, std::bit_cast<uint32_t>(v.z));
}
inline stack_value make_index_value(int32_t g) { return words_value(index_tag, uint32_t(g), 0); }
inline stack_value make_unit_value(ast_node *unit) {
  return words_value(unit_tag, uint64_t(reinterpret_cast<uintptr_t>(unit)), 0);
}

// Frames and reservations, which grow the array only when its room runs
// out. Whether slot top + n lies below the capacity and in the range of a
// global offset, so n slots can be taken without growing.
inline bool stack_room_at_hand(int n) {
  int64_t wanted = int64_t(lang_thread.run_stack_top) + n;
  return n >= 0 && wanted < lang_thread.run_stack_capacity && wanted <= int64_t(INT32_MAX);
}

inline void reserve_slots(int n) {
  if (!stack_room_at_hand(n)) make_room_for_slots(n);
  const stack_value zero = words_value(0, 0, 0);
  stack_value *s = lang_thread.run_stack_slots + lang_thread.run_stack_top;
  for (int i = 0; i < n; i++) s[i] = zero;
  lang_thread.run_stack_top += n;
}

inline int push_linked_frame(int link) {
  if (!stack_room_at_hand(2)) make_room_for_slots(2);
  stack_value *s = lang_thread.run_stack_slots + lang_thread.run_stack_top;
  s[0] = make_integer_value(link);
  s[1] = make_integer_value(lang_thread.run_stack_base);
  set_frame_base(lang_thread.run_stack_top);
  lang_thread.run_frame_serials[lang_thread.run_stack_base] = ++lang_thread.run_last_frame_serial;
  lang_thread.run_stack_top += 2;
  lang_thread.run_stack_depth++;
  return lang_thread.run_stack_top;
}

inline int push_frame(int static_hops) { return push_linked_frame(static_base(static_hops)); }

// The frame of a call whose n locals are all stored before any is read:
// they are left as they are. A frame that is not numbered keeps serial 0,
// as if none were based there: for the frames whose serial nothing asks
// (those that declare no unit).
template <bool zeroed, bool numbered = true>
inline void push_frame_in_room(int link, int n);
template <bool zeroed, bool numbered = true>
inline void push_frame_of(int link, int n) {
  if (n < 0 || !stack_room_at_hand(n + 2)) {
    push_call_frame_growing(link, n);
    return;
  }
  push_frame_in_room<zeroed, numbered>(link, n);
}
// push_frame_of once its room (n >= 0) is known to be at hand.
template <bool zeroed, bool numbered>
inline void push_frame_in_room(int link, int n) {
  stack_value *s = lang_thread.run_stack_slots + lang_thread.run_stack_top;
  s[0] = make_integer_value(link);
  s[1] = make_integer_value(lang_thread.run_stack_base);
  set_frame_base(lang_thread.run_stack_top);
  if constexpr (numbered)
    lang_thread.run_frame_serials[lang_thread.run_stack_base] = ++lang_thread.run_last_frame_serial;
  if constexpr (zeroed) {
    const stack_value zero = words_value(0, 0, 0);
    for (int i = 0; i < n; i++) s[2 + i] = zero;
  }
  lang_thread.run_stack_top += 2 + n;
  lang_thread.run_stack_depth++;
}
inline void push_call_frame(int link, int n) { push_frame_of<true>(link, n); }
inline void push_bound_frame(int link, int n) { push_frame_of<false>(link, n); }
inline void push_unnumbered_frame(int link, int n) { push_frame_of<false, false>(link, n); }

// Makes the slots on top, whose links and n locals a caller has stored
// (with room for them taken), the current frame: pushed as it lies and
// not numbered.
inline void enter_stored_frame(int n) {
  set_frame_base(lang_thread.run_stack_top);
  lang_thread.run_stack_top += 2 + n;
  lang_thread.run_stack_depth++;
}

// Debugging aids, through the console.
void print_stack_value(stack_value value);
void dump_stack();  // kept without a caller: a debugging aid
// Kept without a caller: a debugging aid.
void print_var_address(int offset, int static_hops, int dynamic_hops);
