/*
 * Checks which words a bit_set holds after each operation, with value v kept as bit v % 32 of word
 * v / 32. The word count is checked along with the members because set_equal tells sets of
 * different lengths apart. Sets start with clear_set, whose result, like that of set_add, can be
 * passed straight to the next call.
 */
#include "base/bit_sets.h"

#include <gtest/gtest.h>

namespace {
TEST(BitSets, ClearSet) {
  bit_set set;
  set.words = {1, 2, 3};
  clear_set(&set, 0);
  EXPECT_TRUE(set.words.empty());
  // The second argument gives the bits of the first word: 0x5 is binary 101, so members 0 and 2.
  clear_set(&set, 0x5);
  ASSERT_EQ(set.words.size(), 1u);
  EXPECT_TRUE(set_member(0, &set));
  EXPECT_FALSE(set_member(1, &set));
  EXPECT_TRUE(set_member(2, &set));
}

TEST(BitSets, AddGrowsWithZeroWords) {
  bit_set set;
  set_add(set_add(clear_set(&set, 0), 3), 135);
  ASSERT_EQ(set.words.size(), 5u);  // node kinds 0..135 need five words
  EXPECT_EQ(set.words[0], 1u << 3);
  EXPECT_EQ(set.words[1], 0u);
  EXPECT_EQ(set.words[4], 1u << (135 % 32));
  for (int v = 0; v < 160; v++) EXPECT_EQ(set_member(v, &set), v == 3 || v == 135) << v;
  set_add(&set, 31);
  EXPECT_EQ(set.words.size(), 5u);
  EXPECT_EQ(set.words[0], (1u << 3) | (1u << 31));
}

TEST(BitSets, MembersBeyondTheWordsAndNegatives) {
  bit_set set;
  set_add(clear_set(&set, 0), 7);
  EXPECT_FALSE(set_member(1000000, &set));
  EXPECT_FALSE(set_member(-1, &set));
  // Adding a negative value leaves the set as it was.
  set_add(&set, -5);
  EXPECT_EQ(set.words.size(), 1u);
  EXPECT_FALSE(set_member(-5, &set));
}

TEST(BitSets, AddRange) {
  bit_set set;
  clear_set(&set, 0);
  // A range whose first value is above its last adds nothing, not even a word.
  set_add_range(&set, 5, 3);
  EXPECT_TRUE(set.words.empty());
  set_add_range(&set, 30, 33);
  ASSERT_EQ(set.words.size(), 2u);
  for (int v = 28; v < 36; v++) EXPECT_EQ(set_member(v, &set), v >= 30 && v <= 33) << v;
  // 'a' is 97, and 97 / 32 is 3, so the set grows to four words.
  set_add_range(&set, 'a', 'a');
  EXPECT_TRUE(set_member('a', &set));
  EXPECT_EQ(set.words.size(), 4u);
  bit_set all;
  set_add_range(clear_set(&all, 0), 0, 255);
  ASSERT_EQ(all.words.size(), 8u);
  for (std::uint32_t word : all.words) EXPECT_EQ(word, 0xffffffffu);
}

TEST(BitSets, UnionTakesTheLongerLength) {
  bit_set one, three, out;
  set_add(clear_set(&one, 0), 1);
  // 70 lies in word 2, so this set has three words against one.
  set_add(set_add(clear_set(&three, 0), 2), 70);
  set_union(&out, &one, &three);
  ASSERT_EQ(out.words.size(), 3u);
  EXPECT_TRUE(set_member(1, &out));
  EXPECT_TRUE(set_member(2, &out));
  EXPECT_TRUE(set_member(70, &out));
  set_union(&out, &three, &one);
  EXPECT_EQ(out.words.size(), 3u);
  // The result may be one of the operands.
  set_union(&one, &one, &three);
  EXPECT_TRUE(set_equal(&one, &out));
}

TEST(BitSets, IntersectionDropsTrailingZeroWords) {
  bit_set a, b, out;
  set_add(set_add(clear_set(&a, 0), 1), 40);
  set_add(set_add(clear_set(&b, 0), 1), 41);
  // 40 and 41 share word 1 but not a bit, so that word becomes zero and is dropped.
  set_intersection(&out, &a, &b);
  ASSERT_EQ(out.words.size(), 1u);
  EXPECT_TRUE(set_member(1, &out));
  // Common words all zero: the empty set.
  bit_set c, d;
  set_add(clear_set(&c, 0), 2);
  set_add(set_add(clear_set(&d, 0), 3), 90);
  set_intersection(&out, &c, &d);
  EXPECT_TRUE(out.words.empty());
  // Both operands and the result may be the same set.
  set_intersection(&c, &c, &c);
  EXPECT_TRUE(set_member(2, &c));
}

TEST(BitSets, EqualNeedsTheSameWordCount) {
  bit_set a, b;
  set_add(clear_set(&a, 0), 4);
  set_add(clear_set(&b, 0), 4);
  EXPECT_TRUE(set_equal(&a, &b));
  b.words.push_back(0);  // same members, one more word
  EXPECT_FALSE(set_equal(&a, &b));
  bit_set e1, e2;
  EXPECT_TRUE(set_equal(clear_set(&e1, 0), clear_set(&e2, 0)));
}
}  // namespace
