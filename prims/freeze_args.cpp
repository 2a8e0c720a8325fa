// Freezing the arguments of bound shaders.
#include "prims/freeze_args.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/stacks.h"
#include "lang/run/compiled.h"
#include "lang/run/eval_exps.h"

namespace {
// The value a literal of the value's type holds when the value is
// written into it: what a frozen leaf reads from then on.
stack_value literal_of_value(const stack_value &v) {
  switch (v.value_tag) {
    case boolean_tag: return make_boolean_value(v.byte_ != 0);
    case char_tag: return make_char_value(char(v.byte_));
    case integer_tag: return make_integer_value(v.integer);
    case scalar_tag: return make_scalar_value(v.scalar);
    case complex_tag: return make_complex_value(v.complex_.real, v.complex_.imag);
    case vector_tag: return make_vector_value(v.vector_);
    default: CASE_NOT_HANDLED();
  }
}

[[noreturn]] void bad_argument(const char *what) {
  console_printf("Error - a shader bound to an object can not take %s\n", what);
  console_printf("        argument: pass the values it needs instead.\n");
  fatal_exit();
}

// The frame of a call's arguments: its static link is the frame that
// holds the callee's name.
void push_arguments_frame(const freeze_step &step) {
  if (step.dynamic_hops == 0) {
    push_frame(step.static_hops);
  } else {
    int base = var_index(step.offset, step.static_hops, step.dynamic_hops) - step.offset + 1;
    push_frame(0);
    set_static_link(base);
  }
}
}  // namespace

bound_shader *bind_shader(const ccall *call) {
  bound_shader *shader = new bound_shader{call, {}};
  shader->frozen.reserve(size_t(call->frozen_count));
  for (const freeze_step &step : call->freeze) {
    switch (step.op) {
      case freeze_op::push_call: push_arguments_frame(step); break;
      case freeze_op::pop_call: pop_frame(); break;
      case freeze_op::refuse_external: bad_argument("an external");
      case freeze_op::refuse_array: bad_argument("an array");
      case freeze_op::leaf: shader->frozen.push_back(literal_of_value(run_exp(step.leaf))); break;
    }
  }
  return shader;
}

void free_bound_shader(bound_shader *shader) { delete shader; }
