// Conversions and writers of string values and character runs.
#include "lang/run/string_values.h"

#include "base/console.h"
#include "lang/core/syntax_tree.h"

string_value literal_string(const ast_node *node) {
  return string_value{string_length(node), string_first(node), string_last(node)};
}

// Characters of the last node of a non-empty string.
static int last_node_length(const string_value &value) {
  // A full last node must count as full, so the length is shifted by one around the remainder:
  // with 40-character nodes, length 40 gives 40, 41 gives 1 and 80 gives 40, where a plain
  // remainder would give 0.
  return (value.length - 1) % string_node_size + 1;
}

void write_string_value(FILE *stream, const string_value &value) {
  if (value.length <= 0) return;
  // Nodes before the last are full and go out whole; only the last needs its own count.
  for (const string_node *node = value.first; node && node != value.last; node = node->next)
    std::fwrite(node->chars, 1, string_node_size, stream);
  std::fwrite(value.last->chars, 1, size_t(last_node_length(value)), stream);
}

std::string string_value_to_text(const string_value &value) {
  // The strict bound keeps the whole text in the first node, the only one read below.
  if (value.length >= string_node_size) {
    console_printf("Error - string too large for conversion\n");
    return std::string();
  }
  if (value.length <= 0) return std::string();
  return std::string(value.first->chars, size_t(value.length));
}

std::string chars_to_text(int n, const char *characters) {
  if (n <= 0) return std::string();
  return std::string(characters, size_t(n));
}

std::string concat_text(const std::string &a, const std::string &b) { return a + b; }

std::string reverse_text(const std::string &text) {
  return std::string(text.rbegin(), text.rend());
}

std::string int_to_text(int n) {
  std::string digits;
  // Digits come lowest first, so 120 collects "021" and is reversed at the end.
  for (; n > 0; n /= 10) digits += char('0' + n % 10);
  return reverse_text(digits);
}
