/*
 * Exercises arrays on the run-time stack, and the string values and texts, by calling the run-time
 * functions directly on syntax nodes built by hand. An array test declares its variables from a
 * dimension list, then reads and writes through references that lead from a frame slot to a
 * descriptor and on to the elements. The stack is shared by all of these helpers, so the fixture
 * sets it up anew for each array test. Code expected to end the run goes through a helper that
 * compares exit status and output.
 */
#include "base/console.h"
#include "lang/core/data_types.h"
#include "lang/core/stacks.h"
#include "lang/core/strings.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/arrays.h"
#include "lang/run/string_values.h"
#include "test_support.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {
// Appends a node to a list with first and last links.
template <class List, class Node>
void link_last(List &list, Node *node) {
  // The node's own next link is not cleared here, so it must be null on entry for the list to end
  // at it.
  if (list.last)
    list.last->next = node;
  else
    list.first = node;
  list.last = node;
}

// A variable of an array form at an offset of the current frame (or of
// a frame reached through dynamic hops), and the references to it.
struct array_var {
  data_form form{};
  decl_attributes attrs{};
  int offset, dynamic_hops;
  // References made by at() point into this vector, so it has to outlive them.
  std::vector<int32_t> index_values;

  array_var(int offset, int dimensions, bool reference = false, int dynamic_hops = 0)
      : offset(offset), dynamic_hops(dynamic_hops) {
    form.kind = type_kind::array;
    form.dimensions = dimensions;
    attrs.form = &form;
    attrs.reference = reference;
  }
  // attrs.form points at this object's own form; a copy would still point at the form of the
  // original.
  array_var(const array_var &) = delete;

  int slot() const { return var_index(offset, 0, dynamic_hops); }

  // The reference with these indices written (none for the whole array).
  array_ref at(std::vector<int> values = {}) {
    // Each call overwrites the indices of the reference made before it, so use up one reference
    // before asking the same variable for the next.
    index_values.assign(values.begin(), values.end());
    return array_ref{slot(), form.dimensions, int(index_values.size()), index_values.data(),
                     attrs.reference};
  }
};

// A dimension list with evaluated bounds; no bounds make an open array.
struct dimension_list {
  // The nodes are linked by address. A deque keeps its elements in place on push_back, where a
  // growing vector would move them and leave the links dangling.
  std::deque<array_bounds_exp_node> nodes;
  bounds_exp bounds{};

  explicit dimension_list(std::vector<std::pair<int, int>> dims, bool open = false) {
    bounds.open = open;
    for (auto [low, high] : dims) {
      // bounds.last is still the preceding node here, which gives the backward link; link_last
      // must come afterwards, as it makes the new node the last.
      nodes.push_back({nullptr, nullptr, low, high, nullptr, bounds.last});
      link_last(bounds, &nodes.back());
      bounds.dimensions++;
    }
  }
  // The bounds point into this object's nodes, so a copy would refer to the nodes of the original.
  dimension_list(const dimension_list &) = delete;
};

// Runs the declaration of the array that ref names.
void declare(array_var &ref, dimension_list &dims) {
  allocate_array(ref.slot(), constant_bounds(&dims.bounds), dims.bounds.open, -1);
}

// Runs the declaration of ref as an open array ("[]" per dimension).
void declare_open(array_var &ref) {
  // Only the number of pairs matters to the shape: one per dimension, with 0..0 as a filler for
  // bounds that an open array does not have yet.
  dimension_list open(std::vector<std::pair<int, int>>(ref.form.dimensions, {0, 0}), true);
  declare(ref, open);
}

// An array expression of the given shape; its elements are stored by
// the caller, as the expression evaluator does.
struct array_literal {
  dimension_list dims;
  ast_node node{};
  explicit array_literal(std::vector<std::pair<int, int>> shape) : dims(shape) {
    node.kind = node_kind::array_exp;
    node.op1.bounds = &dims.bounds;
    // The element count is the product of the extents: 1..2 by 1..3 gives 2 * 3 = 6.
    // assign_literal takes its loop limit from it.
    int count = 1;
    for (auto [low, high] : shape) count *= high - low + 1;
    node.op2.i = count;
  }
};

