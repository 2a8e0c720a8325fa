#include "lang/front/scanner.h"

#include "base/bit_sets.h"
#include "base/hashtables.h"
#include "lang/front/source_files.h"

#include <cmath>
#include <cstdint>

token current_token;

namespace {
hashtable *keyword_table = nullptr;
bit_set identifier_chars;  // letters, digits and "_"

// A "." or ".." already read after a number or a minus, given by the
// next call.
token_kind pending_kind = token_kind::eof;
bool has_pending = false;
int pending_column = 1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return set_member(static_cast<unsigned char>(c), &identifier_chars);
}
bool is_identifier_start(char c) { return is_identifier_char(c) && !is_digit(c); }
bool is_white(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }

void clear_token(token_kind kind) {
  current_token.kind = kind;
  current_token.integer_value = 0;
  current_token.scalar_value = 0;
  clear_string_value(&current_token.string_text);
  current_token.identifier.clear();
  current_token.error_char = 0;
}

void error_token(char c) {
  clear_token(token_kind::error);
  current_token.error_char = c;
}

// Skips white space and comments; comments nest, and one still open at
// the end of the file ends there.
void skip_blanks() {
  for (;;) {
    if (is_white(current_char)) {
      advance_char();
    } else if (current_char == '{') {
      int depth = 0;
      do {
        if (current_char == '{') depth++;
        if (current_char == '}') depth--;
        advance_char();
      } while (depth > 0 && current_char != end_of_file_char);
    } else {
      return;
    }
  }
}

void scan_identifier() {
  std::string text;
  while (is_identifier_char(current_char) && int(text.size()) <= max_identifier_length)
    text += take_char();
  if (int(text.size()) > max_identifier_length) {
    // Too long: the character after the first 40 is the error value.
    error_token(take_char());
    return;
  }
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  clear_token(token_kind::identifier);
  int kind = 0;
  if (keyword_table && lookup_name(keyword_table, text, &kind))
    current_token.kind = to_token_kind(kind);
  current_token.identifier = text;
}

void scan_string() {
  advance_char();
  clear_token(token_kind::string_literal);
  while (current_char != '\'') {
    if (current_char == end_of_file_char) {
      free_string_value(&current_token.string_text);
      error_token(end_of_file_char);
      return;
    }
    append_string_char(&current_token.string_text, take_char());
  }
  advance_char();
}

// The exponent of a scalar literal: the current character is "E" or "e".
// Gives false, with the offending character in the token, when no digit
// follows the sign.
bool scan_exponent(float *value) {
  advance_char();
  bool negative = false;
  if (current_char == '+' || current_char == '-') negative = take_char() == '-';
  if (!is_digit(current_char)) {
    error_token(current_char);
    return false;
  }
  float e = 0;
  while (is_digit(current_char)) e = e * 10 + float(take_char() - '0');
  // Once p is infinite more factors change nothing; a zero stays zero
  // rather than becoming inf * 0.
  float p = 1.0f;
  for (float i = 0; i < e && !std::isinf(p); i++) p = p * 10;
  if (*value != 0) *value = negative ? *value / p : p * *value;
  return true;
}

// A number literal, or "." or "..", from the current character (a digit
// or "."). With negative the literal's value is negated; dots that start
// no number then give the minus token, the dots coming next.
void scan_number(bool negative) {
  // An integer literal's digits wrap in 32 bits; a scalar literal's whole
  // part is gathered apart, in double, so that one past 2^31 keeps its
  // size and sign (below it the two give the same float).
  std::uint32_t whole = 0;
  double whole_scalar = 0;
  bool has_digits = false;
  while (is_digit(current_char)) {
    const int digit = take_char() - '0';
    whole = whole * 10 + std::uint32_t(digit);
    whole_scalar = whole_scalar * 10 + digit;
    has_digits = true;
  }
  if (current_char != '.') {
    clear_token(token_kind::integer_literal);
    current_token.integer_value = std::int32_t(negative ? 0u - whole : whole);
    return;
  }
  int dot_column = line_column;
  advance_char();
  if (has_digits ? current_char == '.' : !is_digit(current_char)) {
    token_kind dots = token_kind::period;
    if (current_char == '.') {
      advance_char();
      dots = token_kind::dot_dot;
    }
    // "1..5" gives the integer and keeps ".." for the next call, and so
    // does a minus before dots without digits.
    if (has_digits || negative) {
      pending_kind = dots;
      has_pending = true;
      pending_column = dot_column;
    }
    if (has_digits) {
      clear_token(token_kind::integer_literal);
      current_token.integer_value = std::int32_t(negative ? 0u - whole : whole);
    } else {
      clear_token(negative ? token_kind::minus : dots);
    }
    return;
  }
  float fraction = 0, scale = 0.1f;
  while (is_digit(current_char)) {
    fraction = float(float(take_char() - '0') * scale + fraction);
    scale = float(scale / 10);
  }
  float value = float(float(whole_scalar) + fraction);
  if ((current_char == 'e' || current_char == 'E') && !scan_exponent(&value)) return;
  clear_token(token_kind::scalar_literal);
  current_token.scalar_value = negative ? -value : value;
}

