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

#include <algorithm>
#include <cstddef>
#include <deque>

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

// Values by object id (from 1) in blocks of 64 slots: id n is in block
// (n - 1) / 64 at slot (n - 1) mod 64, and a slot holds T{} (null, 0)
// while it holds nothing. Ids are given out in rising order and freed in
// any order: a block whose slots are all empty again goes back to the
// block list and the empty blocks at the index's front are dropped, so a
// long run that makes and frees objects keeps the blocks of its live ids
// and one index entry for each 64 ids since the oldest live one.
constexpr int id_slots_per_block = 64;

template <class T>
struct id_slot_block {
  T slots[id_slots_per_block];
  int used;  // slots that hold something
};

template <class T>
class id_slot_table {
 public:
  void reset() {
    index.clear();
    first_block = 0;
    covered = 0;
    block_records.reset();
  }
  // Ids 1 .. capacity() have had a block (a multiple of 64).
  int capacity() const { return covered; }
  // Entries in the index of blocks: one for each 64 ids from the block of
  // the lowest live id to that of the highest.
  std::size_t indexed_blocks() const { return index.size(); }

  // What id n holds; T{} for an id beyond the table or below 1.
  T at(int n) const {
    const id_slot_block<T> *block = block_of(n);
    return block ? block->slots[(n - 1) % id_slots_per_block] : T{};
  }
  // Enters value under id n (from 1), making its block when it has none.
  void put(int n, T value) {
    if (value == T{}) {
      take(n);
      return;
    }
    id_slot_block<T> *&block = block_for(n);
    T &slot = block->slots[(n - 1) % id_slots_per_block];
    if (slot == T{}) block->used++;
    slot = value;
  }
  // What id n held, now taken out of the table; T{} when it held nothing.
  T take(int n) {
    id_slot_block<T> *block = block_of(n);
    if (!block) return T{};
    T &slot = block->slots[(n - 1) % id_slots_per_block];
    T was = slot;
    if (was == T{}) return was;
    slot = T{};
    if (--block->used == 0) give_back(std::size_t((n - 1) / id_slots_per_block));
    return was;
  }
  // Takes every value out of the table, passing each to f in id order.
  template <class F>
  void take_each(F f) {
    for (std::size_t i = 0; i < index.size(); i++) {
      id_slot_block<T> *block = index[i];
      if (!block) continue;
      for (T &slot : block->slots) {
        T was = slot;
        slot = T{};
        if (was != T{}) f(was);
      }
      block_records.give(block);
      index[i] = nullptr;
    }
    index.clear();
    first_block = 0;
  }

 private:
  id_slot_block<T> *block_of(int n) const {
    if (n < 1 || n > covered) return nullptr;
    const std::size_t b = std::size_t((n - 1) / id_slots_per_block);
    if (b < first_block || b - first_block >= index.size()) return nullptr;
    return index[b - first_block];
  }
  // The block of id n, made (empty) when there is none, the index grown
  // at either end to reach it.
  id_slot_block<T> *&block_for(int n) {
    if (n < 1) CASE_NOT_HANDLED();
    const std::size_t b = std::size_t((n - 1) / id_slots_per_block);
    if (index.empty()) first_block = b;
    while (b < first_block) {
      index.push_front(nullptr);
      first_block--;
    }
    while (b - first_block >= index.size()) index.push_back(nullptr);
    covered = std::max(covered, int(b + 1) * id_slots_per_block);
    id_slot_block<T> *&block = index[b - first_block];
    if (!block) block = block_records.take();
    return block;
  }
  void give_back(std::size_t b) {
    block_records.give(index[b - first_block]);
    index[b - first_block] = nullptr;
    while (!index.empty() && !index.front()) {
      index.pop_front();
      first_block++;
    }
  }

  std::deque<id_slot_block<T> *> index;  // the block of number first_block + i, or null
  std::size_t first_block = 0;
  int covered = 0;
  record_list<id_slot_block<T>> block_records;
};
