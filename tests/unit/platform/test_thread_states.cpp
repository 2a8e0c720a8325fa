// The list of per-thread records: makes run lowest layer first, resets
// the other way, a layer registered again keeps its place with its new
// entry, and an entry without a function is passed over.
#include "platform/thread_states.h"

#include <gtest/gtest.h>
#include <string>

namespace {
std::string walked;

void share_a() { walked += "share a;"; }
void make_a() { walked += "make a;"; }
void reset_a() { walked += "reset a;"; }
void make_b() { walked += "make b;"; }
void reset_b() { walked += "reset b;"; }
void make_b_again() { walked += "make b again;"; }
void share_c() { walked += "share c;"; }
void reset_c() { walked += "reset c;"; }

// Each case registers its entries and forgets them at its end.
class ThreadStateList : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char *layer : {"a", "b", "c"}) forget_thread_state(layer);
    walked.clear();
  }
};

TEST_F(ThreadStateList, MakesLowestFirstAndResetsHighestFirst) {
  register_thread_state({"a", share_a, make_a, reset_a});
  register_thread_state({"b", nullptr, make_b, reset_b});
  register_thread_state({"c", share_c, nullptr, reset_c});
  share_thread_states();
  EXPECT_EQ(walked, "share a;share c;");
  walked.clear();
  make_thread_states();
  EXPECT_EQ(walked, "make a;make b;");
  walked.clear();
  reset_thread_states();
  EXPECT_EQ(walked, "reset c;reset b;reset a;");
}

TEST_F(ThreadStateList, ALayerRegisteredAgainKeepsItsPlace) {
  register_thread_state({"a", nullptr, make_a, reset_a});
  register_thread_state({"b", nullptr, make_b, reset_b});
  register_thread_state({"c", nullptr, nullptr, reset_c});
  register_thread_state({"b", nullptr, make_b_again, nullptr});
  register_thread_state({"a", nullptr, make_a, reset_a});
  make_thread_states();
  reset_thread_states();
  EXPECT_EQ(walked, "make a;make b again;reset c;reset a;");
}

TEST_F(ThreadStateList, AForgottenLayerIsNoLongerWalked) {
  register_thread_state({"a", nullptr, make_a, reset_a});
  register_thread_state({"b", nullptr, make_b, reset_b});
  register_thread_state({"c", nullptr, nullptr, reset_c});
  forget_thread_state("b");
  forget_thread_state("not registered");
  make_thread_states();
  reset_thread_states();
  EXPECT_EQ(walked, "make a;reset c;reset a;");
  // Registered again, it comes last.
  register_thread_state({"b", nullptr, make_b, reset_b});
  walked.clear();
  make_thread_states();
  reset_thread_states();
  EXPECT_EQ(walked, "make a;make b;reset b;reset c;reset a;");
}

TEST_F(ThreadStateList, AnEmptyListWalksNothing) {
  share_thread_states();
  make_thread_states();
  reset_thread_states();
  EXPECT_EQ(walked, "");
}
}  // namespace
