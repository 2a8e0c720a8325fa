// The worker pool: a batch runs its work once on each of its workers, the
// threads are kept between batches, a wait sees every worker return (a
// close leaves out those not yet up), a reset joins them and a forked
// child makes its own.
#include "platform/worker_pool.h"
#include "test_support.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Each worker's count of calls, and the calls in all.
struct calls {
  std::atomic<int> of[max_pool_workers] = {};
  std::atomic<int> total{0};
};

void count_call(void *data, int worker) {
  calls &c = *static_cast<calls *>(data);
  c.of[worker].fetch_add(1);
  c.total.fetch_add(1);
}

// Each worker sleeps a little and then marks that it is done.
void slow_mark(void *data, int worker) {
  std::this_thread::sleep_for(std::chrono::milliseconds(5 + worker % 3));
  static_cast<std::atomic<int> *>(data)[worker].store(1);
}

// The batch's calls per worker, numbers 0 up to limit.
std::vector<int> calls_below(const calls &c, int limit) {
  std::vector<int> counts;
  for (int w = 0; w < limit; w++) counts.push_back(c.of[w].load());
  return counts;
}

class WorkerPool : public ::testing::Test {
 protected:
  void TearDown() override { reset_worker_pool(); }
};
}  // namespace

TEST_F(WorkerPool, EachBatchCallsEachOfItsWorkersOnceAndKeepsTheThreads) {
  const int sizes[] = {3, 8, 1, 8, 5, 2};
  for (int workers : sizes) {
    calls c;
    start_pool_batch(workers, count_call, &c);
    wait_pool_batch();
    EXPECT_EQ(c.total.load(), workers);
    EXPECT_EQ(calls_below(c, 10), [&] {
      std::vector<int> wanted(10, 0);
      for (int w = 0; w < workers; w++) wanted[size_t(w)] = 1;
      return wanted;
    }()) << workers;
  }
  // Threads are made only for the largest batch and kept for the others.
  EXPECT_EQ(pool_thread_count(), 8);
}

TEST_F(WorkerPool, ManyBatchesInARowRunOnTheSameThreads) {
  calls c;
  for (int batch = 0; batch < 2000; batch++) {
    start_pool_batch(4, count_call, &c);
    wait_pool_batch();
  }
  EXPECT_EQ(c.total.load(), 8000);
  EXPECT_EQ(calls_below(c, 4), std::vector<int>(4, 2000));
  EXPECT_EQ(pool_thread_count(), 4);
}

TEST_F(WorkerPool, TheWaitReturnsOnceEveryWorkerHasReturned) {
  std::atomic<int> done[6] = {};
  start_pool_batch(6, slow_mark, done);
  wait_pool_batch();
  for (int w = 0; w < 6; w++) EXPECT_EQ(done[w].load(), 1) << w;
  wait_pool_batch();  // no batch runs: nothing to wait for
}

TEST_F(WorkerPool, AResetJoinsTheThreadsAndTheNextBatchMakesThemAgain) {
  calls c;
  start_pool_batch(5, count_call, &c);
  reset_worker_pool();  // waits for the batch first
  EXPECT_EQ(c.total.load(), 5);
  EXPECT_EQ(pool_thread_count(), 0);
  start_pool_batch(2, count_call, &c);
  wait_pool_batch();
  EXPECT_EQ(c.total.load(), 7);
  EXPECT_EQ(pool_thread_count(), 2);
}

// Threads asked for ahead come up while the caller goes on, and a batch
// started before they are up calls each as it comes: its wait sees every
// worker once.
TEST_F(WorkerPool, ThreadsAskedForAheadJoinTheBatchAsTheyComeUp) {
  start_pool_threads(8);
  EXPECT_GE(pool_thread_count(), 1);
  calls c;
  start_pool_batch(8, count_call, &c);
  wait_pool_batch();
  EXPECT_EQ(c.total.load(), 8);
  EXPECT_EQ(calls_below(c, 8), std::vector<int>(8, 1));
  EXPECT_EQ(pool_thread_count(), 8);
}

