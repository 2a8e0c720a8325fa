#include "base/console.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {
class RuntimeStack : public ::testing::Test {
 protected:
  void SetUp() override {
    init_stack();
    reset_console();
  }
  // The console text so far, without the "\r" of its line ends.
  static std::string console_lines() {
    console_flush();
    std::string text;
    for (char c : console_text())
      if (c != '\r') text += c;
    return text;
  }
};

TEST_F(RuntimeStack, StartsWithTheGlobalFrame) {
  EXPECT_EQ(stack_capacity(), 256);
  EXPECT_EQ(stack_base(), 1);
  EXPECT_EQ(stack_top(), 3);
  EXPECT_EQ(stack_depth(), 1);
  EXPECT_EQ(frame_locals(), 0);
  for (int i : {1, 2}) {
    EXPECT_EQ(stack_slot(i).value_tag, integer_tag);
    EXPECT_EQ(stack_slot(i).integer, 1);
  }
}

TEST_F(RuntimeStack, GlobalsSurviveGrowthWhileInUse) {
  const int globals = 700;
  for (int k = 1; k <= globals; k++) {
    reserve_slots(1);
    set_local(k, make_integer_value(k * 7));
  }
  EXPECT_EQ(stack_capacity(), 1024);
  EXPECT_EQ(frame_locals(), globals);
  for (int k = 1; k <= globals; k++) {
    // In the global frame a local offset is its global offset, slot k + 2.
    ASSERT_EQ(local_global_offset(k), k);
    ASSERT_EQ(get_slot_integer(k), k * 7);
    ASSERT_EQ(stack_slot(k + 2).integer, k * 7);
    ASSERT_EQ(var_index(k, 0, 0), k);
  }
  // The built-in of index i lives at global offset i + 1.
  int builtin = 136;
  EXPECT_EQ(get_var_integer(builtin + 1, 0, 0), (builtin + 1) * 7);
}

TEST_F(RuntimeStack, PushesDoubleTheCapacity) {
  for (int i = 0; i < 1000; i++) push_value(make_integer_value(i));
  EXPECT_EQ(stack_top(), 1003);
  EXPECT_EQ(stack_capacity(), 1024);
  EXPECT_EQ(stack_slot(3).integer, 0);
  EXPECT_EQ(stack_slot(1002).integer, 999);
}

TEST_F(RuntimeStack, FrameLinksAndPop) {
  reserve_slots(2);
  int top = push_frame(0);
  EXPECT_EQ(top, 7);
  EXPECT_EQ(stack_base(), 5);
  EXPECT_EQ(stack_depth(), 2);
  EXPECT_EQ(stack_slot(5).integer, 1);  // static link
  EXPECT_EQ(stack_slot(6).integer, 1);  // dynamic link
  reserve_slots(3);
  EXPECT_EQ(frame_locals(), 3);
  EXPECT_EQ(local_global_offset(1), 5);
  pop_frame();
  EXPECT_EQ(stack_base(), 1);
  EXPECT_EQ(stack_top(), 5);
  EXPECT_EQ(stack_depth(), 1);
}

