// Records allocated in blocks with a per-type free list.
//
// Each record family that exists by the thousand keeps one record_pool:
// records come from the free list first, else from the current block; a
// new block is taken when the current one is used up. Blocks are never
// returned to the heap. Released records go back to the free list.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "lang/error_stops.h"

template <class T, int block_size = 512>
class record_pool {
 public:
  record_pool() = default;
  record_pool(const record_pool &) = delete;
  record_pool &operator=(const record_pool &) = delete;

  // A record from the free list or the current block, value-initialised.
  T *take() {
    T *record;
    if (!free_records.empty()) {
      record = free_records.back();
      free_records.pop_back();
    } else {
      if (used_in_block == block_size || blocks.empty()) new_block();
      record = blocks.back() + used_in_block++;
    }
    *record = T{};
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
    std::vector<T *> kept(blocks);
    kept.insert(kept.end(), spare_blocks.begin() + reuse_from, spare_blocks.end());
    spare_blocks.swap(kept);
    reuse_from = 0;
    blocks.clear();
    used_in_block = 0;
  }

  // Records handed out from blocks since the last reset (not counting reuse
  // from the free list).
  std::size_t block_records_taken() const {
    return blocks.empty() ? 0 : (blocks.size() - 1) * block_size + used_in_block;
  }
  std::size_t block_count() const { return blocks.size(); }
  std::size_t free_count() const { return free_records.size(); }

 private:
  void new_block() {
    T *block;
    if (reuse_from < spare_blocks.size()) {
      block = spare_blocks[reuse_from++];
    } else {
      block = static_cast<T *>(::operator new(sizeof(T) * block_size, std::nothrow));
      if (!block) FAILED_MALLOC();
      for (int i = 0; i < block_size; i++) new (block + i) T{};
    }
    blocks.push_back(block);
    used_in_block = 0;
  }

  std::vector<T *> blocks;
  std::vector<T *> spare_blocks;  // kept from before a reset
  std::size_t reuse_from = 0;
  std::vector<T *> free_records;
  int used_in_block = 0;
};

// One record at a time from the heap, with a free list: for the record
// families that are few (auxiliary records, stack entries).
template <class T>
using record_list = record_pool<T, 1>;
