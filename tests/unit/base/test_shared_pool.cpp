#include "base/shared_pool.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Values that all hash alike: every lookup past the recent ones walks the
// one bucket, so equality alone tells them apart.
struct colliding {
  static bool same(const int &a, const int &b) { return a == b; }
  static std::size_t hash(const int &) { return 7; }
};
struct spread {
  static bool same(const int &a, const int &b) { return a == b; }
  static std::size_t hash(const int &v) { return hash_of_bytes(&v, sizeof v); }
};

template <class Value>
void check_sharing() {
  shared_pool<int, Value, 2> pool;
  const int *one = pool.share(1);
  EXPECT_EQ(*one, 1);
  EXPECT_EQ(pool.share(1), one);  // the last shared
  const int *two = pool.share(2);
  const int *three = pool.share(3);
  EXPECT_EQ(pool.share(1), one);  // neither of the last two: by the hash
  EXPECT_NE(two, three);
  EXPECT_EQ(pool.held_count(), 3u);
  pool.hold(two);
  pool.release(two);
  pool.release(two);
  EXPECT_EQ(pool.held_count(), 2u);
  pool.release(nullptr);
  pool.reset();
  EXPECT_EQ(pool.held_count(), 0u);
  EXPECT_EQ(*pool.share(4), 4);
}

TEST(SharedPool, EqualValuesShareOneRecordWhateverTheirHashes) {
  {
    SCOPED_TRACE("spread");
    check_sharing<spread>();
  }
  {
    SCOPED_TRACE("colliding");
    check_sharing<colliding>();
  }
}

// A record whose last holder goes while it is among the last shared
// waits, unheld, and is the one shared again; pushed out of them by
// others it goes back to the pool, and is reused for the next new value.
TEST(SharedPool, TheLastSharedWaitUnheldThenGo) {
  shared_pool<int, spread, 2> pool;
  const int *one = pool.share(1);
  pool.release(one);
  EXPECT_EQ(pool.held_count(), 0u);
  EXPECT_EQ(pool.share(1), one);
  pool.release(one);
  const int *two = pool.share(2);  // 1 is still among the last two
  EXPECT_EQ(pool.share(1), one);
  pool.release(one);
  const int *three = pool.share(3);  // pushes 2 out: it is held, it stays
  const int *four = pool.share(4);   // pushes 1 out: unheld, it goes
  EXPECT_EQ(pool.held_count(), 3u);
  EXPECT_EQ(*two, 2);
  EXPECT_NE(three, four);
  const int *five = pool.share(5);
  EXPECT_EQ(five, one);  // the freed record, taken again
  EXPECT_EQ(*five, 5);
  EXPECT_NE(pool.share(1), five);
}

// Many values, each shared then released in turn: the records the pool
// keeps stay as few as the waiting ones allow.
TEST(SharedPool, AStreamOfValuesKeepsFewRecords) {
  shared_pool<int, spread, 4> pool;
  std::vector<const int *> seen;
  for (int i = 0; i < 1000; i++) {
    const int *r = pool.share(i);
    EXPECT_EQ(*r, i);
    pool.release(r);
    bool known = false;
    for (const int *s : seen) known = known || s == r;
    if (!known) seen.push_back(r);
  }
  EXPECT_LE(seen.size(), 5u);
  EXPECT_EQ(pool.held_count(), 0u);
}

}  // namespace