// The current frame's locals, read and written by local offset, are the
// slots above its base through every way a frame is made current: each
// kind of push, a push that grows (and so moves) the array, and the pops
// back down.
TEST_F(RuntimeStack, LocalsFollowTheCurrentFrame) {
  auto locals_are_slots = [](int n) {
    for (int k = 1; k <= n; k++) set_local(k, make_integer_value(stack_base() * 100 + k));
    for (int k = 1; k <= n; k++) {
      if (stack_slot(stack_base() + k + 1).integer != stack_base() * 100 + k) return false;
      if (get_local_integer(k) != stack_base() * 100 + k) return false;
    }
    return get_local(0).integer == stack_slot(stack_base() + 1).integer;
  };
  struct push_case {
    const char *name;
    void (*push)(int n);
  };
  const push_case pushes[] = {
      {"call frame", [](int n) { push_call_frame(stack_base(), n); }},
      {"bound frame", [](int n) { push_bound_frame(stack_base(), n); }},
      {"unnumbered frame", [](int n) { push_unnumbered_frame(stack_base(), n); }},
      {"linked frame",
       [](int n) {
         push_linked_frame(stack_base());
         reserve_slots(n);
       }},
      {"stored frame",
       [](int n) {
         // The caller stores the links (slots top and top + 1) itself.
         int top = stack_top();
         make_room_for_slots(n + 2);
         set_slot_value(top - 2, make_integer_value(stack_base()));
         set_slot_value(top - 1, make_integer_value(stack_base()));
         enter_stored_frame(n);
       }},
      {"growing frame", [](int n) { push_call_frame(stack_base(), n + 600); }},
  };
  std::vector<int> bases;
  for (const push_case &c : pushes) {
    int base = stack_top();
    c.push(3);
    bases.push_back(base);
    EXPECT_EQ(stack_base(), base) << c.name;
    EXPECT_TRUE(locals_are_slots(3)) << c.name;
  }
  EXPECT_GT(stack_capacity(), 256);
  for (size_t i = bases.size(); i-- > 1;) {
    pop_frame_to(bases[i], bases[i - 1]);
    EXPECT_EQ(stack_base(), bases[i - 1]);
    EXPECT_EQ(get_local_integer(2), bases[i - 1] * 100 + 2);
    EXPECT_TRUE(locals_are_slots(3));
  }
  pop_frame();
  EXPECT_EQ(stack_base(), 1);
  EXPECT_TRUE(locals_are_slots(0));
}

TEST_F(RuntimeStack, StaticHopsFollowTheEnclosingFrames) {
  push_frame(0);
  int a = stack_base();
  push_frame(0);
  int b = stack_base();
  push_frame(0);  // nested three deep
  EXPECT_EQ(static_base(1), b);
  EXPECT_EQ(static_base(2), a);
  EXPECT_EQ(static_base(3), 1);
  push_frame(2);
  EXPECT_EQ(stack_slot(stack_base()).integer, a);
  set_static_link(b);
  EXPECT_EQ(static_base(1), b);
}

TEST_F(RuntimeStack, VariableAddressesAcrossFrames) {
  reserve_slots(1);
  set_local(1, make_integer_value(11));  // a global
  push_frame(0);                         // the caller, declared at top level
  reserve_slots(2);
  set_local(2, make_integer_value(22));
  push_frame(1);  // a callee declared at top level, called from the caller
  reserve_slots(1);
  set_local(1, make_integer_value(33));
  EXPECT_EQ(get_var_integer(1, 0, 0), 33);
  EXPECT_EQ(get_var_integer(1, 1, 0), 11);  // static link to the global frame
  EXPECT_EQ(get_var_integer(2, 0, 1), 22);  // dynamic link back to the caller
  // The caller's frame has base 4, so its local 2 is global offset 5.
  EXPECT_EQ(var_index(2, 0, 1), 5);
  set_var(2, 0, 1, make_integer_value(44));
  EXPECT_EQ(get_slot_integer(5), 44);
}

TEST_F(RuntimeStack, ReserveZeroChangesNothing) {
  reserve_slots(0);
  EXPECT_EQ(stack_top(), 3);
  EXPECT_EQ(stack_capacity(), 256);
}

TEST_F(RuntimeStack, NegativeReservationStops) {
  stop_result r = run_to_stop([] { reserve_slots(-1); });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.output, "stack error\n");
}

TEST_F(RuntimeStack, ReservedSlotsAreZero) {
  push_frame(0);
  for (int i = 0; i < 300; i++) push_value(make_vector_value(vec3{1, 2, 3}));
  pop_frame();
  push_frame(0);
  reserve_slots(300);
  stack_value zero;
  std::memset(&zero, 0, sizeof zero);
  for (int k = 1; k <= 300; k++) {
    stack_value v = get_local(k);
    ASSERT_EQ(std::memcmp(&v, &zero, sizeof v), 0) << "local " << k;
  }
}

