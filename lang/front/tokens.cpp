/*
 * Maps token kinds to text and numbers to token kinds. One table of printed names, indexed by the
 * kind's number, serves both the printing of tokens and the keyword spellings; a short list
 * overrides it where the scanned word differs. The order of token_kind in the header therefore
 * carries meaning: the name table and the keyword ranges both depend on it.
 */
#include "lang/front/tokens.h"

#include "base/console.h"
#include "base/enum_names.h"

namespace {
// Entries must stay in enum order: dot is kind 75 and must be entry 75. A missing entry would
// shift the later names and leave a null at the end.
const char *const token_kind_names[token_kind_count] = {
    "is", "with", "each", "within", "if", "then", "else", "elsif", "switch", "case",
    "while", "for", "do", "return", "end", "read", "readln", "write", "writeln", "fopen",
    "fread", "freadln", "fwrite", "fwriteln", "fclose", "feof", "const", "var", "static", "type",
    "boolean", "char", "integer", "scalar", "complex", "vector", "procedure", "function", "shader",
    "object", "picture", "anim", "include", "true", "false", "and", "or", "not",
    "<integer>", "<scalar>", "<string>", "<identifier>",
    "(", ")", "[", "]", ";", ":", ":=", ".", ",", "..", ">", "<", "=", "<>", ">=", "<=",
    "+", "-", "*", "/", "div", "mod", "^", "dot", "cross", "parallel", "perpendicular",
    "sin", "cos", "tan", "asin", "acos", "atan", "ln", "exp", "log", "sqr", "sqrt",
    "trunc", "round", "abs", "sign", "chr_tok", "ord_tok", "real", "imag",
    "smaller_tok", "larger_tok", "clamp_tok", "arctan_tok", "noise_tok", "vnoise_tok",
    "min", "max", "<error>", "eof",
};
}  // namespace

const char *keyword_spelling(token_kind kind) {
  // Kinds 0..47, div, mod and dot..max scan as keywords; these are the
  // words that differ from the printed name.
  static const struct {
    token_kind kind;
    const char *word;
  } other_spellings[] = {
      {token_kind::var, "external"},       {token_kind::type, "enum"},
      {token_kind::chr_tok, "chr"},        {token_kind::ord_tok, "ord"},
      {token_kind::smaller_tok, "smaller"}, {token_kind::larger_tok, "larger"},
      {token_kind::clamp_tok, "clamp"},    {token_kind::arctan_tok, "arctan"},
      {token_kind::noise_tok, "noise"},    {token_kind::vnoise_tok, "vnoise"},
  };
  int k = int(kind);
  // The ranges give 48 + 2 + 31 = 81 kinds, matching keyword_count. A keyword added outside them
  // would get null.
  bool keyword = (k >= 0 && k <= int(token_kind::not_)) || kind == token_kind::div_ ||
                 kind == token_kind::mod || (k >= int(token_kind::dot) && k <= int(token_kind::max_));
  // Returning here also keeps out-of-range kinds from indexing the table.
  if (!keyword) return nullptr;
  for (const auto &other : other_spellings)
    if (other.kind == kind) return other.word;
  return token_kind_names[k];
}

token_kind to_token_kind(int n) {
  // 107 gives eof, while 108 and -1 give the error kind.
  if (n < 0 || n >= token_kind_count) {
    console_printf("Error - no token_kind of value %d\n", n);
    return token_kind::error;
  }
  return static_cast<token_kind>(n);
}

void print_token_kind(const token &t) {
  switch (t.kind) {
    case token_kind::integer_literal:
      // The number is padded to 12 columns, so 42 prints after ten blanks.
      console_printf("<integer> = %12ld", long(t.integer_value));
      break;
    case token_kind::scalar_literal:
      // The blank flag reserves a sign column: 1.5 prints as " 1.50000E+00".
      console_printf("<scalar> = % .5E", double(t.scalar_value));
      break;
    case token_kind::string_literal:
      console_printf("<string> = ");
      print_string_value(t.string_text);
      break;
    case token_kind::identifier:
      console_printf("<identifier> = %s", t.identifier.c_str());
      break;
    case token_kind::error:
      console_printf("<error> = %c", t.error_char);
      break;
    default:
      PRINT_ENUM(token_kind_names, t.kind);
  }
}
