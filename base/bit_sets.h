// Sets of small non-negative integers.
//
// Value v is bit (v mod 32) of word (v / 32). A set has as many words as
// its largest member needs; the operations grow it. Values beyond its
// words are not members. Every operation returns the set it changed, so
// calls chain: set_add(set_add(clear_set(&s, 0), 3), 7).
#pragma once

#include <cstdint>
#include <vector>

struct bit_set {
  std::vector<std::uint32_t> words;  // words.size() is the word count
};

// A set of one word holding word's bits, or the empty set when word is 0.
bit_set *clear_set(bit_set *set, std::uint32_t word);
// Adds v (a negative v is never a member and is not added).
bit_set *set_add(bit_set *set, int v);
// Adds lo..hi; nothing when hi < lo.
bit_set *set_add_range(bit_set *set, int lo, int hi);
bool set_member(int v, const bit_set *set);
// Word-wise union: out gets the longer length. out may be a or b.
// Kept without a caller: nothing calls it yet.
bit_set *set_union(bit_set *out, const bit_set *a, const bit_set *b);
// Word-wise intersection over the shorter length, trailing zero words
// dropped. out may be a or b.
bit_set *set_intersection(bit_set *out, const bit_set *a, const bit_set *b);
// Same word count and same words.
bool set_equal(const bit_set *a, const bit_set *b);  // kept without a caller: nothing calls it yet
