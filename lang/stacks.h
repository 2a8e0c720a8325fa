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
// The array moves when it grows. Nothing here hands out a pointer or a
// reference into it: every access copies a whole stack_value, and every
// holder keeps indices across anything that can push.
#pragma once

#include <cstdint>

#include "scene/vectors.h"

struct ast_node;

// value_tag: tags 0 to 5 equal the expression types 0 to 5; 6 is unused.
enum : int32_t {
  boolean_tag = 0,  // byte, 1 = true
  char_tag = 1,     // byte
  integer_tag = 2,  // int32; enum values count from 1
  scalar_tag = 3,   // float
  complex_tag = 4,  // two doubles, real then imaginary
  vector_tag = 5,   // vec3
  index_tag = 7,    // int32 global offset of another slot
  unit_tag = 8      // a unit declaration node
};

struct complex_parts {
  double real, imag;
};

// One slot of the stack, also the value of an expression (24 bytes).
struct stack_value {
  int32_t value_tag;
  union {
    complex_parts complex_;  // first, so a zeroed value is zero throughout
    unsigned char byte_;
    int32_t integer;
    float scalar;
    vec3 vector_;
    int32_t index;
    ast_node *unit;
  };
};

// Stack management.
void init_stack();          // reset: 256 slots, the global frame at base 1
void new_stack(int64_t n);  // a fresh array of n slots
void grow_stack();          // doubles the capacity, keeping every slot
void push_value(stack_value value);
void reserve_slots(int n);        // n zeroed slots on top; n < 0: "stack error"
int push_frame(int static_hops);  // returns the new top
void pop_frame();
int static_base(int n);  // base reached by n static links
void set_static_link(int b);
int frame_locals();  // slots of the current frame above its links
stack_value stack_slot(int i);

// Room for n more slots without stopping: false when the top would pass
// the range of a global offset or the memory cannot be had. Callers with
// their own message (array declarations) ask before reserve_slots.
bool stack_room_for(int64_t n);

// Module state, read-only.
int stack_top();
int stack_base();
int stack_depth();
int64_t stack_capacity();

// Access by variable address, by local offset of the current frame and by
// global offset. Each copies a whole value.
stack_value get_var(int offset, int static_hops, int dynamic_hops);
void set_var(int offset, int static_hops, int dynamic_hops, stack_value value);
int var_index(int offset, int static_hops, int dynamic_hops);
stack_value get_local(int k);
void set_local(int k, stack_value value);
int local_global_offset(int k);
stack_value get_slot_value(int g);
void set_slot_value(int g, stack_value value);
void copy_slots(int from, int to, int n);  // ascending order

// Typed readers: one payload without its tag. "byte" is the boolean or
// char byte; "index" the stack index and "pointer" the unit value (the
// two word payloads).
bool get_var_boolean(int offset, int static_hops, int dynamic_hops);
char get_var_char(int offset, int static_hops, int dynamic_hops);
unsigned char get_var_byte(int offset, int static_hops, int dynamic_hops);
int32_t get_var_integer(int offset, int static_hops, int dynamic_hops);
float get_var_scalar(int offset, int static_hops, int dynamic_hops);
complex_parts get_var_complex(int offset, int static_hops, int dynamic_hops);
vec3 get_var_vector(int offset, int static_hops, int dynamic_hops);
int32_t get_var_index(int offset, int static_hops, int dynamic_hops);
ast_node *get_var_pointer(int offset, int static_hops, int dynamic_hops);

bool get_local_boolean(int k);
char get_local_char(int k);
unsigned char get_local_byte(int k);
int32_t get_local_integer(int k);
float get_local_scalar(int k);
complex_parts get_local_complex(int k);
vec3 get_local_vector(int k);
int32_t get_local_index(int k);
ast_node *get_local_pointer(int k);

bool get_slot_boolean(int g);
char get_slot_char(int g);
unsigned char get_slot_byte(int g);
int32_t get_slot_integer(int g);
float get_slot_scalar(int g);
complex_parts get_slot_complex(int g);
vec3 get_slot_vector(int g);
int32_t get_slot_index(int g);
ast_node *get_slot_pointer(int g);

// Value constructors; payload words beyond the value are zero.
stack_value make_boolean_value(bool b);
stack_value make_char_value(char c);
stack_value make_integer_value(int32_t n);
stack_value make_scalar_value(double s);  // narrowed to float
stack_value make_complex_value(double real, double imag);
stack_value make_vector_value(vec3 v);
stack_value make_index_value(int32_t g);
stack_value make_unit_value(ast_node *unit);

// Debugging aids, through the console.
void print_stack_value(stack_value value);
void dump_stack();
void print_var_address(int offset, int static_hops, int dynamic_hops);
