// Records allocated in blocks with a per-type free list.
//
// Each record family that exists by the thousand keeps one record_pool:
// records come from the free list first, else from the current block; a
// new block is taken when the current one is used up. Blocks are never
// returned to the heap. Released records go back to the free list.
#pragma once

#include "base/error_stops.h"

#include <cstddef>
#include <new>
#include <vector>

template <class T, int block_size = 512>
class record_pool {
 public:
  record_pool() = default;
  record_pool(const record_pool &) = delete;
  record_pool &operator=(const record_pool &) = delete;

  // A record from the free list or the current block, value-initialised.
  T *take() {
    T *record = take_unset();
    *record = T{};
    return record;
  }

  // A record as take gives it, numbered in field place by where it lies
  // among the pool's records (0 for the first of the first block): a
  // record keeps its number while it is released and reused, so the
  // number can name what is kept of it elsewhere.
  int take_numbered(T *&record, int T::*place) {
    const bool reused = !free_records.empty();
    record = take_unset();
    const int number =
        reused ? record->*place
               : int((blocks_in_use - 1) * std::size_t(block_size) + std::size_t(used_in_block) - 1);
    *record = T{};
    record->*place = number;
    return number;
  }

  // The record take would give, holding whatever it last held: for a
  // caller that writes every field before any is read.
  T *take_unset() {
    if (!free_records.empty()) {
      T *record = free_records.back();
      free_records.pop_back();
      return record;
    }
    if (blocks_in_use == 0 || used_in_block == block_size) next_block();
    T *record = blocks[blocks_in_use - 1] + used_in_block++;
    // The newest block's records are made as they are first handed out,
    // so that the pages of a block that no record has reached yet are
    // never touched (each costs a fault at its first touch).
    if (blocks_in_use == blocks.size() && used_in_block > made_in_newest) {
      new (record) T{};
      made_in_newest = used_in_block;
    }
    return record;
  }

  // Puts a record back on the free list; it is reused before block records.
  void give(T *record) {
    if (record) free_records.push_back(record);
  }

  // Forgets every record handed out: the blocks are kept and used again
  // from the first, the free list is emptied.
  void reset() {
    free_records.clear();
    blocks_in_use = 0;
    used_in_block = 0;
  }

  std::size_t block_count() const { return blocks_in_use; }
  std::size_t free_count() const { return free_records.size(); }

 private:
  // Moves on to the next block, taking one from the heap when every block
  // made so far is in use.
  void next_block() {
    if (blocks_in_use == blocks.size()) {
      T *block = static_cast<T *>(::operator new(sizeof(T) * block_size, std::nothrow));
      if (!block) FAILED_MALLOC();
      blocks.push_back(block);
      made_in_newest = 0;
    }
    blocks_in_use++;
    used_in_block = 0;
  }

  std::vector<T *> blocks;  // every block made, in the order they are used
  std::size_t blocks_in_use = 0;
  int used_in_block = 0;
  // The records of the newest block made so far, from its first; every
  // older block's are all made.
  int made_in_newest = 0;
  std::vector<T *> free_records;
};

// One record at a time from the heap, with a free list: for the record
// families that are few (auxiliary records, stack entries).
template <class T>
using record_list = record_pool<T, 1>;
