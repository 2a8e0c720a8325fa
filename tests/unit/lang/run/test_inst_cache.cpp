// The instance cache: argument comparison, lookup by serial number and
// argument values, and the ways instances are freed.
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/inst_cache.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {
// Stand-ins for object declarations: only their addresses are kept.
object_decl *decl(int n) {
  // Being static, the storage gives the same address for the same n on every call. Valid n are 0
  // to 7, and the result must never be dereferenced.
  static char storage[8];
  return reinterpret_cast<object_decl *>(storage + n);
}

// A fresh cache and a frame whose locals 1.. hold the values given.
struct cache_frame : ::testing::Test {
  void SetUp() override {
    init_inst_cache();
    init_stack();
    push_frame(0);
    reserve_slots(4);
  }
  // Sets locals from 1 upwards and leaves those beyond the list as they were; a test can change
  // the first argument alone. At most the four reserved slots may be given.
  void locals(std::initializer_list<stack_value> values) {
    int k = 1;
    for (const stack_value &v : values) set_local(k++, v);
  }
};

TEST(ParamsEqual, ComparesTagAndPayload) {
  // Unit values are compared by node address, so the two nodes need no contents.
  ast_node a, b;
  struct pair_case {
    const char *name;
    stack_value left, right;
    bool equal;
  } cases[] = {
      {"booleans", make_boolean_value(true), make_boolean_value(true), true},
      {"chars differ", make_char_value('a'), make_char_value('b'), false},
      {"integers", make_integer_value(-7), make_integer_value(-7), true},
      {"integer and scalar", make_integer_value(1), make_scalar_value(1), false},
      {"scalars exactly", make_scalar_value(1.0), make_scalar_value(1.0000001), false},
      {"complex parts", make_complex_value(1, 2), make_complex_value(1, 2), true},
      {"complex imaginary differs", make_complex_value(1, 2), make_complex_value(1, 3), false},
      {"vectors", make_vector_value({1, 2, 3}), make_vector_value({1, 2, 3}), true},
      {"vector z differs", make_vector_value({1, 2, 3}), make_vector_value({1, 2, 4}), false},
      {"same unit", make_unit_value(&a), make_unit_value(&a), true},
      {"other unit", make_unit_value(&a), make_unit_value(&b), false},
  };
  for (const pair_case &c : cases) EXPECT_EQ(params_equal(c.left, c.right), c.equal) << c.name;
}

TEST(ParamsEqual, StackIndexIsACaseNotHandled) {
  // Equal operands do not help: a stack index has no comparison of its own, and the run ends with
  // status 3 instead of returning false.
  stop_result r = run_to_stop([] { params_equal(make_index_value(4), make_index_value(4)); });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("Case value not handled"), std::string::npos);
}

TEST_F(cache_frame, EqualArgumentsFindTheirDeclaration) {
  locals({make_scalar_value(1.0), make_integer_value(2)});
  add_inst(3, 2, decl(0));
  EXPECT_EQ(find_inst(3, 2), decl(0));
  // Only local 1 changes; local 2 still holds 2, so the miss is due to the scalar alone.
  locals({make_scalar_value(1.0000001)});
  EXPECT_EQ(find_inst(3, 2), nullptr);
  add_inst(3, 2, decl(1));
  EXPECT_EQ(find_inst(3, 2), decl(1));
  locals({make_scalar_value(1.0)});
  EXPECT_EQ(find_inst(3, 2), decl(0));
  EXPECT_EQ(inst_count(3), 2);
}

TEST_F(cache_frame, WithoutParametersTheNewestIsTaken) {
  EXPECT_EQ(find_inst(1, 0), nullptr);
  add_inst(1, 0, decl(0));
  add_inst(1, 0, decl(1));
  // With no arguments to tell them apart, the later instance hides the earlier one.
  EXPECT_EQ(find_inst(1, 0), decl(1));
}

TEST_F(cache_frame, SerialNumbersOutsideTheBlocksFindNothing) {
  int block = -1, slot = -1;
  EXPECT_FALSE(inst_slot(1, &block, &slot));
  // Serial numbers count from 1 in blocks of 64: for 65, (65 - 1) / 64 gives block 1 and the
  // remainder 0 gives slot 1. Adding it makes block 0 usable too, while 129 would need a block 2.
  add_inst(65, 0, decl(0));
  ASSERT_TRUE(inst_slot(65, &block, &slot));
  EXPECT_EQ(block, 1);
  EXPECT_EQ(slot, 1);
  ASSERT_TRUE(inst_slot(64, &block, &slot));
  EXPECT_EQ(block, 0);
  EXPECT_EQ(slot, 64);
  EXPECT_FALSE(inst_slot(129, &block, &slot));
  EXPECT_EQ(find_inst(0, 0), nullptr);
  EXPECT_EQ(find_inst(129, 0), nullptr);
  // Serial 64 has a slot by now, but nothing was added to it.
  EXPECT_EQ(find_inst(64, 0), nullptr);
  EXPECT_EQ(find_inst(65, 0), decl(0));
}

TEST_F(cache_frame, FreeingByUnitAndByDeclaration) {
  locals({make_integer_value(1)});
  add_inst(2, 1, decl(0));
  locals({make_integer_value(2)});
  add_inst(2, 1, decl(1));
  // The same argument under another serial number, to show that freeing unit 2 leaves unit 5
  // alone.
  add_inst(5, 1, decl(2));
  free_object_insts(2, decl(0));
  EXPECT_EQ(inst_count(2), 1);
  locals({make_integer_value(1)});
  EXPECT_EQ(find_inst(2, 1), nullptr);
  free_object_insts(2, decl(7));  // not cached: nothing changes
  EXPECT_EQ(inst_count(2), 1);
  free_unit_insts(2);
  EXPECT_EQ(inst_count(2), 0);
  EXPECT_EQ(inst_count(5), 1);
  init_inst_cache();
  EXPECT_EQ(inst_count(5), 0);
  // Asking with no parameters rules out differing arguments as the reason for the miss.
  EXPECT_EQ(find_inst(5, 0), nullptr);
}
}  // namespace
