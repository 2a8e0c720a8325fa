/*
 * Runs expression trees through the translator and the evaluators, then checks how values assigned
 * to built-in variables reach the render state. Small builders make the trees by hand, and each
 * evaluate function translates its tree and runs the result at once, so one tree can be run
 * several times. A result is read either as a whole stack_value with its tag or through a typed
 * reader, and several tests require both ways to agree to the bit. Code expected to stop runs
 * inside run_to_stop, which hands back its status and output. The tree, stack and render state are
 * global, so the fixtures set them up before each test.
 */
#include "base/console.h"
#include "base/noise.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/eval_exps.h"
#include "lang/run/operands.h"
#include "lang/run/prim_calls.h"
#include "display/picture_geometry.h"
#include "scene/geometry.h"
#include "scene/state_vars.h"
#include "prims/enum_maps.h"
#include "prims/prim_variables.h"
#include "prims/register_prims.h"
#include "test_support.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {
using enum node_kind;

// An expression translated and run, read whole or as one payload.
stack_value evaluate(ast_node *exp) { return run_exp(translate_exp(exp)); }
// The typed readers go through run_integer, run_scalar and run_vector and not through run_exp, so
// they test another path. They return no tag, so the caller has to pick the one that fits the type
// of the tree.
int32_t evaluate_integer(ast_node *exp) { return run_integer(translate_exp(exp)); }
float evaluate_scalar(ast_node *exp) { return run_scalar(translate_exp(exp)); }
vec3 evaluate_vector(ast_node *exp) { return run_vector(translate_exp(exp)); }
char evaluate_char(ast_node *exp) { return char(run_exp(translate_exp(exp)).byte_); }

// Operands not given stay null, so a unary operator passes one operand, in op1.
ast_node *node(node_kind kind, ast_node *a = nullptr, ast_node *b = nullptr,
               ast_node *c = nullptr) {
  ast_node *n = new_ast_node(kind);
  n->op1.node = a;
  n->op2.node = b;
  n->op3.node = c;
  return n;
}
// A leaf node whose operands the setter fills.
template <class F>
ast_node *leaf(node_kind kind, F set) {
  // A leaf keeps its value in the operand fields themselves instead of pointers to other nodes, so
  // the setter has to fill the member that fits the kind.
  ast_node *n = new_ast_node(kind);
  set(n);
  return n;
}
ast_node *int_lit(int v) { return leaf(integer_lit, [=](ast_node *n) { n->op1.i = v; }); }
ast_node *scalar_lit_of(float v) { return leaf(scalar_lit, [=](ast_node *n) { n->op1.f = v; }); }
ast_node *bool_lit(bool v) { return leaf(boolean_lit, [=](ast_node *n) { n->op1.i = v; }); }
ast_node *char_lit_of(char v) {
  // Going through unsigned char keeps a character above 127 as 128 to 255 and not as a negative
  // integer.
  return leaf(char_lit, [=](ast_node *n) { n->op1.i = static_cast<unsigned char>(v); });
}
ast_node *complex_lit_of(double re, double im) {
  // The imaginary part goes into op3, not op2, unlike the y of a vector.
  return leaf(complex_lit, [=](ast_node *n) {
    n->op1.d = re;
    n->op3.d = im;
  });
}
ast_node *vector_lit_of(float x, float y, float z) {
  return leaf(vector_lit, [=](ast_node *n) {
    n->op1.f = x;
    n->op2.f = y;
    n->op3.f = z;
  });
}
// Offsets count from 1 within a frame. With no hops the variable is in the current frame; static
// hops follow the links to enclosing frames, and dynamic hops go back to the frames of callers.
ast_node *variable(int offset, int static_hops = 0, int dynamic_hops = 0) {
  return leaf(identifier, [=](ast_node *n) {
    n->op1.i = offset;
    n->op2.i = static_hops;
    n->op3.i = dynamic_hops;
  });
}

// Whether the code stops with the status after printing exactly output.
::testing::AssertionResult stops(const std::function<void()> &code, int status,
                                 const std::string &output) {
  // The whole output has to match, so a message printed before the expected one fails as well. The
  // failure text shows what came instead.
  stop_result r = run_to_stop(code);
  if (r.status == status && r.output == output) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << r.status << ", output \"" << r.output
                                       << "\"";
}

class EvalExps : public ::testing::Test {
 protected:
  void SetUp() override {
    init_syntax_tree();
    init_stack();
    init_math_constants();
    init_noise();
    reset_console();
  }
};