int address_of(array_var &ref, std::vector<int> indices, int *size = nullptr) {
  int s;
  // Fewer indices than dimensions name a sub-array: the result is then the slot of its first
  // element, and the size its number of elements.
  int address = array_element_address(ref.at(indices), &s);
  if (size) *size = s;
  return address;
}

void set_element(array_var &ref, std::vector<int> indices, int value) {
  set_slot_value(address_of(ref, indices), make_integer_value(value));
}

int element(array_var &ref, std::vector<int> indices) {
  return get_slot_integer(address_of(ref, indices));
}

// Assigns the literal whole to the reference and stores 1, 2, 3, ...
// times the factor into its elements.
void assign_literal(const array_ref &target, array_literal &literal, int factor = 1) {
  // The assignment only provides the room and returns the first element's slot; the values follow
  // in consecutive slots. With factor 10 and three elements they are 10, 20, 30.
  int address = assign_array_from_exp(target, &literal.node);
  for (int i = 0; i < literal.node.op2.i; i++)
    set_slot_value(address + i, make_integer_value((i + 1) * factor));
}

// Whether the code stops the run (status 255) after printing output.
::testing::AssertionResult stops_with(const std::function<void()> &code,
                                      const std::string &output) {
  // Both the status and the complete output must match, so an additional message fails the check
  // as well.
  stop_result r = run_to_stop(code);
  if (r.status == 255 && r.output == output) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "status " << r.status << ", output \"" << r.output << "\"";
}

class Arrays : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slots are reserved on the fresh stack, so init_stack must come first. Test variables use
    // offsets from 1 and must stay within the eight.
    init_stack();
    reserve_slots(8);  // globals 1..8 for the variables of a test
  }
};

TEST_F(Arrays, TwoDimensionalLayoutAndBounds) {
  array_var a(1, 2);
  dimension_list dims({{1, 2}, {1, 3}});
  declare(a, dims);
  // The variable's slot holds only the stack index of the descriptor.
  int d = get_slot_index(1);
  // Descriptor: element area, then the last dimension, then the first.
  int expected[] = {2, 1, 3, 3, 1, 2, 6};
  // Each dimension takes three slots: low bound, high bound and the number of elements it spans,
  // here 1, 3, 3 and then 1, 2, 6. The loop starts at 1 because slot d holds the index of the
  // elements, read next; they follow the 1 + 2 * 3 = 7 descriptor slots.
  for (int i = 1; i <= 6; i++) EXPECT_EQ(get_slot_integer(d + i), expected[i]) << i;
  int elements = get_slot_index(d);
  EXPECT_EQ(elements, d + 7);
  int size;
  // Row 2 starts after one row of three elements: (2 - 1) * 3 + (1 - 1) = 3. Leaving out the
  // column gives the same address but the size of a row.
  EXPECT_EQ(address_of(a, {2, 1}, &size), elements + 3);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(address_of(a, {2}, &size), elements + 3);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(address_of(a, {}, &size), elements);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(array_element_count(a.at()), 6);
  // min a, max a, min a[1], max a[1]: the dimension is the index count.
  EXPECT_EQ(array_low_bound(a.at(), 0), 1);
  EXPECT_EQ(array_high_bound(a.at(), 0), 2);
  EXPECT_EQ(array_low_bound(a.at({1}), 1), 1);
  EXPECT_EQ(array_high_bound(a.at({1}), 1), 3);
  for (int i = 0; i < 6; i++) EXPECT_EQ(get_slot_integer(elements + i), 0);
}

