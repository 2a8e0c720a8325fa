// Parser utilities shared by the program, declaration, statement and
// expression parsers: the parse flags, token expectation, the error
// report, identifier declaration and use, and the literal parsers.
//
// Every parsing routine returns at once when parse_ok is clear, so the
// first error ends the whole parse after its report and message.
#pragma once

#include "lang/core/data_types.h"
#include "lang/front/scanner.h"
#include "lang/front/scope_stack.h"
#include "lang/front/tokens.h"

#include <string>

struct ast_node;

// The parse flags; reset_parse_flags clears them all (parse_ok set).
extern bool parse_ok;           // no error yet
extern bool message_printed;    // an error message has been printed
extern bool declaration_error;  // an identifier or header error occurred
extern bool in_static_decl;     // initial values may use statics and literals only
extern bool param_section;      // declaring parameter, "with" or "return" names
extern bool return_section;     // declaring returned values
extern bool builtin_decls;      // declaring the built-ins of kepl_prims
extern bool builtin_params;     // declaring the parameters of a built-in unit
extern int statics_count;       // statics of the current outermost unit
extern bool with_block_mode;    // parsing a call's "with" block
extern bool return_block_mode;  // parsing a call's "return" block
extern bool assignment_target;  // resolving the target of a "with" block assignment

void reset_parse_flags();

// Nesting: the parsers, the checks and the translation walk the tree
// recursively, and the compiled closures nest as the tree does, so a tree
// nested past what the native stack bears would overflow it. Each
// nested primary (parentheses, not, negation, a call's argument), each
// operator of a chain (a left-deep subtree as deep as the chain is long),
// each nested statement list and each nested unit counts one level; past
// max_parse_nesting levels the parse stops with an error at the token.
constexpr int max_parse_nesting = 1000;
extern int parse_nesting;

// Enters one level: false, after the parse error, past the limit. Each
// entry is left by leave_nesting, whatever its outcome.
bool enter_nesting();
inline void leave_nesting() { parse_nesting--; }

// One level for the lifetime of a parsing routine.
struct nesting_level {
  bool ok = enter_nesting();
  ~nesting_level() { leave_nesting(); }
};

// The levels of a chain's operators, left when the chain is parsed.
struct nesting_chain {
  int levels = 0;
  bool add() {
    levels++;
    return enter_nesting();
  }
  ~nesting_chain() { parse_nesting -= levels; }
};

// Prints the position report of the current token and clears parse_ok.
void report_error_position();
// The position report, then message; sets message_printed.
void parse_error(const char *message);
// The same with two message lines.
void parse_error2(const char *line1, const char *line2);

// Moves past a current token of that kind (never past the end of the
// file); otherwise reports "Expected " and the kind's printed name.
bool expect_token(token_kind kind);

// True when the current token is of that kind.
inline bool token_is(token_kind kind) { return current_token.kind == kind; }

// An identifier node for a resolved name.
ast_node *new_identifier_node(id_address address, decl_attributes *attrs);

// Resolves the current identifier into an identifier node (no index
// list); false after an error. The address is given too.
bool parse_identifier_use(ast_node **node, decl_attributes **attrs, id_address *address);

// The literal parsers; each makes its literal node.
bool parse_boolean_literal(ast_node **node);
bool parse_char_literal(ast_node **node);
bool parse_integer_literal(ast_node **node);
bool parse_scalar_literal(ast_node **node);
bool parse_string_literal(ast_node **node);

// A string_lit node of the current string token (which must be one).
ast_node *new_string_node_of_token();
// The whole text of the current string token.
std::string string_token_text();

// A char_lit node of the first character of the current string token.
ast_node *new_char_node_of_token();
