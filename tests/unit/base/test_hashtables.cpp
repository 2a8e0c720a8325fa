/*
 * Exercises a chained hashtable from hashing to printing. A name's first byte, last byte and
 * length alone pick its bucket, new nodes go to the head of that bucket's chain, and a lookup
 * compares whole names along it. Several tests use the weak hash on purpose, choosing names that
 * must collide so that only the comparison can tell them apart.
 */
#include "base/hashtables.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// Gives each test its own table and frees it in the destructor, which also runs when an ASSERT
// ends the test early.
struct HashTables : ::testing::Test {
  hashtable *table = new_hashtable();
  ~HashTables() override { free_hashtable(table); }
};

TEST(HashName, FirstByteLastByteAndLength) {
  EXPECT_EQ(hash_name(""), 0);
  EXPECT_EQ(hash_name("a"), (97 + 64 * 97 + 1) % 147);
  // 102 + 64 * 105 + 2 = 6824, and 6824 mod 147 = 62.
  EXPECT_EQ(hash_name("if"), ('f' + 64 * 'i' + 2) % 147);
  // Bytes above 127 count as 128..255, never negative.
  std::string high = "\xe9t\xe9.kepl";
  // 108 + 64 * 233 + 8 = 15028 gives bucket 34. With a signed char 0xe9 would be -23 and the
  // remainder -33, no valid index.
  EXPECT_EQ(hash_name(high), ('l' + 64 * 0xe9 + int(high.size())) % 147);
  std::string highest(3, '\xff');
  EXPECT_EQ(hash_name(highest), (255 + 64 * 255 + 3) % 147);
}

TEST_F(HashTables, NewTableIsEmpty) {
  for (hashtable_node *bucket : table->buckets) EXPECT_EQ(bucket, nullptr);
  // The -7 is a marker: a failed lookup must leave the caller's value as it was.
  int value = -7;
  EXPECT_FALSE(lookup_name(table, "x", &value));
  EXPECT_EQ(value, -7);
  hashtable_node *node = nullptr;
  EXPECT_FALSE(lookup_hashtable_node(table, "", &node));
}

TEST_F(HashTables, NamesSharingABucketAreAllFound) {
  // Same first byte, last byte and length: one bucket.
  const char *names[] = {"abc", "axc", "a_c", "a9c"};
  for (int i = 0; i < 4; i++) insert_name(table, names[i], i + 10);
  ASSERT_EQ(hash_name("abc"), hash_name("a9c"));
  for (int i = 0; i < 4; i++) {
    int value = 0;
    EXPECT_TRUE(lookup_name(table, names[i], &value)) << names[i];
    EXPECT_EQ(value, i + 10) << names[i];
  }
  int length = 0;
  for (hashtable_node *node = table->buckets[hash_name("abc")]; node; node = node->next) length++;
  EXPECT_EQ(length, 4);
  // "aac" hashes to the same bucket, so the miss comes from comparing it with the names there. A
  // null value pointer asks only whether the name is present.
  EXPECT_FALSE(lookup_name(table, "aac", nullptr));
}

TEST_F(HashTables, ComparisonIsExactAndCaseSensitive) {
  insert_name(table, "Name", 1);
  EXPECT_FALSE(lookup_name(table, "name", nullptr));
  EXPECT_FALSE(lookup_name(table, "Name ", nullptr));
  EXPECT_TRUE(lookup_name(table, "Name", nullptr));
}

TEST_F(HashTables, LaterInsertShadowsEarlier) {
  hashtable_node *first = insert_name(table, "x", 1);
  hashtable_node *second = insert_name(table, "x", 2);
  int value = 0;
  ASSERT_TRUE(lookup_name(table, "x", &value));
  EXPECT_EQ(value, 2);
  hashtable_node *found = nullptr;
  ASSERT_TRUE(lookup_hashtable_node(table, "x", &found));
  EXPECT_EQ(found, second);
  // The older node is shadowed, not replaced: it stays in the chain right behind the newer one.
  EXPECT_EQ(second->next, first);
}

