// The tagged value of the interpreter: one slot of the run-time stack,
// and also the value of an expression.
#pragma once

#include "base/vectors.h"

#include <cstdint>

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
