// The binding of a call whose sections store only constants.
//
// A call binds its callee's frame by running, in order, the clearing of
// the declared slots, the parameter section, the with statements, the
// call's arguments and the return section. A section that only stores
// literals into the new frame's own slots stores the same values at every
// call; its plan keeps those values so that a call copies them instead
// of running the section. A section with anything else in it runs as
// statements, as without a plan.
#pragma once

#include "lang/core/stack_values.h"

#include <vector>

struct ast_node;

// One store into local `local` of the new frame.
struct plan_store {
  int local;
  stack_value value;
};

// The sections of a call's binding, in the order they run.
enum plan_section : int {
  cleared_slots, param_section, with_section, arg_section, return_section, plan_sections
};

struct call_plan {
  // What the plan was made from: the unit run, its declarations and the
  // call's argument list. A plan that no longer matches is made again.
  const ast_node *unit = nullptr;
  const ast_node *decls = nullptr;
  const ast_node *args = nullptr;
  bool constant[plan_sections]{};
  int first[plan_sections]{};  // stores of a constant section: first .. last - 1
  int last[plan_sections]{};
  std::vector<plan_store> stores;
};