// A batch closed while its threads come up leaves out those not yet up:
// each worker runs it at most once, and every one runs the next batch.
TEST_F(WorkerPool, AClosedBatchLeavesOutTheThreadsNotYetUp) {
  for (int round = 0; round < 20; round++) {
    reset_worker_pool();
    calls first;
    start_pool_batch(8, count_call, &first);
    close_pool_batch();
    int total = 0;
    for (int w = 0; w < 8; w++) {
      EXPECT_LE(first.of[w].load(), 1) << w;
      total += first.of[w].load();
    }
    EXPECT_EQ(first.total.load(), total);
    calls next;
    start_pool_batch(8, count_call, &next);
    wait_pool_batch();
    EXPECT_EQ(calls_below(next, 8), std::vector<int>(8, 1)) << round;
    // The first batch's workers have all returned: nothing of it is late.
    EXPECT_EQ(first.total.load(), total);
  }
}

TEST_F(WorkerPool, AForkedChildMakesThreadsOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer starts no thread in the child of a process with threads";
#endif
  calls parent;
  start_pool_batch(4, count_call, &parent);
  wait_pool_batch();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The parent's threads are not in the child: its pool starts empty.
    int status = pool_thread_count() == 0 ? 0 : 1;
    calls c;
    start_pool_batch(3, count_call, &c);
    wait_pool_batch();
    if (c.total.load() != 3 || pool_thread_count() != 3) status |= 2;
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(pool_thread_count(), 4);
}

// The address space the process maps, in bytes; 0 when it cannot be read.
unsigned long long mapped_bytes() {
  unsigned long long kib = 0;
  if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1) break;
    std::fclose(status);
  }
  return kib * 1024;
}

// Threads that the system will not start, for want of room for their
// stacks, are left out of a batch with those after them: it runs on the
// threads that did start, and its wait returns, after a close too (a
// later batch tries again and leaves them out again); with no thread
// started, the batch does not run. In a child, whose address space is
// limited.
TEST_F(WorkerPool, ThreadsTheSystemWillNotStartAreLeftOutOfTheBatch) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory exceeds the limits";
#endif
  constexpr unsigned long long stack = 64ull << 20;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    set_pool_stack_size(stack);
    // Room for three stacks and a half.
    const unsigned long long base = mapped_bytes();
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(base + stack * 7 / 2);
    if (base == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(100);
    int status = 0;
    for (bool close : {false, true, true, false}) {
      calls c;
      if (!start_pool_batch(8, count_call, &c)) status |= 1;
      close ? close_pool_batch() : wait_pool_batch();
      const int made = pool_thread_count();
      if (made < 1 || made >= 8) status |= 2;
      if (close ? c.total.load() > made : c.total.load() != made) status |= 4;
      for (int w = made; w < 8; w++)
        if (c.of[w].load() != 0) status |= 8;
    }
    reset_worker_pool();
    // No room for a single stack.
    limit.rlim_cur = rlim_t(mapped_bytes() + stack / 2);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(100);
    calls none;
    if (start_pool_batch(8, count_call, &none)) status |= 16;
    wait_pool_batch();
    if (none.total.load() != 0 || pool_thread_count() != 0) status |= 32;
    _exit(status);
  }
  // A batch whose wait never returns is ended after half a minute.
  int status = 0;
  for (int i = 0; i < 3000 && waitpid(child, &status, WNOHANG) == 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "a batch's wait did not return";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A batch started before the running one is waited for would take its
// workers from under it: it stops with status 3, whether the running
// batch's workers have returned yet or not.
TEST_F(WorkerPool, ABatchStartedWhileOneRunsIsAStop) {
  for (bool slow : {false, true}) {
    stop_result r = run_to_stop([slow] {
      std::atomic<int> done[2] = {};
      calls c;
      if (slow)
        start_pool_batch(2, slow_mark, done);
      else
        start_pool_batch(2, count_call, &c);
      start_pool_batch(2, count_call, &c);
    });
    EXPECT_EQ(r.status, 3) << slow;
    EXPECT_FALSE(r.returned) << slow;
  }
}

// A sleep on a word ends at its limit while the word keeps its value, at
// once when the word holds another, and when a thread that changed the
// word wakes its sleepers.
TEST_F(WorkerPool, ASleepOnAWordEndsAtItsLimitOrWhenWoken) {
  std::atomic<int> word{0};
  for (int ms : {0, 1, 5}) sleep_on_word(word, 0, ms);
  sleep_on_word(word, 1, -1);
  const auto start = std::chrono::steady_clock::now();
  std::thread changer([&word] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    word.store(1);
    wake_word_sleepers(word);
  });
  // A wake that never came would end the sleeps only at their limit of a
  // minute.
  while (word.load() == 0) sleep_on_word(word, 0, 60000);
  changer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}