TEST_F(EvalExps, IntegerArithmeticWrapsAndTruncates) {
  // Division truncates toward zero and the remainder takes the sign of the left operand: 7 = -2 x
  // -3 + 1 and -7 = 2 x -3 - 1. Sums and products keep the low 32 bits, so 65536 x 65536 = 2 to
  // the 32nd gives 0. INT_MIN mod -1 needs care, because the plain C++ operator is undefined for
  // it.
  struct {
    node_kind kind;
    int a, b, expected;
  } cases[] = {
      {integer_divide, 7, -2, -3},         {integer_divide, -7, 2, -3},
      {integer_mod, 7, -2, 1},             {integer_mod, -7, 2, -1},
      {integer_mod, INT_MIN, -1, 0},       {integer_divide, INT_MAX, -1, -INT_MAX},
      {integer_add, INT_MAX, 1, INT_MIN},  {integer_subtract, INT_MIN, 1, INT_MAX},
      {integer_multiply, INT_MIN, -1, INT_MIN},
      {integer_multiply, 65536, 65536, 0}, {integer_multiply, -6, 7, -42},
  };
  for (auto c : cases) {
    stack_value v = evaluate(node(c.kind, int_lit(c.a), int_lit(c.b)));
    EXPECT_EQ(v.value_tag, integer_tag);
    EXPECT_EQ(v.integer, c.expected) << c.a << " " << int(c.kind) << " " << c.b;
  }
  // INT_MIN has no positive counterpart in 32 bits, so negating it or taking its absolute value
  // gives it back. The sign of 0 is 1, not 0.
  struct {
    node_kind kind;
    int a, expected;
  } unary[] = {
      {integer_negate, INT_MIN, INT_MIN}, {integer_abs_fn, INT_MIN, INT_MIN},
      {integer_abs_fn, -5, 5},            {integer_sqr_fn, 65536, 0},
      {integer_sqr_fn, -9, 81},           {integer_sign_fn, 0, 1},
      {integer_sign_fn, -3, -1},          {integer_negate, 4, -4},
  };
  for (auto c : unary) EXPECT_EQ(evaluate_integer(node(c.kind, int_lit(c.a))), c.expected);
}

TEST_F(EvalExps, IntegerDivisionByZeroAndOverflowStop) {
  // INT_MIN / -1 would be 2147483648, one more than an int can hold. Division stops there instead
  // of wrapping as the other operators do, while the remainder of the same operands is 0.
  struct {
    node_kind kind;
    int a, b;
    const char *message;
  } cases[] = {
      {integer_divide, 1, 0, "Error - integer division by zero\n"},
      {integer_mod, 1, 0, "Error - integer division by zero\n"},
      {integer_divide, INT_MIN, -1, "Error - integer overflow in division\n"},
  };
  for (auto c : cases)
    EXPECT_TRUE(stops([&] { evaluate(node(c.kind, int_lit(c.a), int_lit(c.b))); }, 255,
                      c.message));
}

TEST_F(EvalExps, RightOperandIsEvaluatedFirstAndBothAlways) {
  // Each operand stops with a message of its own, so the message printed tells which of the two
  // ran first.
  ast_node *by_zero = node(integer_divide, int_lit(1), int_lit(0));
  ast_node *overflow = node(integer_divide, int_lit(INT_MIN), int_lit(-1));
  EXPECT_TRUE(stops([&] { evaluate(node(integer_add, by_zero, overflow)); }, 255,
                    "Error - integer overflow in division\n"));
  // false and (1 div 0 = 0): the right side runs although the left is false.
  ast_node *stopping = node(integer_equal, node(integer_divide, int_lit(1), int_lit(0)), int_lit(0));
  // The true on the right already settles the result, yet the left side has to run and stop.
  EXPECT_TRUE(stops([&] { evaluate(node(or_op, stopping, bool_lit(true))); }, 255,
                    "Error - integer division by zero\n"));
  EXPECT_TRUE(stops([&] { evaluate(node(and_op, bool_lit(false), stopping)); }, 255,
                    "Error - integer division by zero\n"));
  // Arguments of functions go from left to right.
  EXPECT_TRUE(stops([&] {
    evaluate(node(complex_pair, node(integer_to_scalar, by_zero),
                  node(integer_to_scalar, overflow)));
  }, 255, "Error - integer division by zero\n"));
}

TEST_F(EvalExps, Comparisons) {
  // NaN equals nothing, itself included, so the equality is false and the inequality true. The two
  // unequal complex numbers differ in the sign of the imaginary part alone, so both parts have to
  // be compared.
  struct {
    ast_node *exp;
    bool expected;
  } cases[] = {
      {node(integer_less_than, int_lit(-1), int_lit(0)), true},
      {node(integer_greater_equal, int_lit(3), int_lit(3)), true},
      {node(integer_not_equal, int_lit(3), int_lit(3)), false},
      {node(scalar_less_equal, scalar_lit_of(0.5f), scalar_lit_of(0.25f)), false},
      {node(scalar_equal, scalar_lit_of(NAN), scalar_lit_of(NAN)), false},
      {node(scalar_not_equal, scalar_lit_of(NAN), scalar_lit_of(NAN)), true},
      {node(char_equal, char_lit_of('a'), char_lit_of('a')), true},
      {node(boolean_not_equal, bool_lit(true), bool_lit(false)), true},
      {node(complex_equal, complex_lit_of(1, 2), complex_lit_of(1, 2)), true},
      {node(complex_not_equal, complex_lit_of(1, 2), complex_lit_of(1, -2)), true},
      {node(vector_equal, vector_lit_of(1, 2, 3), vector_lit_of(1, 2, 3)), true},
      {node(vector_not_equal, vector_lit_of(1, 2, 3), vector_lit_of(1, 2, 3)), false},
      {node(not_op, bool_lit(true)), false},
      {node(and_op, bool_lit(true), bool_lit(true)), true},
      {node(or_op, bool_lit(false), bool_lit(false)), false},
  };
  for (auto &c : cases) {
    stack_value v = evaluate(c.exp);
    EXPECT_EQ(v.value_tag, boolean_tag);
    // Checks the truth of the byte and not for an exact 1.
    EXPECT_EQ(v.byte_ != 0, c.expected) << int(c.exp->kind);
  }
}

