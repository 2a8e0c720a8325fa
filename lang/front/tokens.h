// Token kinds, their printed names and the keyword spellings.
#pragma once

#include "lang/core/strings.h"

#include <string>

// Kinds whose names are C++ keywords or standard-library names carry a
// trailing underscore.
enum class token_kind : int {
  is, with, each, within, if_, then, else_, elsif, switch_, case_,
  while_, for_, do_, return_, end_, read, readln, write, writeln, fopen_,
  fread_, freadln, fwrite_, fwriteln, fclose_, feof_, const_, var, static_, type,
  boolean, char_, integer, scalar, complex_, vector_, procedure, function_, shader, object,
  picture, anim, include, true_, false_, and_, or_, not_, integer_literal, scalar_literal,
  string_literal, identifier, left_paren, right_paren, left_bracket, right_bracket, semicolon,
  colon, assign, period,
  comma, dot_dot, greater, less, equal, not_equal, greater_equal, less_equal, plus, minus,
  times, divide, div_, mod, power, dot, cross, parallel, perpendicular, sin_,
  cos_, tan_, asin_, acos_, atan_, ln, exp_, log_, sqr, sqrt_,
  trunc_, round_, abs_, sign, chr_tok, ord_tok, real_, imag_, smaller_tok, larger_tok,
  clamp_tok, arctan_tok, noise_tok, vnoise_tok, min_, max_, error, eof,
};

constexpr int token_kind_count = 108;

// The current token's kind and, by kind, its value.
struct token {
  token_kind kind;
  int integer_value;         // integer_literal
  float scalar_value;        // scalar_literal
  string_value string_text;  // string_literal
  std::string identifier;    // identifier: the lower-cased text
  char error_char;           // error: the offending character
};

// The kind of number n; any other number prints "Error - no token_kind
// of value %d\n" and gives the error kind.
token_kind to_token_kind(int n);

// Prints the kind's name, with the value for literals, identifiers and
// error tokens.
void print_token_kind(const token &t);

// The word that scans as the keyword of kind, or null when kind is no
// keyword (81 kinds are).
constexpr int keyword_count = 81;
const char *keyword_spelling(token_kind kind);
