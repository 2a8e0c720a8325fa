// The result-type tables of the binary operators.
//
// Each table maps a (left, right) pair of expression types to the type of
// the result, or error_exp when the operator does not take that pair.
#pragma once

#include "lang/core/data_types.h"
#include "lang/front/tokens.h"

// Fills the tables. Runs before each parse.
void init_type_tables();

// The result type of a binary operator token ("=", "<>", "<", ">", "<=",
// ">=", "+", "-", "*", "/", div, mod, "^") for its operand types. Any
// other token is a case not handled.
exp_type result_exp_type(token_kind op, exp_type left, exp_type right);