void scan_operator() {
  char c = take_char();
  token_kind kind = token_kind::error;
  switch (c) {
    case '(': kind = token_kind::left_paren; break;
    case ')': kind = token_kind::right_paren; break;
    case '*': kind = token_kind::times; break;
    case '+': kind = token_kind::plus; break;
    case ',': kind = token_kind::comma; break;
    case '/': kind = token_kind::divide; break;
    case ';': kind = token_kind::semicolon; break;
    case '=': kind = token_kind::equal; break;
    case '[': kind = token_kind::left_bracket; break;
    case ']': kind = token_kind::right_bracket; break;
    case '^': kind = token_kind::power; break;
    case ':':
      kind = token_kind::colon;
      if (current_char == '=') kind = (advance_char(), token_kind::assign);
      break;
    case '<':
      kind = token_kind::less;
      if (current_char == '=') kind = (advance_char(), token_kind::less_equal);
      else if (current_char == '>') kind = (advance_char(), token_kind::not_equal);
      break;
    case '>':
      kind = token_kind::greater;
      if (current_char == '=') kind = (advance_char(), token_kind::greater_equal);
      break;
    case '-':
      if (is_digit(current_char) || current_char == '.') {
        scan_number(true);
        return;
      }
      kind = token_kind::minus;
      break;
  }
  clear_token(kind);
}

bool is_operator_char(char c) {
  switch (c) {
    case '(': case ')': case '*': case '+': case ',': case '-': case '/':
    case ':': case ';': case '<': case '=': case '>': case '[': case ']': case '^':
      return true;
  }
  return false;
}
}  // namespace

void init_scanner() {
  line_column = 1;
  token_col = 1;
  include_level = 0;
  has_pending = false;
  free_keyword_table();
  keyword_table = new_hashtable();
  for (int k = 0; k < token_kind_count; k++)
    if (const char *word = keyword_spelling(to_token_kind(k))) insert_name(keyword_table, word, k);
  clear_set(&identifier_chars, 0);
  set_add_range(&identifier_chars, 'a', 'z');
  set_add_range(&identifier_chars, 'A', 'Z');
  set_add_range(&identifier_chars, '0', '9');
  set_add(&identifier_chars, '_');
  next_token();
}

void next_token() {
  if (has_pending) {
    has_pending = false;
    token_col = pending_column;
    clear_token(pending_kind);
    return;
  }
  skip_blanks();
  token_col = line_column;
  char c = current_char;
  if (is_identifier_start(c)) {
    scan_identifier();
  } else if (c == '\'') {
    scan_string();
  } else if (is_digit(c) || c == '.') {
    scan_number(false);
  } else if (c == end_of_file_char) {
    clear_token(token_kind::eof);
  } else if (is_operator_char(c)) {
    scan_operator();
  } else {
    error_token(take_char());
  }
}

token take_token() {
  token t = current_token;
  next_token();
  return t;
}

void free_keyword_table() {
  free_hashtable(keyword_table);
  keyword_table = nullptr;
}

int token_column() { return token_col; }

void advance_char() {
  if (current_char != end_of_file_char) advance_source_char();
}

char take_char() {
  char c = current_char;
  advance_char();
  return c;
}