TEST_F(Arrays, BoundsOtherThanOne) {
  array_var a(1, 2);
  dimension_list dims({{-2, 0}, {5, 6}});
  declare(a, dims);
  EXPECT_EQ(array_low_bound(a.at(), 0), -2);
  EXPECT_EQ(array_high_bound(a.at({0}), 1), 6);
  set_element(a, {-1, 6}, 99);
  int elements = address_of(a, {});
  // The low bounds are subtracted before scaling: (-1 - -2) * 2 + (6 - 5) = 3.
  EXPECT_EQ(get_slot_integer(elements + 3), 99);  // row -1 of -2..0, column 6 of 5..6
}

TEST_F(Arrays, IndexOutOfRangeStops) {
  // Each index has to be checked against its own dimension. {1, 4} would give offset 3 and {2, 0}
  // offset 2, both inside the six elements, so a check of the final address alone would let them
  // pass.
  std::vector<std::vector<int>> bad = {{0, 1}, {1, 4}, {3, 1}, {2, 0}, {3}, {-7, 9}};
  for (const auto &indices : bad) {
    EXPECT_TRUE(stops_with(
        [&] {
          array_var a(1, 2);
          dimension_list dims({{1, 2}, {1, 3}});
          declare(a, dims);
          address_of(a, indices);
        },
        "Error - array index out of range\n"));
  }
}

TEST_F(Arrays, OpenArrayBeforeItsFirstAssignment) {
  array_var a(1, 1);
  declare_open(a);
  // Until it is assigned, the slot holds the integer 0 in place of a descriptor index. The bounds
  // then read 1..0, so a loop from low to high runs zero times.
  EXPECT_EQ(get_slot_value(1).value_tag, integer_tag);
  EXPECT_EQ(get_slot_integer(1), 0);
  EXPECT_EQ(array_low_bound(a.at(), 0), 1);
  EXPECT_EQ(array_high_bound(a.at(), 0), 0);
  int size = -1;
  EXPECT_EQ(address_of(a, {}, &size), 0);
  EXPECT_EQ(size, 0);

  // Indexing and counting an unassigned open array both stop the run, each with its own message.
  EXPECT_TRUE(stops_with([&] { element(a, {1}); },
                         "Error - first assignment to a dynamic array\n"
                         "        must assign to the entire array.\n"));
  EXPECT_TRUE(stops_with([&] { array_element_count(a.at()); },
                         "Error - attempted to access an unallocated\n"
                         "        dynamic array.\n"));
}

TEST_F(Arrays, OpenArrayAssignedWholeThenByElement) {
  array_var a(1, 1);
  declare_open(a);
  array_literal three({{1, 3}});
  // The first whole assignment gives the open array the literal's bounds, 1..3, and from then on
  // its size is fixed.
  assign_literal(a.at(), three, 10);
  EXPECT_EQ(array_element_count(a.at()), 3);
  EXPECT_EQ(array_high_bound(a.at(), 0), 3);
  set_element(a, {2}, 7);
  EXPECT_EQ(element(a, {1}), 10);
  EXPECT_EQ(element(a, {2}), 7);
  EXPECT_EQ(element(a, {3}), 30);
  // A second literal of the same size is stored in place.
  int before = stack_top();
  assign_literal(a.at(), three, 100);
  // An unchanged stack top shows that no second descriptor or element area was allocated.
  EXPECT_EQ(stack_top(), before);
  EXPECT_EQ(element(a, {2}), 200);

  EXPECT_TRUE(stops_with(
      [&] {
        // Only the size differs from the accepted assignment above: four elements no longer fit
        // the three settled by the first one.
        array_literal four({{1, 4}});
        assign_array_from_exp(a.at(), &four.node);
      },
      "Error - can not assign an array of size 4\n"
      "        to an array of size 3\n"));
}

TEST_F(Arrays, TwoDimensionalLiteralGivesItsShape) {
  array_var a(1, 2);
  declare_open(a);
  array_literal rows({{1, 2}, {1, 3}});
  assign_literal(a.at(), rows);
  EXPECT_EQ(array_high_bound(a.at(), 0), 2);
  EXPECT_EQ(array_high_bound(a.at({1}), 1), 3);
  // The literal stores 1 to 6 in order, so [2,1] holds value number (2 - 1) * 3 + 1 = 4.
  EXPECT_EQ(element(a, {2, 1}), 4);  // row-major
}

