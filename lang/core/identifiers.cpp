// Symbol tables: a short list that becomes a hash table when it grows.
#include "lang/core/identifiers.h"

#include "base/console.h"
#include "base/record_blocks.h"

namespace {
record_list<symbol_table> table_list;

// Moves the listed ids into a new hash table, oldest first, so the
// newest of two equal names stays in front.
void hash_symbol_list(symbol_table *table) {
  table->table = new_hashtable();
  id *older = nullptr;
  // Each id is unlinked from the front and put before those already moved, so c, b, a becomes a,
  // b, c. The table's own list ends empty.
  while (table->list) {  // reverse the list: oldest first
    id *next = table->list->next;
    table->list->next = older;
    older = table->list;
    table->list = next;
  }
  while (older) {
    // Read before the insert, which takes over the id's next field for the hash table.
    id *next = older->next;
    insert_hashtable_node(table->table, older);
    older = next;
  }
}
}  // namespace

symbol_table *new_symbol_table() { return table_list.take(); }

id *symbol_table_insert(symbol_table *table, const std::string &name) {
  id *ident = new_hashtable_node(name, 0);
  table->count++;
  if (table->table) {
    insert_hashtable_node(table->table, ident);
    return ident;
  }
  ident->next = table->list;
  table->list = ident;
  // The new id is already counted and listed, so the 8th name moves along with the other seven.
  if (table->count > symbol_list_limit) hash_symbol_list(table);
  return ident;
}

bool symbol_table_lookup(const symbol_table *table, const std::string &name, id **found) {
  if (table->table) return lookup_hashtable_node(table->table, name, found);
  // The list runs newest first, so the first match is the latest of equal names. Without a match,
  // found is left as it was.
  for (id *ident = table->list; ident; ident = ident->next) {
    if (ident->name == name) {
      *found = ident;
      return true;
    }
  }
  return false;
}

int symbol_table_count(const symbol_table *table) { return table->count; }

void set_id_value(id *ident, int value) { ident->value = value; }
int get_id_value(const id *ident) { return ident->value; }
std::string copy_id_name(const id *ident) { return ident->name; }

void free_symbol_table(symbol_table *table) {
  if (!table) return;
  // A hashed table has an empty list, so the loop below frees ids only for a table that never grew
  // past 7 names.
  if (table->table) free_hashtable(table->table);
  while (table->list) {
    id *next = table->list->next;
    free_hashtable_node(table->list);
    table->list = next;
  }
  table_list.give(table);
}

void print_symbol_table(const symbol_table *table) {
  if (table->table) {
    print_hashtable(table->table);
    return;
  }
  for (const id *ident = table->list; ident; ident = ident->next) {
    console_printf("%s\n", ident->name.c_str());
  }
}