TEST_F(EvalExps, ScalarToIntegerConversionsSaturate) {
  // Halves round upward, as floor(x + 0.5) does: -2.5 gives -2 and 2.5 gives 3. Values beyond the
  // int range go to the nearest limit and NaN to 0, where a plain C++ cast would be undefined.
  // Both zeros have the sign 1.
  struct {
    node_kind kind;
    float x;
    int expected;
  } cases[] = {
      {round_fn, -2.5f, -2},     {round_fn, 2.5f, 3},       {round_fn, -0.4f, 0},
      {trunc_fn, -2.5f, -2},     {trunc_fn, 2.9f, 2},       {trunc_fn, 1e30f, INT_MAX},
      {trunc_fn, -1e30f, INT_MIN}, {round_fn, INFINITY, INT_MAX}, {trunc_fn, NAN, 0},
      {round_fn, NAN, 0},        {scalar_sign_fn, 0.0f, 1}, {scalar_sign_fn, -0.0f, 1},
      {scalar_sign_fn, -0.5f, -1},
  };
  for (auto c : cases) {
    stack_value v = evaluate(node(c.kind, scalar_lit_of(c.x)));
    EXPECT_EQ(v.value_tag, integer_tag);
    EXPECT_EQ(v.integer, c.expected) << int(c.kind) << " of " << c.x;
  }
}

TEST_F(EvalExps, ScalarFunctionsWorkInDegrees) {
  // Where the clamp's bounds are crossed, as with 5 between 10 and 0, the upper bound wins and
  // gives 0. The arctangent of two arguments takes y first and covers the full circle: (-1, 0)
  // points down, and -90 is given as 270.
  struct {
    ast_node *exp;
    double expected;
  } cases[] = {
      {node(sin_fn, scalar_lit_of(30)), 0.5},
      {node(cos_fn, scalar_lit_of(60)), 0.5},
      {node(tan_fn, scalar_lit_of(45)), 1},
      {node(asin_fn, scalar_lit_of(1)), 90},
      {node(acos_fn, scalar_lit_of(-1)), 180},
      {node(atan_fn, scalar_lit_of(1)), 45},
      {node(ln_fn, scalar_lit_of(float(M_E))), 1},
      {node(log_fn, scalar_lit_of(100)), 2},
      {node(exp_fn, scalar_lit_of(0)), 1},
      {node(scalar_sqrt_fn, scalar_lit_of(2)), M_SQRT2},
      {node(scalar_sqr_fn, scalar_lit_of(-1.5f)), 2.25},
      {node(scalar_abs_fn, scalar_lit_of(-1.5f)), 1.5},
      {node(scalar_negate, scalar_lit_of(1.5f)), -1.5},
      {node(integer_to_scalar, int_lit(-7)), -7},
      {node(scalar_divide, scalar_lit_of(1), scalar_lit_of(4)), 0.25},
      {node(scalar_subtract, scalar_lit_of(1), scalar_lit_of(4)), -3},
      {node(smaller_fn, scalar_lit_of(2), scalar_lit_of(1)), 1},
      {node(larger_fn, scalar_lit_of(2), scalar_lit_of(1)), 2},
      {node(clamp_fn, scalar_lit_of(5), scalar_lit_of(10), scalar_lit_of(0)), 0},
      {node(clamp_fn, scalar_lit_of(5), scalar_lit_of(0), scalar_lit_of(10)), 5},
      {node(clamp_fn, scalar_lit_of(-5), scalar_lit_of(0), scalar_lit_of(10)), 0},
      {node(arctan_fn, scalar_lit_of(-1), scalar_lit_of(0)), 270},
      {node(arctan_fn, scalar_lit_of(1), scalar_lit_of(-1)), 135},
      {node(real_fn, complex_lit_of(1.5, -2)), 1.5},
      {node(imag_fn, complex_lit_of(1.5, -2)), -2},
      {node(complex_abs_fn, complex_lit_of(3, -4)), 5},
      {node(dot_product, vector_lit_of(1, 2, 3), vector_lit_of(4, 5, 6)), 32},
  };
  for (auto &c : cases) {
    stack_value v = evaluate(c.exp);
    EXPECT_EQ(v.value_tag, scalar_tag);
    EXPECT_NEAR(v.scalar, c.expected, 1e-4) << int(c.exp->kind);
  }
  // Scalars follow floating point here: a division by zero gives infinity and the logarithm of a
  // negative number NaN, where integer division by zero stops.
  float quotient = evaluate_scalar(node(scalar_divide, scalar_lit_of(1), scalar_lit_of(0)));
  EXPECT_TRUE(std::isinf(quotient));
  EXPECT_TRUE(std::isnan(evaluate_scalar(node(ln_fn, scalar_lit_of(-1)))));
}

