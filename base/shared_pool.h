// Read-only records that many holders share, each distinct value kept
// once and counted.
//
// A pool of one record type: share gives the record equal to a value
// (made when there is none) with one more holder, release takes one
// away. Values are told apart by Value::same and found by Value::hash,
// which must agree (equal values, equal hashes). A loop making many
// holders alike shares the same few values over and over: the records
// shared last are tried before the hash, and those of them whose holders
// have all gone wait, unheld, until they are no longer among the last, so
// that the next holder finds its record again instead of making it anew.
// Records live in blocks (base/record_blocks.h); a holder's pointer is
// the address of the record's value, which never moves.
#pragma once

#include "base/error_stops.h"
#include "base/record_blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>

// A hash of bytes taken eight at a time, the last word filled out with
// zeros.
inline std::size_t hash_of_bytes(const void *bytes, std::size_t size) {
  const unsigned char *p = static_cast<const unsigned char *>(bytes);
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + i, std::min<std::size_t>(8, size - i));
    h = (h ^ word) * 1099511628211ull;
    h ^= h >> 29;
  }
  return std::size_t(h);
}

// The fields of a value laid end to end, without the padding between
// them: what a value with padding is hashed (and may be compared) by.
template <std::size_t capacity>
struct packed_fields {
  unsigned char bytes[capacity];
  std::size_t size = 0;
  template <class F>
  void add(const F &field) {
    static_assert(sizeof field <= capacity);
    if (size + sizeof field > capacity) CASE_NOT_HANDLED();  // capacity too small
    std::memcpy(bytes + size, &field, sizeof field);
    size += sizeof field;
  }
  bool operator==(const packed_fields &other) const {
    return size == other.size && std::memcmp(bytes, other.bytes, size) == 0;
  }
  std::size_t hash() const { return hash_of_bytes(bytes, size); }
};

template <class T, class Value, int waiting_count = 4>
class shared_pool {
  static_assert(waiting_count >= 1);

 public:
  shared_pool() = default;
  shared_pool(const shared_pool &) = delete;
  shared_pool &operator=(const shared_pool &) = delete;

  // The record equal to value, one more holder counted.
  const T *share(const T &value) {
    for (int i = 0; i < waiting_count && recent[i]; i++)
      if (Value::same(recent[i]->value, value)) return held(recent[i], i);
    const std::size_t hash = Value::hash(value);
    auto [first, end] = by_hash.equal_range(hash);
    for (auto it = first; it != end; ++it)
      if (Value::same(it->second->value, value)) return held(it->second, waiting_count - 1);
    entry *e = records.take_unset();
    e->value = value;
    e->hash = hash;
    e->holders = 0;
    by_hash.emplace(hash, e);
    return held(e, waiting_count - 1);
  }

  // One more holder of a record share gave and someone still holds.
  static void hold(const T *value) {
    if (value) entry_of(value)->holders++;
  }

  // One holder fewer; the last one's release frees the record unless it
  // is among the records shared last. Null is none.
  void release(const T *value) {
    if (!value) return;
    entry *e = entry_of(value);
    if (--e->holders > 0) return;
    for (const entry *r : recent)
      if (r == e) return;
    free_entry(e);
  }

  // Forgets every record: their holders are gone with them.
  void reset() {
    records.reset();
    by_hash.clear();
    std::fill(std::begin(recent), std::end(recent), nullptr);
  }

  // Records someone holds (not those only waiting): for the tests.
  std::size_t held_count() const {
    std::size_t n = 0;
    for (const auto &kept : by_hash)
      if (kept.second->holders > 0) n++;
    return n;
  }

 private:
  // The value first: a holder's pointer to it is the entry's address.
  struct entry {
    T value;
    std::size_t hash;
    int holders;
  };
  static entry *entry_of(const T *value) {
    return reinterpret_cast<entry *>(const_cast<T *>(value));
  }

  void free_entry(entry *e) {
    auto [first, end] = by_hash.equal_range(e->hash);
    for (auto it = first; it != end; ++it) {
      if (it->second != e) continue;
      by_hash.erase(it);
      break;
    }
    records.give(e);
  }

  // One more holder of e, which becomes the most recent; at is its place
  // among the recent ones, or the last place, whose record goes if only
  // its being recent kept it.
  const T *held(entry *e, int at) {
    e->holders++;
    entry *dropped = recent[at] == e ? nullptr : recent[at];
    for (int i = at; i > 0; i--) recent[i] = recent[i - 1];
    recent[0] = e;
    if (dropped && dropped->holders == 0) free_entry(dropped);
    return &e->value;
  }

  record_pool<entry, 64> records;
  std::unordered_multimap<std::size_t, entry *> by_hash;
  entry *recent[waiting_count] = {};  // shared last, most recent first
};
