/*
 * Builds, prints and releases texts held as linked chains of fixed-size nodes, all drawn from one
 * pool in this unit. Appending goes by the length alone to tell when a node is needed, so a value
 * must start out cleared.
 */
#include "lang/core/strings.h"

#include "base/console.h"
#include "base/record_blocks.h"

namespace {
record_pool<string_node> node_pool;
}  // namespace

string_node *new_string_node() { return node_pool.take(); }

void clear_string_value(string_value *value) {
  value->length = 0;
  value->first = nullptr;
  value->last = nullptr;
}

void append_string_char(string_value *value, char c) {
  int used = value->length % string_node_size;
  if (used == 0) {
    string_node *node = new_string_node();
    if (value->last)
      value->last->next = node;
    else
      value->first = node;
    value->last = node;
  }
  value->last->chars[used] = c;
  value->length += 1;
}

void free_string_value(string_value *value) {
  string_node *node = value->first;
  while (node) {
    string_node *next = node->next;
    node_pool.give(node);
    node = next;
  }
  clear_string_value(value);
}

void print_string_value(const string_value &value) {
  if (value.length <= 0) return;
  for (const string_node *node = value.first; node && node != value.last; node = node->next)
    console_printf("%.*s", string_node_size, node->chars);
  // Gives 1 to 40: length 40 yields 40 and 41 yields 1, where length % 40 would print nothing of a
  // full last node.
  int count = (value.length - 1) % string_node_size + 1;
  console_put_chars(value.last->chars, std::size_t(count));
}
