/*
 * Keeps the last word of a set nonzero: adding sets a bit in the word it grew to, union keeps the
 * longer operand's tail, and intersection trims. set_equal relies on this, since it compares the
 * word vectors whole.
 */
#include "base/bit_sets.h"

#include <algorithm>

namespace {
constexpr int word_bits = 32;

// Grows the set with zero words until it holds word index.
void grow_to(bit_set *set, std::size_t index) {
  if (set->words.size() <= index) set->words.resize(index + 1, 0);
}
}  // namespace

bit_set *clear_set(bit_set *set, std::uint32_t word) {
  set->words.clear();
  if (word != 0) set->words.push_back(word);
  return set;
}

bit_set *set_add(bit_set *set, int v) {
  if (v < 0) return set;
  std::size_t index = std::size_t(v) / word_bits;
  grow_to(set, index);
  // Value 37 lands in word 1 as bit 5; the unsigned one keeps a shift by 31 well defined.
  set->words[index] |= std::uint32_t(1) << (v % word_bits);
  return set;
}

bit_set *set_add_range(bit_set *set, int lo, int hi) {
  if (hi < 0) return set;
  // Where long is wider than int, a hi equal to the largest int still ends the loop.
  for (long v = std::max(lo, 0); v <= hi; v++) set_add(set, int(v));
  return set;
}

bool set_member(int v, const bit_set *set) {
  if (v < 0) return false;
  std::size_t index = std::size_t(v) / word_bits;
  if (index >= set->words.size()) return false;
  return (set->words[index] >> (v % word_bits)) & 1;
}

bit_set *set_union(bit_set *out, const bit_set *a, const bit_set *b) {
  const std::vector<std::uint32_t> &longer = a->words.size() >= b->words.size() ? a->words : b->words;
  const std::vector<std::uint32_t> &shorter = &longer == &a->words ? b->words : a->words;
  // The result is built apart and swapped in last, so changing out cannot disturb an operand it
  // aliases.
  std::vector<std::uint32_t> words(longer);
  for (std::size_t i = 0; i < shorter.size(); i++) words[i] |= shorter[i];
  out->words.swap(words);
  return out;
}

bit_set *set_intersection(bit_set *out, const bit_set *a, const bit_set *b) {
  std::size_t count = std::min(a->words.size(), b->words.size());
  std::vector<std::uint32_t> words(count);
  for (std::size_t i = 0; i < count; i++) words[i] = a->words[i] & b->words[i];
  while (!words.empty() && words.back() == 0) words.pop_back();
  out->words.swap(words);
  return out;
}

bool set_equal(const bit_set *a, const bit_set *b) { return a->words == b->words; }
