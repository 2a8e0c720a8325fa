/*
 * Tests the attribute, transformation and coordinate stacks: their depth limits, push and pop, how
 * an apply combines with the top in each mode, the reuse of freed records, copies between stack
 * types, and the printers. The limits shared by the three types are checked through a table of
 * callables; the other tests use a stack directly. A mode belongs to a whole stack type, so the
 * fixture's init calls put it back before each test. Cases that end the program go through
 * run_to_stop, which reports the exit status and the output.
 */
#include "base/error_stops.h"
#include "scene/stacks.h"
#include "test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

class Stacks : public ::testing::Test {
 protected:
  // The stack init calls also set the modes to 0, so a test that ends with postmultiply_trans set,
  // as TransformationAndCoordinateModes does, cannot change the result of the next one.
  void SetUp() override {
    init_math_constants();
    init_attr_stack();
    init_trans_stack();
    init_coord_stack();
  }
};

trans translation(float x, float y, float z) { return make_trans(x, y, z, 1, 0, 0, 0, 1, 0, 0, 0, 1); }
trans scaling(float s) { return make_trans(0, 0, 0, s, 0, 0, 0, s, 0, 0, 0, s); }

// p is a by-value copy because xform_point overwrites the point it is given; a test can so pass a
// constant such as vec3_zero.
vec3 carried(trans t, vec3 p) {
  xform_point(p, t);
  return p;
}