TEST_F(EvalExps, PowerOfNegativeAndZeroBases) {
  // A negative base works with a whole exponent and keeps its sign for an odd one: -2 to the 3rd
  // is -8. Zero to a negative power is defined as 0, not infinity, and a negative base with a
  // fraction as exponent gives NaN.
  struct {
    float a, b, expected;
  } cases[] = {
      {-2, 3, -8}, {-2, 2, 4}, {0, -1, 0}, {2, 0.5f, float(M_SQRT2)}, {-2, -1, -0.5f},
      {10, 2, 100},
  };
  for (auto c : cases) {
    float p = evaluate_scalar(node(exponent, scalar_lit_of(c.a), scalar_lit_of(c.b)));
    EXPECT_NEAR(p, c.expected, 1e-4) << c.a << " ^ " << c.b;
  }
  EXPECT_TRUE(std::isnan(scalar_power(-2, 0.5)));
}

TEST_F(EvalExps, CharsAndOrdinals) {
  // A character holds one signed byte: 200 comes back as 200 - 256 = -56, and 256 + 65 keeps the
  // low byte 65, an 'A'.
  EXPECT_EQ(evaluate_integer(node(ord_fn, node(chr_fn, int_lit(200)))), -56);
  EXPECT_EQ(evaluate_char(node(chr_fn, int_lit(256 + 'A'))), 'A');
  EXPECT_EQ(evaluate_integer(node(ord_fn, char_lit_of('a'))), 97);
  EXPECT_EQ(evaluate(node(chr_fn, int_lit(65))).value_tag, char_tag);
}

TEST_F(EvalExps, ComplexValues) {
  // The square root of -4 is 2i, the root with the positive imaginary part. The quotient is (1 +
  // 2i)(3 + i) / 10 = (1 + 7i) / 10.
  struct {
    ast_node *exp;
    double re, im;
  } cases[] = {
      {node(complex_sqrt_fn, complex_lit_of(-4, 0)), 0, 2},
      {node(complex_sqr_fn, complex_lit_of(1, 1)), 0, 2},
      {node(complex_multiply, complex_lit_of(1, 2), complex_lit_of(3, -1)), 5, 5},
      {node(complex_divide, complex_lit_of(1, 2), complex_lit_of(3, -1)), 0.1, 0.7},
      {node(complex_add, complex_lit_of(1, 2), complex_lit_of(3, -1)), 4, 1},
      {node(complex_subtract, complex_lit_of(1, 2), complex_lit_of(3, -1)), -2, 3},
      {node(complex_negate, complex_lit_of(1, -2)), -1, 2},
      {node(scalar_to_complex, scalar_lit_of(2.5f)), 2.5, 0},
      {node(complex_pair, scalar_lit_of(1), scalar_lit_of(-1)), 1, -1},
  };
  for (auto &c : cases) {
    stack_value v = evaluate(c.exp);
    EXPECT_EQ(v.value_tag, complex_tag);
    EXPECT_NEAR(v.complex_.real, c.re, 1e-6) << int(c.exp->kind);
    EXPECT_NEAR(v.complex_.imag, c.im, 1e-6) << int(c.exp->kind);
  }
}

TEST_F(EvalExps, VectorValues) {
  // The parallel part of (1, 1, 0) along (2, 0, 0) is the second vector times 2 / 4, so (1, 0, 0),
  // whatever that vector's length. The perpendicular part is what remains, (0, 1, 0).
  struct {
    ast_node *exp;
    vec3 expected;
  } cases[] = {
      {node(vector_add, vector_lit_of(1, 2, 3), vector_lit_of(1, 1, 1)), {2, 3, 4}},
      {node(vector_subtract, vector_lit_of(1, 2, 3), vector_lit_of(1, 1, 1)), {0, 1, 2}},
      {node(vector_vector_multiply, vector_lit_of(1, 2, 3), vector_lit_of(2, 2, 2)), {2, 4, 6}},
      {node(vector_vector_divide, vector_lit_of(1, 2, 3), vector_lit_of(2, 4, 8)),
       {0.5f, 0.5f, 0.375f}},
      {node(cross_product, vector_lit_of(1, 0, 0), vector_lit_of(0, 1, 0)), {0, 0, 1}},
      {node(vector_parallel, vector_lit_of(1, 1, 0), vector_lit_of(2, 0, 0)), {1, 0, 0}},
      {node(vector_perpendicular, vector_lit_of(1, 1, 0), vector_lit_of(2, 0, 0)), {0, 1, 0}},
      {node(vector_scalar_multiply, vector_lit_of(1, 2, 3), scalar_lit_of(2)), {2, 4, 6}},
      {node(vector_scalar_divide, vector_lit_of(1, 2, 3), scalar_lit_of(2)), {0.5f, 1, 1.5f}},
      {node(vector_negate, vector_lit_of(1, -2, 3)), {-1, 2, -3}},
      {node(vector_triplet, scalar_lit_of(1), scalar_lit_of(2), scalar_lit_of(3)), {1, 2, 3}},
  };
  for (auto &c : cases) {
    stack_value v = evaluate(c.exp);
    EXPECT_EQ(v.value_tag, vector_tag);
    expect_near(v.vector_, c.expected);
  }
}