TEST_F(HashTables, ExistingNodeInsertedAtItsBucketHead) {
  hashtable_node *node = new_hashtable_node("made", 42);
  EXPECT_EQ(node->next, nullptr);
  insert_hashtable_node(table, node);
  EXPECT_EQ(table->buckets[hash_name("made")], node);
  hashtable_node *found = nullptr;
  ASSERT_TRUE(lookup_hashtable_node(table, "made", &found));
  EXPECT_EQ(found, node);
  EXPECT_EQ(found->value, 42);
}

TEST_F(HashTables, LongNamesAreKeptWhole) {
  std::string long_name(300, 'q');
  insert_name(table, long_name, 1);
  hashtable_node *found = nullptr;
  ASSERT_TRUE(lookup_hashtable_node(table, long_name, &found));
  EXPECT_EQ(found->name.size(), 300u);
  // Two long names with a common 255-character prefix stay two names.
  std::string other = long_name;
  // Changing a middle byte leaves the first byte, last byte and length alone, so both names land
  // in bucket 1 and differ only at position 290.
  other[290] = 'r';
  EXPECT_FALSE(lookup_name(table, other, nullptr));
  EXPECT_FALSE(lookup_name(table, long_name.substr(0, 255), nullptr));
  insert_name(table, other, 2);
  int value = 0;
  ASSERT_TRUE(lookup_name(table, long_name, &value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(lookup_name(table, other, &value));
  EXPECT_EQ(value, 2);
}

TEST(HashTableFree, FreedNodesAreReused) {
  // Freeing a table full of nodes and making another must not lose names.
  for (int round = 0; round < 3; round++) {
    hashtable *table = new_hashtable();
    // The hash sees 'n', the last digit and the length, so these thousand names crowd into 12
    // buckets with long chains.
    for (int i = 0; i < 1000; i++) insert_name(table, "n" + std::to_string(i), i);
    // Steps of 111 sample ten names, from the first, n0, to the last, n999.
    for (int i = 0; i < 1000; i += 111) {
      int value = -1;
      EXPECT_TRUE(lookup_name(table, "n" + std::to_string(i), &value));
      EXPECT_EQ(value, i);
    }
    free_hashtable(table);
  }
  // Freeing a null table is allowed and must do nothing harmful.
  free_hashtable(nullptr);
}

TEST_F(HashTables, PrinterListsNonEmptyBuckets) {
  insert_name(table, "b", 0);
  insert_name(table, "bb", 0);
  insert_name(table, "a", 0);
  // These come to 132, 50 and 51, so each name gets a line of its own and the line for "a" is
  // printed last.
  int a = hash_name("a"), b = hash_name("b"), bb = hash_name("bb");
  // Checked before the capture starts, since a failing ASSERT returns at once and would leave
  // standard output captured.
  ASSERT_NE(a, b);
  ASSERT_NE(b, bb);
  ASSERT_NE(a, bb);
  testing::internal::CaptureStdout();
  print_hashtable(table);
  std::string out = testing::internal::GetCapturedStdout();
  char line_a[32], line_b[32], line_bb[32];
  std::snprintf(line_a, sizeof line_a, "|%3d|->a-II\n", a);
  std::snprintf(line_b, sizeof line_b, "|%3d|->b-II\n", b);
  std::snprintf(line_bb, sizeof line_bb, "|%3d|->bb-II\n", bb);
  EXPECT_EQ(out.substr(0, 6), "-----\n");
  EXPECT_NE(out.find(line_a), std::string::npos) << out;
  EXPECT_NE(out.find(line_b), std::string::npos) << out;
  EXPECT_NE(out.find(line_bb), std::string::npos) << out;
  // Buckets come in their numeric order.
  EXPECT_EQ(out.find(line_a) < out.find(line_b), a < b);
  EXPECT_EQ(out.substr(out.size() - 6), "-----\n");
}

TEST_F(HashTables, PrinterJoinsABucketsNames) {
  insert_name(table, "abc", 0);
  insert_name(table, "axc", 0);
  testing::internal::CaptureStdout();
  print_hashtable(table);
  std::string out = testing::internal::GetCapturedStdout();
  char line[32];
  // Both names hash to 136; "axc" went in later, so it heads the chain and is printed first.
  std::snprintf(line, sizeof line, "|%3d|->axc->abc-II\n", hash_name("abc"));
  EXPECT_EQ(out, std::string("-----\n") + line + "-----\n");
}
}  // namespace
