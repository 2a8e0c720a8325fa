/*
 * Binds the attributes type to a shared pool by giving it an equality and a hash, and forwards
 * sharing, holding and releasing to that pool.
 */
#include "scene/shared_attributes.h"

#include "base/shared_pool.h"

#include <cstring>

namespace {

// Both functions must cover the same fields: were one hashed but not compared, records that count
// as equal could hash apart and be kept twice.
struct attributes_fields {
  static bool same(const attributes &a, const attributes &b) {
    return std::memcmp(a.defined, b.defined, sizeof a.defined) == 0 &&
           std::memcmp(&a.color, &b.color, sizeof a.color) == 0 &&
           std::memcmp(&a.default_color, &b.default_color, sizeof a.default_color) == 0 &&
           a.shader == b.shader && a.second_shader == b.second_shader &&
           a.render_mode == b.render_mode && a.edge_mode == b.edge_mode &&
           a.shading == b.shading && a.shadows == b.shadows && a.reflections == b.reflections &&
           a.refractions == b.refractions;
  }
  static std::size_t hash(const attributes &a) {
    packed_fields<sizeof(attributes)> b;
    b.add(a.defined);
    b.add(a.color);
    b.add(a.default_color);
    b.add(a.shader);
    b.add(a.second_shader);
    b.add(a.render_mode);
    b.add(a.edge_mode);
    b.add(a.shading);
    b.add(a.shadows);
    b.add(a.reflections);
    b.add(a.refractions);
    return b.hash();
  }
};

shared_pool<attributes, attributes_fields> records;

}  // namespace

void reset_shared_attributes() { records.reset(); }

const attributes *share_attributes(const attributes &a) { return records.share(a); }

void hold_attributes(const attributes *record) {
  // The test is on the address, not the value: the default record is not counted, while a pooled
  // record that merely equals it is.
  if (record != &default_attributes) records.hold(record);
}

void release_attributes(const attributes *record) {
  if (record != &default_attributes) records.release(record);
}

std::size_t shared_attributes_count() { return records.held_count(); }
