// Shared attributes records: a table by the hash of the fields, and a
// one-record memory of the last one held, which a loop making many
// objects of one kind hits every time.

#include "scene/shared_attributes.h"

#include "base/record_blocks.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

struct shared_record {
  attributes value;  // first: a record's address is its value's
  std::size_t hash;
  int holds;
};

record_pool<shared_record> records;
std::unordered_multimap<std::size_t, shared_record *> by_hash;
shared_record *last_held = nullptr;

struct field_hash {
  std::uint64_t h = 1469598103934665603ull;
  void add(const void *bytes, std::size_t n) {
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    for (std::size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
  }
};

// Every field (not the padding between them), floats by their bits.
template <class visit>
void each_field(const attributes &a, visit &&v) {
  v(a.defined, sizeof a.defined);
  v(&a.color, sizeof a.color);
  v(&a.default_color, sizeof a.default_color);
  v(&a.shader, sizeof a.shader);
  v(&a.second_shader, sizeof a.second_shader);
  v(&a.render_mode, sizeof a.render_mode);
  v(&a.edge_mode, sizeof a.edge_mode);
  v(&a.shading, sizeof a.shading);
  v(&a.shadows, sizeof a.shadows);
  v(&a.reflections, sizeof a.reflections);
  v(&a.refractions, sizeof a.refractions);
}

std::size_t hash_of(const attributes &a) {
  field_hash h;
  each_field(a, [&](const void *bytes, std::size_t n) { h.add(bytes, n); });
  return std::size_t(h.h);
}

bool same_fields(const attributes &a, const attributes &b) {
  const unsigned char *base_a = reinterpret_cast<const unsigned char *>(&a);
  const unsigned char *base_b = reinterpret_cast<const unsigned char *>(&b);
  bool same = true;
  each_field(a, [&](const void *bytes, std::size_t n) {
    std::size_t at = std::size_t(static_cast<const unsigned char *>(bytes) - base_a);
    if (same && std::memcmp(base_a + at, base_b + at, n) != 0) same = false;
  });
  return same;
}

shared_record *record_of(const attributes *value) {
  return reinterpret_cast<shared_record *>(const_cast<attributes *>(value));
}

}  // namespace

void reset_shared_attributes() {
  records.reset();
  by_hash.clear();
  last_held = nullptr;
}

const attributes *hold_shared_attributes(const attributes &a) {
  if (last_held && same_fields(last_held->value, a)) {
    last_held->holds++;
    return &last_held->value;
  }
  std::size_t hash = hash_of(a);
  auto range = by_hash.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (!same_fields(it->second->value, a)) continue;
    last_held = it->second;
    last_held->holds++;
    return &last_held->value;
  }
  shared_record *record = records.take();
  record->value = a;
  record->hash = hash;
  record->holds = 1;
  by_hash.emplace(hash, record);
  last_held = record;
  return &record->value;
}

void release_shared_attributes(const attributes *value) {
  if (!value) return;
  shared_record *record = record_of(value);
  if (--record->holds > 0) return;
  auto range = by_hash.equal_range(record->hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second != record) continue;
    by_hash.erase(it);
    break;
  }
  if (last_held == record) last_held = nullptr;
  records.give(record);
}

std::size_t shared_attributes_count() { return by_hash.size(); }