TEST_F(Arrays, CopiesStayIndependentOfTheirSource) {
  array_var a(1, 1), b(2, 1), c(3, 1);
  dimension_list three({{1, 3}});
  declare(a, three);
  declare(b, three);
  declare_open(c);
  for (int i = 1; i <= 3; i++) set_element(a, {i}, i);
  assign_array(b.at(), a.at());
  assign_array(c.at(), a.at());  // the open array takes a's shape
  EXPECT_EQ(array_high_bound(c.at(), 0), 3);
  // One element is changed in a and another in b, so that sharing between any two of the arrays
  // would show: c[1] would read 50 if c shared with a, and c[2] would read 60 if it shared with b.
  set_element(a, {1}, 50);
  set_element(b, {2}, 60);
  EXPECT_EQ(element(b, {1}), 1);
  EXPECT_EQ(element(c, {1}), 1);
  EXPECT_EQ(element(a, {2}), 2);
  EXPECT_EQ(element(c, {2}), 2);
  EXPECT_EQ(element(b, {3}), 3);
}

TEST_F(Arrays, SubArrayAssignment) {
  array_var a(1, 2), row(2, 1), grid(3, 2);
  dimension_list dims({{1, 2}, {1, 3}});
  declare(a, dims);
  declare_open(row);
  declare(grid, dims);
  // Each value spells its own indices, 23 being row 2, column 3, so a wrong row or column shows in
  // the number read.
  for (int i = 1; i <= 2; i++)
    for (int j = 1; j <= 3; j++) set_element(a, {i, j}, 10 * i + j);
  assign_array(row.at(), a.at({2}));  // the open row takes the last dimension
  EXPECT_EQ(array_low_bound(row.at(), 0), 1);
  EXPECT_EQ(array_high_bound(row.at(), 0), 3);
  EXPECT_EQ(element(row, {3}), 23);
  assign_array(grid.at({1}), row.at());  // a row of a fixed array
  EXPECT_EQ(element(grid, {1, 2}), 22);
  // The row below keeps its initial zeros: the copy stops after the three elements of row 1.
  EXPECT_EQ(element(grid, {2, 2}), 0);
}

TEST_F(Arrays, SizeMismatchAndUnsetSource) {
  EXPECT_TRUE(stops_with(
      [] {
        array_var a(1, 1), b(2, 2);
        dimension_list five({{1, 5}}), grid({{1, 2}, {1, 4}});
        declare(a, five);
        declare(b, grid);
        // Element counts are what the message reports, 5 against 2 * 4 = 8, although the arrays
        // also differ in their number of dimensions.
        assign_array(b.at(), a.at());
      },
      "Error - can not assign an array of size 5\n"
      "        to an array of size 8\n"));
  EXPECT_TRUE(stops_with(
      [] {
        array_var a(1, 1), b(2, 1);
        dimension_list three({{1, 3}});
        declare_open(a);
        declare(b, three);
        assign_array(b.at(), a.at());
      },
      "Error - tried to assign an unitialized\n"
      "        array to another variable\n"));
}