TEST_F(RuntimeStack, ConstructorsZeroTheRestOfThePayload) {
  stack_value made[] = {make_boolean_value(true), make_char_value('q'), make_integer_value(-5),
                        make_scalar_value(0.1), make_index_value(42)};
  for (const stack_value &v : made) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&v.complex_);
    for (size_t i = 4; i < sizeof v.complex_; i++) ASSERT_EQ(bytes[i], 0) << v.value_tag;
  }
  stack_value vec = make_vector_value(vec3{1, 2, 3});
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&vec.complex_);
  for (size_t i = sizeof(vec3); i < sizeof vec.complex_; i++) EXPECT_EQ(bytes[i], 0);
  EXPECT_EQ(make_scalar_value(0.1).scalar, 0.1f);
  EXPECT_EQ(sizeof(stack_value), 24u);
}

TEST_F(RuntimeStack, TypedReadersOfTheThreeForms) {
  ast_node unit{};
  unit.kind = node_kind::procedure_decl;
  stack_value values[] = {make_boolean_value(true),       make_char_value('z'),
                          make_integer_value(-123456),    make_scalar_value(2.5),
                          make_complex_value(1.25, -0.5), make_vector_value(vec3{4, 5, 6}),
                          make_index_value(77),           make_unit_value(&unit)};
  reserve_slots(8);
  for (int k = 1; k <= 8; k++) set_local(k, values[k - 1]);
  push_frame(1);  // read the globals through one static hop
  EXPECT_TRUE(get_var_boolean(1, 1, 0));
  EXPECT_EQ(get_var_byte(1, 1, 0), 1);
  EXPECT_EQ(get_var_char(2, 1, 0), 'z');
  EXPECT_EQ(get_var_integer(3, 1, 0), -123456);
  EXPECT_EQ(get_var_scalar(4, 1, 0), 2.5f);
  EXPECT_EQ(get_var_complex(5, 1, 0).imag, -0.5);
  EXPECT_EQ(get_var_vector(6, 1, 0).z, 6.0f);
  EXPECT_EQ(get_var_index(7, 1, 0), 77);
  EXPECT_EQ(get_var_pointer(8, 1, 0), &unit);
  EXPECT_EQ(get_slot_char(2), 'z');
  EXPECT_EQ(get_slot_complex(5).real, 1.25);
  EXPECT_EQ(get_slot_vector(6).x, 4.0f);
  EXPECT_EQ(get_slot_pointer(8), &unit);
  pop_frame();
  EXPECT_TRUE(get_local_boolean(1));
  EXPECT_EQ(get_local_byte(2), 'z');
  EXPECT_EQ(get_local_integer(3), -123456);
  EXPECT_EQ(get_local_scalar(4), 2.5f);
  EXPECT_EQ(get_local_vector(6).y, 5.0f);
  EXPECT_EQ(get_local_index(7), 77);
  EXPECT_EQ(get_local_pointer(8), &unit);
}

TEST_F(RuntimeStack, CopySlotsAscending) {
  reserve_slots(6);
  for (int k = 1; k <= 3; k++) set_local(k, make_integer_value(k));
  copy_slots(1, 4, 3);
  for (int k = 4; k <= 6; k++) EXPECT_EQ(get_slot_integer(k), k - 3);
  copy_slots(1, 2, 3);  // overlapping, ascending: the first value runs on
  EXPECT_EQ(get_slot_integer(2), 1);
  EXPECT_EQ(get_slot_integer(3), 1);
  EXPECT_EQ(get_slot_integer(4), 1);
}

TEST_F(RuntimeStack, PrintsEachTag) {
  ast_node unit{};
  unit.kind = node_kind::function_decl;
  struct {
    stack_value value;
    const char *text;
  } cases[] = {
      {make_boolean_value(true), "true"},
      {make_boolean_value(false), "false"},
      {make_char_value('x'), "x"},
      {make_integer_value(-42), "-42"},
      {make_scalar_value(1.5), "1.500"},
      {make_complex_value(1, -2), "1.000, -2.000"},
      {make_vector_value(vec3{1, 2, 3}), "1.000, 2.000, 3.000"},
      {make_index_value(9), "stack index =            9"},
      {make_unit_value(&unit), "<AST_ptr> = function_decl"},
  };
  for (const auto &c : cases) {
    reset_console();
    print_stack_value(c.value);
    EXPECT_EQ(console_lines(), c.text);
  }
  stack_value odd = make_integer_value(0);
  odd.value_tag = 9;
  reset_console();
  print_stack_value(odd);
  EXPECT_EQ(console_lines(), "?");
  odd.value_tag = 6;
  stop_result r = run_to_stop([&] { print_stack_value(odd); });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("Case value not handled on line"), std::string::npos);
}

