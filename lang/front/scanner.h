// The scanner: turns the characters of the current source file into
// tokens. There is one current token, which next_token overwrites.
//
// KEPL is case-insensitive: identifiers are lower-cased before they are
// looked up, so keywords match in any case. The scanner never stops the
// parse: bad input becomes error tokens, which the parser reports.
#pragma once

#include "lang/front/tokens.h"

// Identifiers scan up to this many characters; one more gives an error token.
constexpr int max_identifier_length = 39;

extern token current_token;

// Resets the position, builds the keyword table and scans the first
// token. Called once per parse, after the main file is open.
void init_scanner();
// Scans the next token into current_token.
void next_token();
// Returns a copy of the current token and scans the next one.
token take_token();  // kept without a caller: nothing calls it yet
// Frees the keyword table (end of the parse).
void free_keyword_table();

// The column where the current token started.
int token_column();
// The character step with position tracking; never steps past the end of
// the file.
void advance_char();
// The current character; steps past it.
char take_char();
