// The list, the stack and the table shared by object declarations, view
// groups and the ray tracer's declarations.
//
// Finished records are kept in a chain, in order of completion, linked
// both ways through their next and previous fields. Records being filled
// sit on an open stack: a null bottom entry and at most limit - 1 entries
// above it, the top being the current record (null entries allowed).
// Records kept by object id sit in an id table.
#pragma once

#include "base/error_stops.h"
#include "base/record_blocks.h"

template <class T>
struct decl_chain {
  T *head;
  T *tail;
};

template <class T>
void chain_append(decl_chain<T> &chain, T *record) {
  record->next = nullptr;
  record->previous = chain.tail;
  if (chain.tail)
    chain.tail->next = record;
  else
    chain.head = record;
  chain.tail = record;
}

// Takes the record out of the chain; a record that is not in it is left
// alone. Its links are cleared.
template <class T>
void chain_unlink(decl_chain<T> &chain, T *record) {
  if (record->previous || chain.head == record) {
    if (record->previous)
      record->previous->next = record->next;
    else
      chain.head = record->next;
    if (record->next)
      record->next->previous = record->previous;
    else
      chain.tail = record->previous;
  }
  record->next = record->previous = nullptr;
}

// Indexes run from 1, the bottom entry, to limit.
template <class T, int limit>
struct open_stack {
  T *entries[limit + 1];
  int top;

  void reset() {
    top = 1;
    entries[1] = nullptr;
  }
  T *current() const { return entries[top]; }
  // Overflow stops the run with the message.
  void push(T *record, const char *overflow) {
    if (top >= limit) error_stop(overflow);
    entries[++top] = record;
  }
  // Popping the bottom entry stops the run with the message.
  T *pop(const char *underflow) {
    if (top <= 1) error_stop(underflow);
    return entries[top--];
  }
};

// Records by object id (from 1) in a chain of blocks of 64 slots: id n is
// in block (n - 1) / 64 at slot (n - 1) mod 64. The table only grows, by
// whole empty blocks, until reset empties it.
constexpr int id_slots_per_block = 64;

template <class T>
struct id_slot_block {
  T *slots[id_slots_per_block];
  id_slot_block *next;
};

template <class T>
class id_slot_table {
 public:
  void reset() {
    first = last = nullptr;
    covered = 0;
    block_records.reset();
  }
  int capacity() const { return covered; }

  // The slot of id n, or none when n is beyond the table (or below 1). The
  // last block is taken directly for the last id it covers.
  T **slot(int n) {
    if (n < 1 || n > covered) return nullptr;
    id_slot_block<T> *block = last;
    if (n != covered) {
      block = first;
      for (int i = (n - 1) / id_slots_per_block; i > 0; i--) block = block->next;
    }
    return &block->slots[(n - 1) % id_slots_per_block];
  }
  T *at(int n) {
    T **s = slot(n);
    return s ? *s : nullptr;
  }
  // The slot of id n (from 1), after appending empty blocks until the
  // table covers it.
  T **grow_to(int n) {
    while (covered < n) {
      id_slot_block<T> *block = block_records.take();
      if (last)
        last->next = block;
      else
        first = block;
      last = block;
      covered += id_slots_per_block;
    }
    return slot(n);
  }

 private:
  id_slot_block<T> *first = nullptr;
  id_slot_block<T> *last = nullptr;
  int covered = 0;  // a multiple of 64
  record_list<id_slot_block<T>> block_records;
};
