// The expression parser: typed syntax trees for KEPL expressions.
//
// Every routine returns the exp_type of what it parsed (error_exp when
// the operands of an operator do not go together) and gives the tree
// through its first argument; `wanted` is the type the context asks for,
// error_exp meaning any. The wanted type drives juxtaposition: where a
// complex or a vector (or anything) is wanted, scalar primaries written
// side by side make one value (1 2 3 is a vector).
#pragma once

#include "lang/core/data_types.h"
#include "lang/front/tokens.h"

struct ast_node;

// A full expression: or, and, relations and everything below.
exp_type parse_or_exp(ast_node **tree, exp_type wanted);
exp_type parse_additive_exp(ast_node **tree, exp_type wanted);

// Typed entry points: parse, check the type (converting integers to
// scalars and scalars to complex numbers where wanted), or report and
// null the tree. True when the tree has the type.
bool parse_boolean_exp(ast_node **tree);
bool parse_char_exp(ast_node **tree);
bool parse_integer_exp(ast_node **tree);
bool parse_scalar_exp(ast_node **tree);
bool parse_complex_exp(ast_node **tree);
bool parse_vector_exp(ast_node **tree);

// An expression for a declared name, by the kind of its data form.
bool parse_typed_exp(ast_node **tree, decl_attributes *attrs);

// A value of an enumeration (its form): an enumerator or a variable of it.
bool parse_enum_exp(ast_node **tree, data_form *form);

// A write item of any type ("this is not a valid expression" otherwise).
bool parse_write_item(ast_node **tree);

// A variable use with its index list; a reference parameter comes
// wrapped in a deref_op. attrs gives the (element) attributes.
bool parse_variable_ref(ast_node **tree, decl_attributes **attrs);

// The arguments of a call of the unit whose attributes are given: one
// assignment per parameter, appended from *list / *tail.
bool parse_call_args(ast_node **list, ast_node **tail, decl_attributes *unit);

// The callee, its reference and the arguments of a function or shader
// call (no "with" or "return" block): the arguments resolve in the
// caller's scope, outside every call being parsed.
bool parse_callee_args(ast_node *call, ast_node *ref, decl_attributes *attrs);

// Reports and gives false when two forms differ (dimension counts, base
// element forms, forms).
bool check_same_data_form(const data_form *a, const data_form *b);

// The declaration node of the unit found at a resolved callee address,
// and the parse-time frame of a call: pushed with the callee's static
// hops around its arguments and blocks.
ast_node *callee_declaration(const ast_node *callee_ref, decl_attributes *attrs);
void push_call_frame(const ast_node *callee_ref);
void pop_call_frame();

// Records the declaration node of a unit name (the parser's fallback when
// the parse-time frames cannot answer).
void remember_unit_declaration(decl_attributes *attrs, ast_node *decl);
void reset_unit_declarations();

// True when the current token can start a scalar primary.
bool starts_scalar_primary();
