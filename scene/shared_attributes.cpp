// Shared attributes records: a table by the hash of the fields, and a
// memory of the few held last, which a loop making many objects of one
// kind hits every time.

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

record_pool<shared_record, 64> records;
std::unordered_multimap<std::size_t, shared_record *> by_hash;
// The records held last, most recent first: a loop making objects holds
// the same few (the default attributes of each new instance, then the
// ones it takes) over and over.
constexpr int recent_count = 4;
shared_record *recent[recent_count];

struct field_hash {
  std::uint64_t h = 1469598103934665603ull;
  void add(const void *bytes, std::size_t n) {
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    for (std::size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
  }
};

std::size_t hash_of(const attributes &a) {
  field_hash h;
  h.add(a.defined, sizeof a.defined);
  h.add(&a.color, sizeof a.color);
  h.add(&a.default_color, sizeof a.default_color);
  h.add(&a.shader, sizeof a.shader);
  h.add(&a.second_shader, sizeof a.second_shader);
  h.add(&a.render_mode, sizeof a.render_mode);
  h.add(&a.edge_mode, sizeof a.edge_mode);
  h.add(&a.shading, sizeof a.shading);
  h.add(&a.shadows, sizeof a.shadows);
  h.add(&a.reflections, sizeof a.reflections);
  h.add(&a.refractions, sizeof a.refractions);
  return std::size_t(h.h);
}

// Every field (not the padding between them), floats by their bits.
bool same_bits(const vec3 &a, const vec3 &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_fields(const attributes &a, const attributes &b) {
  return std::memcmp(a.defined, b.defined, sizeof a.defined) == 0 && same_bits(a.color, b.color) &&
         same_bits(a.default_color, b.default_color) && a.shader == b.shader &&
         a.second_shader == b.second_shader && a.render_mode == b.render_mode &&
         a.edge_mode == b.edge_mode && a.shading == b.shading && a.shadows == b.shadows &&
         a.reflections == b.reflections && a.refractions == b.refractions;
}

shared_record *record_of(const attributes *value) {
  return reinterpret_cast<shared_record *>(const_cast<attributes *>(value));
}

void free_record(shared_record *record) {
  auto range = by_hash.equal_range(record->hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second != record) continue;
    by_hash.erase(it);
    break;
  }
  records.give(record);
}

// One more holder of record, which becomes the most recent; at is its
// place among the recent ones, or the last place, whose record (kept
// only for being recent when nothing holds it) then goes.
const attributes *held(shared_record *record, int at) {
  record->holds++;
  shared_record *dropped = recent[at] == record ? nullptr : recent[at];
  for (int i = at; i > 0; i--) recent[i] = recent[i - 1];
  recent[0] = record;
  if (dropped && dropped->holds == 0) free_record(dropped);
  return &record->value;
}

}  // namespace

void reset_shared_attributes() {
  records.reset();
  by_hash.clear();
  for (shared_record *&r : recent) r = nullptr;
}

const attributes *hold_shared_attributes(const attributes &a) {
  for (int i = 0; i < recent_count && recent[i]; i++)
    if (same_fields(recent[i]->value, a)) return held(recent[i], i);
  std::size_t hash = hash_of(a);
  auto range = by_hash.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it)
    if (same_fields(it->second->value, a)) return held(it->second, recent_count - 1);
  shared_record *record = records.take();
  record->value = a;
  record->hash = hash;
  record->holds = 0;
  by_hash.emplace(hash, record);
  return held(record, recent_count - 1);
}

void release_shared_attributes(const attributes *value) {
  if (!value) return;
  shared_record *record = record_of(value);
  if (--record->holds > 0) return;
  // A recent record is kept while it is recent: the next instance is
  // likely to hold it again.
  for (shared_record *r : recent)
    if (r == record) return;
  free_record(record);
}

std::size_t shared_attributes_count() {
  std::size_t held = 0;
  for (const auto &entry : by_hash)
    if (entry.second->holds > 0) held++;
  return held;
}