TEST_F(RuntimeStack, DumpWalksTheFrames) {
  reserve_slots(1);
  set_local(1, make_integer_value(5));
  push_frame(0);
  reserve_slots(1);
  set_local(1, make_boolean_value(true));
  dump_stack();
  EXPECT_EQ(console_lines(),
            "6        true\n"
            "dynamic link = 1\n"
            "static link = 1\n"
            "         ---\n"
            "3        5\n"
            "dynamic link = 1\n"
            "static link = 1\n"
            "         ---\n");
  reset_console();
  print_var_address(3, 1, 2);
  EXPECT_EQ(console_lines(),
            "index =            3\n"
            "static_links =            1\n"
            "dynamic_links =            2\n");
}
}  // namespace

namespace {
// Whether no frame is based at slots from to to - 1.
bool serials_clear(int from, int to) {
  for (int slot = from; slot < to; slot++)
    if (frame_serial(slot) != 0) return false;
  return true;
}

// A thread beside the main one works on the main thread's stack as it
// stood when shared: the same frames, links, serials and values, read in
// place, and frames of its own pushed above the main thread's top, which
// change nothing of the main thread's. Frames that outgrow its room move
// it to an array of its own, holding the same.
TEST_F(RuntimeStack, AnotherThreadWorksOnTheMainThreadsStack) {
  reserve_slots(2);
  set_slot_value(1, make_integer_value(41));
  push_call_frame(1, 3);
  set_local(2, make_scalar_value(2.5));
  const int top = stack_top(), base = stack_base(), depth = stack_depth();
  const uint64_t serial = frame_serial(base);
  share_stack();
  const int64_t capacity = stack_capacity();
  std::thread([&] {
    enter_copied_stack();
    EXPECT_TRUE(stack_is_shared());
    EXPECT_GT(stack_top(), top);
    EXPECT_EQ(stack_base(), base);
    EXPECT_EQ(stack_depth(), depth);
    EXPECT_EQ(frame_serial(base), serial);
    EXPECT_EQ(get_slot_value(1).integer, 41);
    EXPECT_EQ(get_local(2).scalar, 2.5f);
    const int floor = stack_top();
    push_call_frame(stack_base(), 2);
    EXPECT_EQ(stack_base(), floor);
    set_local(1, make_integer_value(5));
    EXPECT_EQ(stack_slot(floor + 2).integer, 5);
    EXPECT_EQ(get_var(2, 1, 0).scalar, 2.5f);  // the main thread's frame, through the link
    constexpr int frames = 20000;  // more than a room holds
    for (int i = 0; i < frames; i++) push_call_frame(stack_base(), 2);
    EXPECT_FALSE(stack_is_shared());
    EXPECT_EQ(get_slot_value(1).integer, 41);
    EXPECT_EQ(stack_slot(base + 3).scalar, 2.5f);
    EXPECT_EQ(stack_slot(floor + 2).integer, 5);
    for (int i = 0; i < frames; i++) pop_frame();
    EXPECT_EQ(stack_base(), floor);
    EXPECT_EQ(get_local(1).integer, 5);
    pop_frame();
    EXPECT_EQ(stack_base(), base);
    EXPECT_EQ(get_local(2).scalar, 2.5f);
    leave_copied_stack();
    // Entered again, the thread is back on the main thread's stack, and
    // no serial of the frames it pushed before is left.
    enter_copied_stack();
    EXPECT_TRUE(stack_is_shared());
    EXPECT_EQ(stack_depth(), depth);
    EXPECT_EQ(frame_serial(base), serial);
    EXPECT_EQ(get_slot_value(1).integer, 41);
    EXPECT_EQ(get_local(2).scalar, 2.5f);
    EXPECT_TRUE(serials_clear(stack_top(), stack_top() + 4000));
    push_call_frame(stack_base(), 1);  // left behind, as a stop leaves it
    leave_copied_stack();
  }).join();
  EXPECT_FALSE(stack_is_shared());
  EXPECT_EQ(stack_top(), top);
  EXPECT_EQ(stack_base(), base);
  EXPECT_EQ(stack_depth(), depth);
  EXPECT_EQ(frame_serial(base), serial);
  EXPECT_EQ(get_slot_value(1).integer, 41);
  EXPECT_EQ(get_local(2).scalar, 2.5f);
  EXPECT_EQ(stack_capacity(), capacity);
  EXPECT_TRUE(serials_clear(top, int(capacity)));
  pop_frame();
  EXPECT_EQ(stack_depth(), 1);
}

// Threads that enter the stack at the same time push their frames in
// rooms apart: each reads back what it stored, whatever the others
// store. One more thread than the rooms set aside works on a copy.
TEST_F(RuntimeStack, ThreadsAtOnceTakeRoomsApart) {
  reserve_slots(1);
  set_slot_value(1, make_integer_value(17));
  share_stack();
  const int rooms = int(std::max(1u, std::thread::hardware_concurrency()));
  const int threads = rooms + 1;
  std::atomic<int> entered{0}, stored{0}, shared{0};
  std::vector<std::thread> running;
  std::vector<int> wrong(size_t(threads), 0);
  for (int k = 0; k < threads; k++) {
    running.emplace_back([&, k] {
      enter_copied_stack();
      if (stack_is_shared()) shared++;
      entered++;
      while (entered.load() < threads) std::this_thread::yield();
      for (int i = 0; i < 100; i++) {
        push_call_frame(stack_base(), 2);
        set_local(1, make_integer_value(k));
        set_local(2, make_integer_value(i));
      }
      stored++;
      while (stored.load() < threads) std::this_thread::yield();
      for (int i = 99; i >= 0; i--) {
        if (get_local(1).integer != k || get_local(2).integer != i) wrong[size_t(k)]++;
        pop_frame();
      }
      if (get_slot_value(1).integer != 17) wrong[size_t(k)]++;
      leave_copied_stack();
    });
  }
  for (std::thread &t : running) t.join();
  EXPECT_EQ(shared.load(), rooms);
  for (int k = 0; k < threads; k++) EXPECT_EQ(wrong[size_t(k)], 0) << k;
  EXPECT_EQ(get_slot_value(1).integer, 17);
}

// The resident memory of the process, in kB.
long resident_kb() {
  FILE *status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(status);
  return kb;
}

// Threads that enter a large stack copy none of it: eight of them, all
// entered at once, add far less than one copy of its slots.
TEST_F(RuntimeStack, ThreadsEnteringALargeStackCopyNone) {
  constexpr int slots = 2000000;  // 48 MB
  reserve_slots(slots);
  for (int g = 1; g <= slots; g += 97) set_slot_value(g, make_integer_value(g));
  share_stack();
  const long alone_kb = resident_kb();
  constexpr int threads = 8;
  std::atomic<int> entered{0}, measured{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> running;
  for (int k = 0; k < threads; k++) {
    running.emplace_back([&] {
      enter_copied_stack();
      push_call_frame(stack_base(), 4);
      for (int g = 1; g <= slots; g += 9700)
        if (get_slot_value(g).integer != g) wrong++;
      entered++;
      while (measured.load() == 0) std::this_thread::yield();
      pop_frame();
      leave_copied_stack();
    });
  }
  while (entered.load() < threads) std::this_thread::yield();
  const long before_kb = resident_kb();
  measured = 1;
  for (std::thread &t : running) t.join();
  ASSERT_GT(alone_kb, 0);
  ASSERT_GT(before_kb, 0);
  EXPECT_EQ(wrong.load(), 0);
  // The slots take 48 MB; the threads' stacks and their own frames add a
  // little.
  const long slots_kb = long(slots) * long(sizeof(stack_value)) / 1024;
  EXPECT_LT(before_kb - alone_kb, slots_kb / 4) << "alone " << alone_kb << " kB, entered "
                                                << before_kb << " kB";
}
}  // namespace

namespace {
// The serials of the frames on the dynamic chain, from the current one
// down: base and serial.
std::vector<std::pair<int, uint64_t>> chain_serials() {
  std::vector<std::pair<int, uint64_t>> chain;
  int b = stack_base();
  for (int frame = 0; frame < stack_depth(); frame++) {
    chain.emplace_back(b, frame_serial(b));
    b = int(stack_slot(b + 1).integer);
  }
  return chain;
}

bool chain_serials_are(const std::vector<std::pair<int, uint64_t>> &chain) {
  for (const auto &[base, serial] : chain)
    if (frame_serial(base) != serial) return false;
  return true;
}

// Every frame keeps its serial as the array moves, on the main thread
// and on a thread that outgrows its room, and no slot that holds no
// frame gains one: frames popped before a move leave none behind.
TEST_F(RuntimeStack, FrameSerialsSurviveEveryMove) {
  for (int i = 0; i < 12; i++) {
    push_call_frame(stack_base(), 30);
    if (i % 3 == 2) {
      const int popped = stack_base();
      pop_frame();
      ASSERT_EQ(frame_serial(popped), 0u);
      push_call_frame(stack_base(), 5);
    }
  }
  const auto chain = chain_serials();
  ASSERT_EQ(chain.size(), 13u);
  reserve_slots(100000);  // moves the array
  const int top = stack_top();
  EXPECT_TRUE(chain_serials_are(chain));
  int numbered = 0;
  for (int slot = 0; slot < stack_top(); slot++) numbered += frame_serial(slot) != 0;
  EXPECT_EQ(numbered, 13);
  share_stack();
  std::thread([&] {
    enter_copied_stack();
    EXPECT_TRUE(chain_serials_are(chain));
    for (int i = 0; i < 20000; i++) push_call_frame(stack_base(), 2);  // outgrows the room
    const auto own = chain_serials();
    EXPECT_FALSE(stack_is_shared());
    push_call_frame(stack_base(), 100000);  // moves its own array again
    pop_frame();
    EXPECT_TRUE(chain_serials_are(own));
    EXPECT_TRUE(chain_serials_are(chain));
    for (int i = 0; i < 20000; i++) pop_frame();
    leave_copied_stack();
  }).join();
  EXPECT_TRUE(chain_serials_are(chain));
  EXPECT_EQ(stack_top(), top);
  EXPECT_TRUE(serials_clear(stack_top(), int(stack_capacity())));
}

// Resident memory tells what an allocation touched, except under a
// sanitizer, whose allocator copies a block that grows and whose shadow
// of every byte touched takes pages of its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool resident_tells_touched_pages = false;
#else
constexpr bool resident_tells_touched_pages = true;
#endif

// Setting rooms aside above a large stack that must grow to hold them
// writes none of its fresh array: a stack of 2 million slots, full to
// within a room, grows by less than a megabyte of resident memory.
TEST_F(RuntimeStack, RoomsAboveALargeFullStackTouchNoFreshMemory) {
  constexpr int slots = (1 << 21) - 1000;  // just below a capacity
  reserve_slots(slots - stack_top());
  for (int g = 1; g < slots - 3; g += 97) set_slot_value(g, make_integer_value(g));
  push_call_frame(stack_base(), 4);
  const auto chain = chain_serials();
  const int64_t capacity = stack_capacity();
  const long before_kb = resident_kb();
  share_stack();
  const long after_kb = resident_kb();
  ASSERT_GT(stack_capacity(), capacity) << "the rooms did not make the stack grow";
  ASSERT_GT(before_kb, 0);
  if (resident_tells_touched_pages) {
    EXPECT_LT(after_kb - before_kb, 1024)
        << "before " << before_kb << " kB, after " << after_kb << " kB";
  }
  EXPECT_TRUE(chain_serials_are(chain));
  for (int g = 1; g < slots - 3; g += 9700) ASSERT_EQ(get_slot_value(g).integer, g);
}
}  // namespace