// Nested operators are computed by the typed evaluators without whole
// values in between; eval_exp and the typed readers must give the same
// bits as the operators computed one at a time.
TEST_F(EvalExps, NestedOperatorsGiveTheSameBitsThroughEveryEvaluator) {
  vec3 a{0.3f, -1.7f, 2.2f}, b{1.1f, 0.4f, -0.9f};
  float s = 1.37f;
  // Each call builds a new leaf, so no node hangs in two places of a tree.
  auto va = [&] { return vector_lit_of(a.x, a.y, a.z); };
  auto vb = [&] { return vector_lit_of(b.x, b.y, b.z); };
  auto sl = [&] { return scalar_lit_of(s); };
  vec3 sum = vec3_add(a, b);
  // The expected values repeat the order and precision of the operators. Dividing by a scalar
  // multiplies by the double 1.0 / s, as does dividing by a vector for each component; a float
  // division could differ in the last bit and fail the exact comparison.
  struct {
    ast_node *exp;
    vec3 expected;
  } vectors[] = {
      {node(vector_add, node(vector_scalar_multiply, va(), sl()), vb()),
       vec3_add(vec3_scale(a, s), b)},
      {node(vector_subtract, node(vector_scalar_divide, va(), sl()), node(vector_negate, vb())),
       vec3_subtract(vec3_scale(a, 1.0 / double(s)), vec3_negate(b))},
      {node(vector_vector_multiply, node(vector_add, va(), vb()),
            node(vector_triplet, sl(), node(scalar_negate, sl()), node(dot_product, va(), vb()))),
       vec3_multiply(sum, vec3{s, -s, vec3_dot(a, b)})},
      {node(vector_vector_divide, node(cross_product, va(), vb()), vb()),
       vec3_make(vec3_cross(a, b).x * (1.0 / b.x), vec3_cross(a, b).y * (1.0 / b.y),
                 vec3_cross(a, b).z * (1.0 / b.z))},
      {node(vector_parallel, node(vector_perpendicular, va(), vb()), va()),
       vec3_parallel(vec3_perpendicular(a, b), a)},
  };
  for (auto &c : vectors) {
    stack_value v = evaluate(c.exp);
    EXPECT_EQ(v.value_tag, vector_tag);
    // A tolerance of 0 asks for equal numbers, not close ones.
    expect_near(v.vector_, c.expected, 0);
    expect_near(evaluate_vector(c.exp), c.expected, 0);
    // The imaginary double overlays z and the four bytes after it. The expected double is built
    // from the bits of z widened with zeros, so leftovers in those four bytes would make the
    // comparison fail.
    EXPECT_EQ(v.complex_.imag, std::bit_cast<double>(uint64_t(std::bit_cast<uint32_t>(
                                   c.expected.z))));  // the padding word is zero
  }
  float dot = vec3_dot(sum, b);
  // The dot product of a and b is 0.33 - 0.68 - 1.98, about -2.33, so the larger of it and 0 is 0
  // and the smaller is the product itself. The clamp cuts 1.37 x 1.37 = 1.88 to 1.
  struct {
    ast_node *exp;
    float expected;
  } scalars[] = {
      {node(dot_product, node(vector_add, va(), vb()), vb()), dot},
      {node(exponent, node(scalar_add, sl(), sl()), scalar_lit_of(3)), scalar_power(s + s, 3)},
      {node(scalar_negate, node(dot_product, va(), vb())), -vec3_dot(a, b)},
      {node(larger_fn, scalar_lit_of(0), node(dot_product, va(), vb())),
       vec3_dot(a, b) > 0 ? vec3_dot(a, b) : 0},
      {node(smaller_fn, scalar_lit_of(0), node(dot_product, va(), vb())),
       vec3_dot(a, b) <= 0 ? vec3_dot(a, b) : 0},
      {node(clamp_fn, node(scalar_multiply, sl(), sl()), scalar_lit_of(0), scalar_lit_of(1)), 1},
      {node(arctan_fn, scalar_lit_of(-1), scalar_lit_of(0)), 270},
  };
  for (auto &c : scalars) {
    stack_value v = evaluate(c.exp);
    EXPECT_EQ(v.value_tag, scalar_tag);
    EXPECT_EQ(v.scalar, c.expected);
    EXPECT_EQ(evaluate_scalar(c.exp), c.expected);
  }
  // About -2.33 truncates to -2 and -2.74 rounds to -3. In the last case 2.9 truncates to 2 and
  // -2.5 rounds up to -2, which add up to 0.
  struct {
    ast_node *exp;
    int expected;
  } integers[] = {
      {node(trunc_fn, node(dot_product, va(), vb())), scalar_to_int(vec3_dot(a, b))},
      {node(round_fn, node(scalar_multiply, sl(), scalar_lit_of(-2))), round_scalar(-2 * s)},
      {node(integer_add, node(trunc_fn, scalar_lit_of(2.9f)), node(round_fn, scalar_lit_of(-2.5f))),
       0},
  };
  for (auto &c : integers) {
    stack_value v = evaluate(c.exp);
    EXPECT_EQ(v.value_tag, integer_tag);
    EXPECT_EQ(v.integer, c.expected);
    EXPECT_EQ(evaluate_integer(c.exp), c.expected);
  }
}

