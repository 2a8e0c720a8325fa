/*
 * Keeps names in chained buckets whose nodes, for every table, come from one pool. Both lookups go
 * through find_node, which stops at the first match in a chain, so the order of insertion decides
 * which of several equal names is seen. Freed nodes and tables go back to the pools here, so a
 * pointer kept after a free may later name a different record.
 */
#include "base/hashtables.h"

#include "base/console.h"
#include "base/record_blocks.h"

namespace {
record_pool<hashtable_node> node_pool;
record_list<hashtable> table_list;

hashtable_node *find_node(const hashtable *table, const std::string &name) {
  for (hashtable_node *node = table->buckets[hash_name(name)]; node; node = node->next)
    if (node->name == name) return node;
  return nullptr;
}
}  // namespace

hashtable *new_hashtable() {
  hashtable *table = table_list.take();
  for (hashtable_node *&bucket : table->buckets) bucket = nullptr;
  return table;
}

void free_hashtable(hashtable *table) {
  if (!table) return;
  for (hashtable_node *&bucket : table->buckets) {
    while (bucket) {
      hashtable_node *node = bucket;
      // The bucket moves on before the node is freed, since a freed node's next field may no
      // longer be read.
      bucket = node->next;
      free_hashtable_node(node);
    }
  }
  table_list.give(table);
}

int hash_name(const std::string &name) {
  if (name.empty()) return 0;
  std::size_t first = static_cast<unsigned char>(name.front());
  std::size_t last = static_cast<unsigned char>(name.back());
  // For "ab" this is (98 + 64 * 97 + 2) % 147 = 6308 % 147 = 134.
  return int((last + 64 * first + name.size()) % hashtable_size);
}

bool lookup_name(const hashtable *table, const std::string &name, int *value) {
  hashtable_node *node = find_node(table, name);
  // A miss leaves *value as it was, whereas lookup_hashtable_node sets *node to null.
  if (node && value) *value = node->value;
  return node != nullptr;
}

bool lookup_hashtable_node(const hashtable *table, const std::string &name,
                           hashtable_node **node) {
  hashtable_node *found = find_node(table, name);
  if (node) *node = found;
  return found != nullptr;
}

hashtable_node *new_hashtable_node(const std::string &name, int value) {
  hashtable_node *node = node_pool.take();
  node->name = name;
  node->value = value;
  node->next = nullptr;
  return node;
}

void free_hashtable_node(hashtable_node *node) {
  if (!node) return;
  node->name.clear();
  node->name.shrink_to_fit();
  node_pool.give(node);
}

hashtable_node *insert_name(hashtable *table, const std::string &name, int value) {
  hashtable_node *node = new_hashtable_node(name, value);
  insert_hashtable_node(table, node);
  return node;
}

void insert_hashtable_node(hashtable *table, hashtable_node *node) {
  // A reference to the slot itself, so that assigning to it changes the table; the name picks the
  // bucket and must not change while the node is linked.
  hashtable_node *&bucket = table->buckets[hash_name(node->name)];
  node->next = bucket;
  bucket = node;
}

void print_hashtable(const hashtable *table) {
  console_printf("-----\n");
  for (int i = 0; i < hashtable_size; i++) {
    const hashtable_node *node = table->buckets[i];
    if (!node) continue;
    console_printf("|%*d|->", 3, i);
    for (; node; node = node->next)
      console_printf("%s%s", node->name.c_str(), node->next ? "->" : "");
    console_printf("-II\n");
  }
  console_printf("-----\n");
}
