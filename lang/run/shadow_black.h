// Which bound shaders surely give black inside a shadow ray, so that a
// shadow ray meeting only them needs no nearest hit: any hit before the
// light answers as the shader would.
//
// The test reads the shader's text as it runs inside a shadow ray, where
// the light built-ins see no light (light_number 0, light_direction and
// light_intensity zero), reflect gives zero and ambient_color reads black.
// It follows the values of the shader's locals as ranges (bounds and
// whether NaN may come) through the statements that run there: a for
// loop whose first bound lies above its last is skipped, an if with a
// known condition takes its one branch; a loop that may run has every
// local it stores made unknown. The shader passes when its result is zero
// in every component and never NaN, whatever its arguments and the
// point, and nothing that runs can stop the run or loop for ever: only
// literals, locals, built-in variables, arithmetic whose integer divisors
// can not be zero, the one-operand functions that never stop and the
// built-ins marked below run. A call of a unit of the program, a while
// loop, a switch, arrays, records, strings and complex values are not
// followed: the shader then does not pass. (A zero that the shader gives
// may be negative; the any-hit walk's black is positive.)
//
// Whether the shader has no effect is purity's (purity.h), asked apart.
#pragma once

#include "lang/core/prim_binding.h"
#include "lang/core/syntax_tree.h"

// What a built-in function gives inside a shadow ray, where it never
// stops: a value known only by its type; the same but only when called
// with no argument (its parameters take their defaults); zero in every
// component; true. Built-ins not marked are not followed.
enum class prim_in_shadow { not_followed, any_value, any_value_by_defaults, zero, true_value };

// Marks what the built-in gives inside a shadow ray. A built-in variable
// reads any value unless marked zero.
void mark_prim_in_shadow(prim_index index, prim_in_shadow answer);

// Whether the bound shader's call (a shader statement, its arguments
// frozen), run inside a shadow ray, ends without a stop and gives zero,
// as above. Decided once per call until reset_shadow_black.
bool black_in_shadow_call(const ast_node *call);

// Forgets the answers of the last translation.
void reset_shadow_black();