void expect_vec3(vec3 v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

// One stack type seen through its named operations: make a stack, push
// n times and report the level; pop a new stack.
struct stack_case {
  const char *word;
  std::function<int(int)> pushed_level;
  std::function<void()> pop_new;
};

template <class S>
std::function<int(int)> pusher(S *(*make)(), void (*push)(S *), int (*level)(const S *)) {
  // The three function pointers are captured by copy, since the returned function is called after
  // pusher's parameters are gone. Each call makes its own stack, so the runs of 64 and 65 pushes
  // both start from level 0.
  return [=](int n) {
    S *s = make();
    for (int i = 0; i < n; i++) push(s);
    return level(s);
  };
}

std::vector<stack_case> stack_cases() {
  return {
      {"attributes", pusher(new_attr_stack, push_attributes, attr_stack_level),
       [] { pop_attributes(new_attr_stack()); }},
      {"transformation", pusher(new_trans_stack, push_trans, trans_stack_level),
       [] { pop_trans(new_trans_stack()); }},
      {"coordformation", pusher(new_coord_stack, push_coords, coord_stack_level),
       [] { pop_coords(new_coord_stack()); }},
  };
}

TEST_F(Stacks, SixtyFourPushesFitTheSixtyFifthOverflows) {
  for (const stack_case &c : stack_cases()) {
    SCOPED_TRACE(c.word);
    // A new stack is at level 0 and 64 pushes leave it at level 64, so it holds 65 entries,
    // counting the one it starts with.
    EXPECT_EQ(c.pushed_level(64), 64);
    stop_result r = run_to_stop([&] { c.pushed_level(65); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, std::string("Error - ") + c.word + " stack overflow\n");
  }
}

TEST_F(Stacks, PopAtLevelZeroUnderflows) {
  for (const stack_case &c : stack_cases()) {
    SCOPED_TRACE(c.word);
    stop_result r = run_to_stop(c.pop_new);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, std::string("Error - ") + c.word + " stack underflow\n");
  }
}

TEST_F(Stacks, PushCopiesTheTopAndPopRestoresIt) {
  trans_stack *s = new_trans_stack();
  set_top_trans(s, translation(1, 2, 3));
  push_trans(s);
  expect_vec3(top_trans(s).origin, 1, 2, 3);
  // Overwrites only the copy at level 1. Were the entry shared with level 0, the pop would uncover
  // origin (0, 0, 0) and an X axis of (5, 0, 0) in place of (1, 2, 3) and (1, 0, 0).
  set_top_trans(s, scaling(5));
  pop_trans(s);
  EXPECT_EQ(trans_stack_level(s), 0);
  expect_vec3(top_trans(s).origin, 1, 2, 3);
  expect_vec3(top_trans(s).X_axis, 1, 0, 0);
  free_trans_stack(s);
  EXPECT_EQ(s, nullptr);
}

// Translate by (1, 0, 0), then scale by 2: in mode 0 the scale acts in
// the parent's frame and moves the translated origin; in mode 1 it acts
// in the local frame first. Transformation and coordinate stacks agree.
TEST_F(Stacks, TransformationAndCoordinateModes) {
  // A point at x ends at 2(x + 1) in the premultiply row and at 2x + 1 in the postmultiply row: x
  // = 0 gives 2 or 1, and x = 1 gives 4 or 3, which is origin_x + 2 both times.
  struct {
    int trans_mode, coords_mode;
    float origin_x;
  } cases[] = {{premultiply_trans, premultiply_coords, 2},
               {postmultiply_trans, postmultiply_coords, 1}};
  for (const auto &c : cases) {
    set_trans_mode(c.trans_mode);
    trans_stack *t = new_trans_stack();
    apply_trans(t, translation(1, 0, 0));
    apply_trans(t, scaling(2));
    expect_vec3(carried(top_trans(t), vec3_zero), c.origin_x, 0, 0);
    expect_vec3(carried(top_trans(t), vec3{1, 0, 0}), c.origin_x + 2, 0, 0);
    free_trans_stack(t);

    set_coords_mode(c.coords_mode);
    coord_stack *s = new_coord_stack();
    apply_coords(s, make_coord_axes(translation(1, 0, 0)));
    apply_coords(s, make_coord_axes(scaling(2)));
    coord_axes top = top_coords(s);
    vec3 p = vec3_zero;
    axes_xform_point(p, top);
    expect_vec3(p, c.origin_x, 0, 0);
    axes_unxform_point(p, top);  // the inverse was rebuilt with the trans
    expect_vec3(p, 0, 0, 0);
    free_coord_stack(s);
  }
}

TEST_F(Stacks, AttributeModes) {
  attributes red = default_attributes, green = default_attributes;
  set_color_attribute(red, vec3{1, 0, 0});
  set_color_attribute(green, vec3{0, 1, 0});
  set_shadows_attribute(green, 1);
  // The top is red and green is applied to it: preapply keeps the colour already there, postapply
  // takes the new one. Only green sets shadows, so that value arrives whichever side wins.
  struct {
    int mode;
    vec3 color;
  } cases[] = {{preapply_attributes, {1, 0, 0}}, {postapply_attributes, {0, 1, 0}}};
  for (const auto &c : cases) {
    set_attributes_mode(c.mode);
    attributes_stack *s = new_attr_stack();
    set_top_attributes(s, red);
    apply_attributes(s, green);
    attributes top = top_attributes(s);
    expect_vec3(top.color, c.color.x, c.color.y, c.color.z);
    EXPECT_EQ(top.shadows, 1);  // a gap is filled in both modes
    EXPECT_EQ(top.defined[shadow_attributes], 1);
    free_attr_stack(s);
  }
}

TEST_F(Stacks, ModeIsSharedByEveryStackAndResetToZero) {
  // Both stacks exist before the mode is set, so an origin that stays at 1 shows that apply reads
  // the shared mode when it is called; under premultiply it would become 2.
  trans_stack *a = new_trans_stack(), *b = new_trans_stack();
  set_trans_mode(postmultiply_trans);
  for (trans_stack *s : {a, b}) {
    apply_trans(s, translation(1, 0, 0));
    apply_trans(s, scaling(2));
    expect_vec3(top_trans(s).origin, 1, 0, 0);
  }
  EXPECT_EQ(get_trans_mode(), postmultiply_trans);
  set_attributes_mode(postapply_attributes);
  set_coords_mode(postmultiply_coords);
  init_trans_stack();
  init_attr_stack();
  init_coord_stack();
  EXPECT_EQ(get_trans_mode(), 0);
  EXPECT_EQ(get_attributes_mode(), 0);
  EXPECT_EQ(get_coords_mode(), 0);
}

TEST_F(Stacks, UnknownModeIsNotHandled) {
  stop_result r = run_to_stop([] {
    set_trans_mode(2);
    apply_trans(new_trans_stack(), scaling(2));
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.output.rfind("Case value not handled on line ", 0), 0u) << r.output;
}

TEST_F(Stacks, FreedRecordsAreReusedFromLevelZero) {
  coord_stack *s = new_coord_stack();
  push_coords(s);
  set_top_coords(s, make_coord_axes(scaling(3)));
  // Keeps the address so that the recycled record can be recognised. It goes back at level 1 with
  // a scaled top, so a reuse that kept its level would show an X axis of 3.
  coord_stack *first = s;
  free_coord_stack(s);
  coord_stack *again = new_coord_stack();
  EXPECT_EQ(again, first);
  EXPECT_EQ(coord_stack_level(again), 0);
  expect_vec3(top_coords(again).trans.X_axis, 1, 0, 0);
  EXPECT_EQ(top_coords(again).alignment[0], X_aligned);

  push_coords(again);
  set_top_coords(again, make_coord_axes(scaling(3)));
  reset_coord_stack(again);
  EXPECT_EQ(coord_stack_level(again), 0);
  expect_vec3(top_coords(again).trans.X_axis, 1, 0, 0);
}

TEST_F(Stacks, CopiesAndConversionsKeepEveryLevel) {
  trans_stack *t = new_trans_stack();
  push_trans(t);
  set_top_trans(t, translation(4, 5, 6));
  trans_stack *copy = copy_trans_stack(t);
  EXPECT_NE(copy, t);
  EXPECT_EQ(trans_stack_level(copy), 1);
  expect_vec3(top_trans(copy).origin, 4, 5, 6);

  coord_stack *c = coord_stack_from_trans_stack(t);
  EXPECT_EQ(coord_stack_level(c), 1);
  expect_vec3(top_coords(c).trans.origin, 4, 5, 6);
  expect_vec3(top_coords(c).inverse.origin, -4, -5, -6);
  trans_stack *back = trans_stack_from_coord_stack(c);
  EXPECT_EQ(trans_stack_level(back), 1);
  expect_vec3(top_trans(back).origin, 4, 5, 6);
  // Popping reaches the identity at level 0, which shows that the round trip through the
  // coordinate stack carried the lower level too and not just the top.
  pop_trans(back);
  expect_vec3(top_trans(back).origin, 0, 0, 0);

  attributes_stack *a = new_attr_stack();
  attributes blue = default_attributes;
  set_color_attribute(blue, vec3{0, 0, 1});
  set_top_attributes(a, blue);
  expect_vec3(top_attributes(copy_attr_stack(a)).color, 0, 0, 1);
}

TEST_F(Stacks, Printers) {
  trans_stack *t = new_trans_stack();
  push_trans(t);
  set_top_trans(t, translation(1, 0, 0));
  stop_result r = run_to_stop([&] {
    print_trans_stack(t);
    print_trans_mode(postmultiply_trans);
    print_coords_mode(premultiply_coords);
    print_attributes_mode(postapply_attributes);
    tsl_exit(0);
  });
  const std::string identity_rows =
      "X_axis =  1.00000E+00 0.00000E+00 0.00000E+00\n"
      "Y_axis =  0.00000E+00 1.00000E+00 0.00000E+00\n"
      "Z_axis =  0.00000E+00 0.00000E+00 1.00000E+00\n";
  // The levels come out from 0 up to the top. The mode printers add no newline, so their three
  // names run together at the end.
  EXPECT_EQ(r.output, "trans_stack:\n"
                      "level =            0\ntrans:\ntrans with\n"
                      "origin =  0.00000E+00 0.00000E+00 0.00000E+00\n" +
                          identity_rows +
                          "level =            1\ntrans:\ntrans with\n"
                          "origin =  1.00000E+00 0.00000E+00 0.00000E+00\n" +
                          identity_rows +
                          "postmultiply_transpremultiply_coordspostapply_attributes");

  attributes_stack *a = new_attr_stack();
  std::string attr_out = run_to_stop([&] {
                           print_attr_stack(a);
                           tsl_exit(0);
                         }).output;
  EXPECT_EQ(attr_out.rfind("attributes_stack:\nlevel =            0\nattributes:\n"
                           "color_attributes:     undefined\n",
                           0),
            0u)
      << attr_out;
  coord_stack *c = new_coord_stack();
  std::string coord_out = run_to_stop([&] {
                            print_coord_stack(c);
                            tsl_exit(0);
                          }).output;
  EXPECT_EQ(coord_out.rfind("coord_stack:\nlevel =            0\ncoord axes:\ntrans with\n", 0), 0u)
      << coord_out;
}

}  // namespace