// Variables as operands are read in place through their hops; indexed
// ones through their element.
TEST_F(EvalExps, VariableOperandsOfTypedOperatorsFollowTheirHops) {
  // Three frames are built, each with a different value at offset 1, so a wrong hop gives a wrong
  // result and not the right one by chance.
  reserve_slots(4);
  set_slot_value(1, make_vector_value({1, 2, 3}));
  set_slot_value(2, make_scalar_value(0.5));
  set_slot_value(3, make_integer_value(7));
  push_frame(0);  // a callee, its static link to the globals
  reserve_slots(3);
  set_local(1, make_vector_value({4, 5, 6}));
  set_local(2, make_scalar_value(3));
  set_local(3, make_integer_value(-2));
  // The new frame's static link goes to the globals too, so from here one static hop reaches the
  // globals and one dynamic hop the callee.
  push_frame(1);  // binding a call from the callee: one dynamic hop back
  reserve_slots(1);
  set_local(1, make_integer_value(100));
  // In the first case (1, 2, 3) comes from the globals and (4, 5, 6) from the callee, which gives
  // (5, 7, 9). The sum of 100 and the square of -2 mixes a local operand with one from the callee.
  struct {
    ast_node *exp;
    stack_value expected;
  } cases[] = {
      {node(vector_add, variable(1, 1), variable(1, 0, 1)), make_vector_value({5, 7, 9})},
      {node(vector_scalar_multiply, variable(1, 0, 1), variable(2, 1)),
       make_vector_value({2, 2.5f, 3})},
      {node(dot_product, variable(1, 1), variable(1, 0, 1)), make_scalar_value(32)},
      {node(scalar_subtract, variable(2, 0, 1), variable(2, 1)), make_scalar_value(2.5)},
      {node(integer_multiply, variable(3, 1), variable(3, 0, 1)), make_integer_value(-14)},
      {node(integer_add, variable(1), node(integer_sqr_fn, variable(3, 0, 1))),
       make_integer_value(104)},
      {node(vector_triplet, variable(2, 1), variable(2, 0, 1), scalar_lit_of(1)),
       make_vector_value({0.5f, 3, 1})},
  };
  for (auto &c : cases) {
    stack_value v = evaluate(c.exp);
    // Compares all bytes, the tag and those the type does not use included, so an evaluator has to
    // leave the same bytes there as the make functions do.
    EXPECT_EQ(std::memcmp(&v, &c.expected, sizeof v), 0) << int(c.exp->kind);
  }
}

// The typed evaluators keep the order of operands: right first.
TEST_F(EvalExps, TypedOperatorsEvaluateTheirRightOperandFirst) {
  // The integer division is wrapped in a conversion to scalar, so that the stop happens deep
  // inside an operand of a scalar or vector operator.
  auto by_zero = [] {
    return node(integer_to_scalar, node(integer_divide, int_lit(1), int_lit(0)));
  };
  auto overflow = [] {
    return node(integer_to_scalar, node(integer_divide, int_lit(INT_MIN), int_lit(-1)));
  };
  auto vector_of = [](ast_node *x) {
    return node(vector_triplet, x, scalar_lit_of(0), scalar_lit_of(0));
  };
  const char *right = "Error - integer overflow in division\n";
  // In each case the left operand divides by zero and the right one overflows, so the overflow
  // message proves that the right one ran first.
  ast_node *cases[] = {
      node(vector_add, vector_of(by_zero()), vector_of(overflow())),
      node(cross_product, vector_of(by_zero()), vector_of(overflow())),
      node(vector_scalar_multiply, vector_of(by_zero()), overflow()),
      node(dot_product, vector_of(by_zero()), vector_of(overflow())),
      node(exponent, by_zero(), overflow()),
  };
  for (ast_node *c : cases) {
    EXPECT_TRUE(stops([&] { evaluate(c); }, 255, right)) << int(c->kind);
    // The dot product and the power are no vectors, but the code stops in an operand before a
    // result is read, so one reader serves all cases.
    EXPECT_TRUE(stops([&] { evaluate_vector(c); }, 255, right)) << int(c->kind);
  }
}