// An external array parameter is bound by a whole-array assignment in the
// callee's frame whose source reaches back to the caller.
TEST_F(Arrays, ReferenceParameterSharesAndWritesThrough) {
  array_var a(1, 1), other(2, 1);
  dimension_list three({{1, 3}});
  declare(a, three);
  declare(other, three);
  for (int i = 1; i <= 3; i++) {
    set_element(a, {i}, i);
    set_element(other, {i}, 100 + i);
  }
  push_frame(0);
  reserve_slots(2);
  // Both have offset 1 but lie in different frames: param in the current one, caller_a one dynamic
  // hop back, which is the slot a used before push_frame.
  array_var param(1, 1, true), caller_a(1, 1, false, 1);
  int before = stack_top();
  assign_array(param.at(), caller_a.at());
  // One dimension needs 1 + 3 = 4 descriptor slots; copying the elements would have raised the top
  // by three more.
  EXPECT_EQ(stack_top(), before + 4);  // a descriptor only: the elements are shared
  EXPECT_EQ(address_of(param, {}), address_of(caller_a, {}));
  set_element(param, {2}, 77);  // by element through the parameter
  EXPECT_EQ(element(caller_a, {2}), 77);

  // Whole-array assignment to the bound parameter writes the caller's
  // elements too.
  array_var caller_other(2, 1, false, 1);
  // The parameter is bound by now, so this copies values instead of binding again: a becomes 101,
  // 102, 103, and the 77 stored above is overwritten.
  assign_array(param.at(), caller_other.at());
  pop_frame();
  EXPECT_EQ(element(a, {1}), 101);
  EXPECT_EQ(element(a, {3}), 103);
  // The source itself is unchanged and still separate.
  set_element(other, {1}, 5);
  EXPECT_EQ(element(a, {1}), 101);
}

TEST_F(Arrays, ReferenceParameterTakesALiteralInPlace) {
  array_var a(1, 1);
  dimension_list three({{1, 3}});
  declare(a, three);
  push_frame(0);
  reserve_slots(1);
  array_var param(1, 1, true), caller_a(1, 1, false, 1);
  // The binding has to come first: through it the literal below reaches the caller's elements,
  // where the third becomes 3 * 9 = 27.
  assign_array(param.at(), caller_a.at());
  array_literal literal({{1, 3}});
  assign_literal(param.at(), literal, 9);
  pop_frame();
  EXPECT_EQ(element(a, {3}), 27);
}

TEST_F(Arrays, ArraysDisappearWithTheirFrame) {
  push_frame(0);
  // The top is taken after push_frame, so the final check also requires pop_frame to give back
  // what the frame itself occupied, not just the array.
  int top = stack_top();
  reserve_slots(1);
  array_var local(1, 1);
  dimension_list dims({{1, 1000}});
  declare(local, dims);
  set_element(local, {1000}, 4);
  EXPECT_EQ(element(local, {1000}), 4);
  // A thousand elements and their descriptor must fit, so the stack has to have grown to at least
  // this capacity.
  EXPECT_GE(stack_capacity(), 1024);
  pop_frame();
  EXPECT_LT(stack_top(), top);
}

TEST_F(Arrays, CountsThatDoNotFitStop) {
  // The first two counts, 10,000,000,000 and 4,000,000,001, exceed a 32-bit int. The last, 70000
  // to the fourth power, is about 2.4e19 and exceeds 64 bits too, so looking at the finished
  // product alone would not be reliable.
  std::vector<std::vector<std::pair<int, int>>> too_large = {
      {{1, 100000}, {1, 100000}},
      {{-2000000000, 2000000000}},
      {{1, 0}, {1, 100000}, {1, 100000}},  // count 0, but a product overflows
      {{1, 70000}, {1, 70000}, {1, 70000}, {1, 70000}},
  };
  for (const auto &shape : too_large) {
    EXPECT_TRUE(stops_with(
        [&] {
          array_var a(1, int(shape.size()));
          dimension_list dims(shape);
          declare(a, dims);
        },
        "Error - array too large\n"));
  }
}

TEST_F(Arrays, StorageThatCannotBeHadStops) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#endif
  EXPECT_TRUE(stops_with(
      [] {
        // The limit is 805,306,368 bytes, about 13 for each of the 60,000,000 elements, while a
        // slot must hold two doubles and a tag. The count itself fits an int, so the failure comes
        // from the allocation and not from the size check.
        rlimit limit{size_t(768) << 20, size_t(768) << 20};
        setrlimit(RLIMIT_AS, &limit);
        array_var a(1, 1);
        dimension_list dims({{1, 60000000}});
        declare(a, dims);
      },
      "Error - not enough memory for an array\n"
      "        of 60000000 elements\n"));
}

