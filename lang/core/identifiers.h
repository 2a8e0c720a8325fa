// Symbol tables: the names declared in one scope.
//
// A table keeps its ids in a list while it holds at most 7 names; the 8th
// insert makes a hash table and moves every id into it. An id's value is
// the index of its name's decl_attributes (see data_types.h).
#pragma once

#include "base/hashtables.h"

#include <string>

// An id has the layout of a hash-table node: name, value, next.
using id = hashtable_node;

constexpr int symbol_list_limit = 7;  // names kept in the list

struct symbol_table {
  int count;
  id *list;          // newest first; empty once the table is hashed
  hashtable *table;  // made by the 8th insert
};

symbol_table *new_symbol_table();
// A new id of value 0 for name (the table's newest).
id *symbol_table_insert(symbol_table *table, const std::string &name);
// The newest id holding exactly name.
bool symbol_table_lookup(const symbol_table *table, const std::string &name, id **found);
int symbol_table_count(const symbol_table *table);

void set_id_value(id *ident, int value);
int get_id_value(const id *ident);
std::string copy_id_name(const id *ident);

// Frees the table with all its ids.
void free_symbol_table(symbol_table *table);  // kept without a caller: nothing calls it yet
// Writes the listed names, one a line, or the hash table, to standard
// output (a debugging aid).
void print_symbol_table(const symbol_table *table);