TEST_F(EvalExps, NoiseLiesInTheUnitInterval) {
  // Each node has to return exactly what the direct call returns. The two-argument functions take
  // the double parts of a complex number, so 1.3 is passed there as a double and elsewhere as a
  // float.
  float n1 = evaluate_scalar(node(noise1_fn, scalar_lit_of(1.3f)));
  float n2 = evaluate_scalar(node(noise2_fn, complex_lit_of(1.3, 2.7)));
  float n3 = evaluate_scalar(node(noise3_fn, vector_lit_of(1.3f, 2.7f, -0.4f)));
  EXPECT_EQ(n1, noise1(1.3f));
  EXPECT_EQ(n2, noise2(1.3, 2.7));
  EXPECT_EQ(n3, noise3(1.3f, 2.7f, -0.4f));
  vec3 v = evaluate_vector(node(vnoise3_fn, vector_lit_of(1.3f, 2.7f, -0.4f)));
  expect_near(v, vnoise3(1.3f, 2.7f, -0.4f), 0);
  expect_near(evaluate_vector(node(vnoise2_fn, complex_lit_of(1.3, 2.7))), vnoise2(1.3, 2.7), 0);
  expect_near(evaluate_vector(node(vnoise1_fn, scalar_lit_of(1.3f))), vnoise1(1.3f), 0);
}

TEST_F(EvalExps, VariablesAddressesAndReferences) {
  reserve_slots(3);
  set_slot_value(1, make_scalar_value(2.5));
  set_slot_value(2, make_vector_value({1, 2, 3}));
  // Global 3 holds a reference to global 1, as a bound external parameter.
  stack_value address = evaluate(node(address_op, variable(1)));
  // The address of a global is its offset, with a tag of its own, so deref_op can follow it later.
  EXPECT_EQ(address.value_tag, index_tag);
  EXPECT_EQ(address.index, 1);
  set_slot_value(3, address);
  EXPECT_EQ(evaluate_scalar(variable(1)), 2.5f);
  expect_near(evaluate_vector(variable(2)), {1, 2, 3});
  EXPECT_EQ(evaluate_scalar(node(deref_op, variable(3))), 2.5f);
  // From a called frame: one static hop reaches the globals.
  push_frame(0);
  reserve_slots(1);
  // Offset 1 now means the local 9 in the new frame; the global at the same offset needs a static
  // hop.
  set_local(1, make_integer_value(9));
  EXPECT_EQ(evaluate_integer(variable(1)), 9);
  EXPECT_EQ(evaluate_scalar(variable(1, 1)), 2.5f);
  EXPECT_EQ(evaluate_scalar(node(deref_op, variable(3, 1))), 2.5f);
  // An address taken in a called frame is counted from the globals and not from the frame, so it
  // stays right when followed from another frame.
  EXPECT_EQ(evaluate(node(address_op, variable(1))).index, local_global_offset(1));
}

TEST_F(EvalExps, FileFunctionsOnInvalidFiles) {
  // No file has been opened under these numbers, and each reads as being at its end, -1 included,
  // so a loop that reads up to the end of a file would finish.
  for (int n : {0, 1, 16, 17, -1}) EXPECT_TRUE(evaluate(node(feof_fn, int_lit(n))).byte_) << n;
}

TEST_F(EvalExps, ShaderCallOutsideTheRendererStops) {
  // The statement is run as an expression without operands, outside any rendering. The message is
  // one text over several lines, compared with its indents.
  EXPECT_TRUE(stops([] { evaluate(new_ast_node(shader_stmt)); }, 255,
                    "Error - improper use of a shader. Shaders may be\n"
                    "        invoked only by the renderer so to use a\n"
                    "        shader, it must be bound with the object\n"
                    "        instead of calling it directly to set the\n"
                    "        color.\n"));
}

TEST_F(EvalExps, NodesThatAreNoExpressionsStop) {
  // Both operands are valid integers, so the stop has to come from the kind and not from a missing
  // operand. The rest of the message after "on line " can change, so the start alone is compared.
  for (node_kind kind : {string_lit, scalar_mod, vector_mod, array_exp, assignment, root}) {
    stop_result r = run_to_stop([kind] { evaluate(node(kind, int_lit(1), int_lit(1))); });
    EXPECT_EQ(r.status, 3) << int(kind);
    EXPECT_EQ(r.output.rfind("Case value not handled on line ", 0), 0u) << r.output;
  }
}