TEST_F(Arrays, EmptyRangeIsAnEmptyArray) {
  array_var a(1, 1);
  // High one below low counts as 0 - 1 + 1 = 0 elements, which is a valid array; every index is
  // then out of range.
  dimension_list dims({{1, 0}});
  declare(a, dims);
  EXPECT_EQ(array_element_count(a.at()), 0);
  EXPECT_TRUE(stops_with([&] { address_of(a, {1}); }, "Error - array index out of range\n"));
}

TEST_F(Arrays, NegativeCountIsAStackError) {
  EXPECT_TRUE(stops_with(
      [] {
        array_var a(1, 1);
        // Here the count is 1 - 5 + 1 = -3. A range reversed by more than one is not treated as
        // empty but stops the run.
        dimension_list dims({{5, 1}});
        declare(a, dims);
      },
      "stack error\n"));
}

// String values and texts.
string_value make_string(const std::string &text) {
  string_value value;
  // The local value starts uninitialised, so it must be cleared before the first character is
  // appended.
  clear_string_value(&value);
  for (char c : text) append_string_char(&value, c);
  return value;
}

std::string numbered_text(int n) {
  std::string text;
  // The letters repeat every 26 characters, out of step with 40: character 40 is 'o' while
  // character 0 is 'a', so a lost or repeated stretch of 40 changes the text.
  for (int i = 0; i < n; i++) text += char('a' + i % 26);
  return text;
}

TEST(StringValues, PrintedAndWrittenWhole) {
  // The lengths lie on and around 40 and 80, with 1 as the short case.
  for (int n : {1, 39, 40, 41, 80, 81}) {
    std::string text = numbered_text(n);
    string_value value = make_string(text);
    reset_console();
    print_string_value(value);
    console_flush();
    EXPECT_EQ(console_text(), text) << n;

    char *buffer = nullptr;
    size_t length = 0;
    FILE *stream = open_memstream(&buffer, &length);
    write_string_value(stream, value);
    // The stream sets buffer and length when it is flushed or closed, so they may be read only
    // after this. The buffer then belongs to the caller, who frees it.
    std::fclose(stream);
    EXPECT_EQ(std::string(buffer, length), text) << n;
    std::free(buffer);
  }
}

TEST(StringValues, ConversionBelowFortyCharacters) {
  reset_console();
  EXPECT_EQ(string_value_to_text(make_string("")), "");
  EXPECT_EQ(string_value_to_text(make_string(numbered_text(39))), numbered_text(39));
  EXPECT_EQ(console_text(), "");
  for (int n : {40, 41}) {
    // Without the reset the message for length 40 would still be there when 41 is checked. The
    // failure gives an empty text and a message, and the run goes on.
    reset_console();
    EXPECT_EQ(string_value_to_text(make_string(numbered_text(n))), "");
    EXPECT_EQ(console_text(), "Error - string too large for conversion\r\n");
  }
}

TEST(StringValues, TextsHaveNoFixedLimit) {
  std::string long_text = numbered_text(1000);
  EXPECT_EQ(chars_to_text(1000, long_text.data()), long_text);
  // The count decides how much is taken, not the end of the text.
  EXPECT_EQ(chars_to_text(3, "abcdef"), "abc");
  EXPECT_EQ(chars_to_text(0, "abc"), "");
  std::string name = numbered_text(300);
  EXPECT_EQ(concat_text(name, "12"), name + "12");
  EXPECT_EQ(concat_text("", ""), "");
}

TEST(StringValues, IntegerTexts) {
  struct {
    int n;
    const char *text;
  } cases[] = {{0, ""}, {-5, ""}, {7, "7"}, {1234, "1234"}, {2147483647, "2147483647"}};
  // Only positive numbers give digits: zero and negative ones yield an empty text, so a caller
  // cannot tell them apart by it.
  for (const auto &c : cases) EXPECT_EQ(int_to_text(c.n), c.text) << c.n;
  EXPECT_EQ(reverse_text("abc"), "cba");
}

}  // namespace
