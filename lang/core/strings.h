// String values: the texts of string literals, kept in chains of
// 40-character nodes. Every node but the last is full.
#pragma once

constexpr int string_node_size = 40;

struct string_node {
  char chars[string_node_size];
  string_node *next;
};

struct string_value {
  int length;
  string_node *first;
  string_node *last;
};

// A cleared node from the free list or the current block.
string_node *new_string_node();

// Makes value the empty string (no nodes; the old chain is not freed).
void clear_string_value(string_value *value);
// Appends one character, taking a new node when the last one is full.
void append_string_char(string_value *value, char c);
// Returns the chain's nodes to the free list and clears the value.
void free_string_value(string_value *value);

// Prints the full nodes with console_printf, then the last node's
// characters one by one with console_putc.
void print_string_value(const string_value &value);