// The built-in state variables: a global frame holding every built-in.
class PrimVariables : public ::testing::Test {
 protected:
  // The render state and picture geometry are global and the tests write to them, so each test
  // starts from a reset. The stack has to be ready before the slots for the built-ins are reserved
  // on it.
  void SetUp() override {
    init_stack();
    init_prim_tables();
    register_prims();
    reset_state_vars();
    reset_picture_geometry();
    init_trans();
    init_attributes();
    init_geometry();
    reserve_slots(prim_index_count);
  }
  // Stores the value into the built-in of the index and assigns it.
  static void assign(int index, stack_value value) {
    // Indexes count from 0 and slots from 1, so built-in 7, the projection, is in slot 8. The
    // value has to be stored first, because the assignment gets the slot number alone and reads
    // the value from there.
    set_slot_value(index + 1, value);
    assign_prim_variable(index + 1);
  }
};

TEST_F(PrimVariables, CopiesValuesIntoTheRenderState) {
  // The numbers are the places of the built-ins in their table, so a change in that order has to
  // be followed here. Enumerated values go in as integers and come out as enumerators: projection
  // 1 is orthographic and 2, assigned further down, perspective.
  assign(1, make_vector_value({1, 2, 3}));
  assign(3, make_scalar_value(15));
  assign(7, make_integer_value(1));
  assign(8, make_integer_value(1));
  assign(12, make_integer_value(320));
  assign(13, make_integer_value(200));
  assign(16, make_integer_value(4));
  assign(23, make_integer_value(3));
  assign(24, make_integer_value(0));
  assign(30, make_vector_value({0, 0, 1}));
  assign(38, make_boolean_value(true));
  assign(40, make_boolean_value(false));
  assign(45, make_vector_value({1, 0, 0}));
  assign(65, make_vector_value({0, 1, 0}));
  expect_near(render_state.eye, {1, 2, 3}, 0);
  EXPECT_EQ(render_state.roll, 15);
  EXPECT_EQ(render_state.projection, orthographic);
  EXPECT_EQ(render_state.coord_system, left_handed);
  // The size lands in the requested width and height, not in the picture_width of an open window.
  EXPECT_EQ(requested_width, 320);
  EXPECT_EQ(requested_height, 200);
  EXPECT_EQ(render_state.render_mode, hidden_line);
  EXPECT_EQ(render_state.scanning, random_scan);
  EXPECT_EQ(render_state.facets, 0);
  expect_near(render_state.background, {0, 0, 1}, 0);
  EXPECT_TRUE(render_state.logo_on);
  EXPECT_FALSE(render_state.cursor_on);
  // The kinds' colours follow each other in the table: built-in 45 sets entry 1 and built-in 65
  // entry 21, a distance of 44 in both cases.
  expect_near(render_state.kind_colors[1], {1, 0, 0}, 0);
  expect_near(render_state.kind_colors[21], {0, 1, 0}, 0);
  assign(7, make_integer_value(2));
  EXPECT_EQ(render_state.projection, perspective);
  // The version the executable reads passes.
  assign(0, make_scalar_value(1.6));
}

TEST_F(PrimVariables, AnotherVersionStops) {
  // The message shows versions with two decimals. The next float above 1.6 would print as 1.60 as
  // well, so for that one the status is compared and not the text.
  EXPECT_TRUE(stops([] { assign(0, make_scalar_value(1.5)); }, 255,
                    "Error - Your kepl_prims file does not match\n"
                    "        the version number of your program.\n"
                    "        Please use the correct kepl_prims file\n"
                    "        for your version of the executable.\n"
                    "        Version number of kepl_prims = 1.50\n"
                    "        Version number of executable = 1.60\n"));
  // The check is exact: the next float above 1.6 is another version.
  EXPECT_EQ(run_to_stop([] { assign(0, make_scalar_value(std::nextafter(1.6f, 2.0f))); }).status,
            255);
}

TEST_F(PrimVariables, EnumeratedValuesOutsideTheirRangeStop) {
  // The message has to name both the variable and the value refused. Zero is refused for the
  // coordinate system, so not every enumeration starts there; a range has to be checked at both
  // ends.
  struct {
    int index, value;
    const char *message;
  } cases[] = {
      {7, 5, "Error - 5 is not a valid value of projection\n"},
      {8, 0, "Error - 0 is not a valid value of coord_system\n"},
      {16, 5, "Error - 5 is not a valid value of render_mode\n"},
      {17, 4, "Error - 4 is not a valid value of edge_mode\n"},
      {18, -1, "Error - -1 is not a valid value of shading\n"},
      {23, 4, "Error - 4 is not a valid value of scanning\n"},
      {43, 4, "Error - 4 is not a valid value of file_format\n"},
  };
  for (auto c : cases)
    EXPECT_TRUE(stops([&] { assign(c.index, make_integer_value(c.value)); }, 255, c.message));
}

TEST_F(PrimVariables, UnitsAreNoStateVariables) {
  // These places in the table hold no state variable, so there is no value to store first. Status
  // 3 sets this stop apart from the 255 of a bad value.
  for (int index : {9, 10, 66, 89, 94, 136}) {
    stop_result r = run_to_stop([index] { assign_prim_variable(index + 1); });
    EXPECT_EQ(r.status, 3) << index;
  }
}
}  // namespace
