// Hash tables from names to integers.
//
// A table has 147 buckets; a bucket is a chain of nodes, newest first, so
// a name inserted again shadows the older entry until that is removed.
// Names are compared whole, byte by byte and case-sensitively. The
// keyword table, the include table and the larger symbol tables are
// hash tables.
#pragma once

#include <string>

constexpr int hashtable_size = 147;

struct hashtable_node {
  std::string name;
  int value;  // a token kind, a flag, or an attributes index
  hashtable_node *next;
};

struct hashtable {
  hashtable_node *buckets[hashtable_size];
};

// A table with every bucket empty.
hashtable *new_hashtable();
// Frees every node of every bucket, then the table.
void free_hashtable(hashtable *table);

// (last byte + 64 * first byte + length) mod 147, bytes taken unsigned;
// the empty name gives bucket 0.
int hash_name(const std::string &name);

// The value of the newest node holding exactly name.
bool lookup_name(const hashtable *table, const std::string &name, int *value);
bool lookup_hashtable_node(const hashtable *table, const std::string &name,
                           hashtable_node **node);

// A node not yet in any table.
hashtable_node *new_hashtable_node(const std::string &name, int value);
// Returns a node that is in no table to the free list.
void free_hashtable_node(hashtable_node *node);

// A new node for name at the head of its bucket (an older one is shadowed).
hashtable_node *insert_name(hashtable *table, const std::string &name, int value);
// Pushes an existing node at the head of its name's bucket.
void insert_hashtable_node(hashtable *table, hashtable_node *node);

// Writes the non-empty buckets to standard output (a debugging aid).
void print_hashtable(const hashtable *table);
