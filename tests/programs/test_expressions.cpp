// Whole-program tests of expressions: arithmetic and its write formats,
// evaluation order, function calls, the numeric and complex functions,
// the built-in functions and state variables that exist, and the
// run-time errors of expressions with their exit status.
#include "program_cases.h"
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// A program whose main procedure has these declarations and statements.
std::string main_program(const std::string &decls, const std::string &stmts,
                         const std::string &units = "") {
  // Units go outside main and before it, so initialisers in main's declarations can already call
  // them, while a function placed in the declarations sees main's own variables. The pieces are
  // joined as they are: each must bring its own semicolons and line ends, and an empty piece adds
  // nothing.
  return "do main;\n" + units + "procedure main is\n" + decls + stmts + "end;\n";
}

// For programs that a single expression can't express: ones with declarations, helper functions,
// several lines of output or a failing exit.
struct program_case {
  // Only labels a failed check and takes no part in the run.
  const char *name;
  std::string program;
  // 0 for a run that ends normally, 255 in the rows that expect an error message.
  int status;
  // The complete text, with the line end of the last writeln. It is compared exactly, so spacing,
  // signs of zeros and digits all count.
  std::string output;
};

// Each case runs in a folder object of its own, gone when the case ends. Both checks are EXPECT,
// so a wrong text does not hide a wrong status.
void check_case(const program_case &c) {
  kepl_folder folder;
  tsl_result r = folder.run(c.program);
  EXPECT_EQ(run_output(r), c.output) << c.name;
  EXPECT_EQ(r.status, c.status) << c.name;
}

// One writeln statement per expression, each in a program of its own.
struct value_case {
  const char *name;  // the expression
  // Without the line end, which check_value adds.
  const char *printed;
};

// Integer results print bare and scalars with four decimals, so the text also pins the type: 2^10
// is a scalar even with integer operands, and so is smaller 2 1. Division truncates toward zero: 7
// div -2 is -3, which leaves 7 - 6 = 1 for mod. Halves round upward, as floor(x + 0.5) does, so
// -2.5 gives -2 and 2.5 gives 3. Angles are in degrees, and arctan -1 0 is 270, not -90. chr 200
// comes back from ord as 200 - 256 = -56. With crossed limits clamp lets the last one win: 5 is
// raised to 10, then cut to 0.
const value_case arithmetic_cases[] = {
    {"7 div -2", "-3"},
    {"-7 div 2", "-3"},
    {"7 mod -2", "1"},
    {"-7 mod 2", "-1"},
    {"1 / 2", "0.5000"},
    {"2 + 3 * 4", "14"},
    {"round -2.5", "-2"},
    {"round 2.5", "3"},
    {"trunc -2.5", "-2"},
    {"(-2.0)^3.0", "-8.0000"},
    {"(-2.0)^2.0", "4.0000"},
    {"0.0^-1.0", "0.0000"},
    {"2^10", "1024.0000"},
    {"arctan -1 0", "270.0000"},
    {"arctan 1 1", "45.0000"},
    {"ord chr 200", "-56"},
    {"ord 'a'", "97"},
    {"chr 65", "A"},
    {"clamp 5 10 0", "0.0000"},
    {"clamp 5 0 10", "5.0000"},
    {"smaller 2 1", "1.0000"},
    {"larger 2 1", "2.0000"},
    {"sign 0", "1"},
    {"sign 0.0", "1"},
    {"sign -3", "-1"},
    {"abs -3", "3"},
    {"sqr 1.5", "2.2500"},
    {"sqrt 2.0", "1.4142"},
    {"sin 30", "0.5000"},
    {"cos 180", "-1.0000"},
    {"tan 45", "1.0000"},
    {"asin 1", "90.0000"},
    {"acos -1", "180.0000"},
    {"atan 1", "45.0000"},
    {"ln 1", "0.0000"},
    {"log 1000", "3.0000"},
    {"exp 1", "2.7183"},
    {"real (abs (3 4))", "5.0000"},
    {"1 < 2 < 3", "true"},
    {"3 < 2 or 1 = 1.0", "true"},
    {"not (1 = 1) and true", "false"},
    {"(1 2 3) dot (4 5 6)", "32.0000"},
    {"(1 0 0) cross (0 1 0)", "0.0000 0.0000 1.0000"},
    {"(1 2 3) * 2", "2.0000 4.0000 6.0000"},
    {"(1 2 3) / (2 4 8)", "0.5000 0.5000 0.3750"},
    {"(1 1 0) parallel (2 0 0)", "1.0000 0.0000 0.0000"},
    {"-(1 -2 3)", "-1.0000 2.0000 -3.0000"},
    {"noise 2 = noise 2.0", "true"},
};

void check_value(const value_case &c) {
  kepl_folder folder;
  // The expression's text is pasted straight after writeln, so a table entry has to be one
  // expression without a semicolon.
  tsl_result r = folder.run(main_program("", std::string("  writeln ") + c.name + ";\n"));
  EXPECT_EQ(run_output(r), std::string(c.printed) + "\n") << c.name;
  EXPECT_EQ(r.status, 0) << c.name;
}
CASE_TABLE(Expressions, ArithmeticAndItsFormats, arithmetic_cases, check_value);

// Integers are 32 bits and wrap: big * 2 is 4294967294, less 2^32 gives -2, and the negated or
// absolute smallest integer is itself. Conversions from scalars stop at the limits instead, and
// NaN becomes 0. The complex quotient is (1 + 2i)(3 + i) / 10 = 0.1 + 0.7i. A complex root halves
// an angle counted from 0 to 360 degrees: 4 -0.0001 lies just under 360, so its root lies just
// under 180 and has real part -2. An open array has bounds 1 and 0, an empty range, until it is
// assigned.
const program_case values_of_variables_cases[] = {
    {"items are printed without separators",
     main_program("  integer i = 7;\n  scalar s = 0.5;\n  vector v = 1 2 3;\n",
                  "  write i;\n  write s;\n  writeln v;\n"),
     0, "70.50001.0000 2.0000 3.0000\n"},
    {"booleans, chars and complex numbers",
     main_program("  boolean b = 1 = 2;\n  char c = 'x';\n  complex z = 1.5 -2;\n",
                  "  writeln b ' ' c ' ' z;\n"),
     0, "false x 1.5000 -2.0000\n"},
    {"integers wrap",
     main_program("  integer big = 2147483647;\n  integer small = -2147483647 - 1;\n",
                  "  writeln big + 1 ' ' small - 1 ' ' big * 2 ' ' -small ' ' abs small;\n"),
     0, "-2147483648 2147483647 -2 -2147483648 -2147483648\n"},
    {"the most negative integer mod -1 is 0",
     main_program("  integer small = -2147483647 - 1;\n", "  writeln small mod -1;\n"), 0,
     "0\n"},
    {"huge scalars and NaN saturate when converted",
     main_program("  scalar huge = 1.0e10;\n  scalar nan = (-2.0)^0.5;\n",
                  "  writeln trunc huge ' ' round -huge ' ' trunc nan ' ' (nan = nan);\n"),
     0, "2147483647 -2147483648 0 false\n"},
    {"complex square roots",
     main_program("  complex a = -4 0;\n  complex b = 4 -0.0001;\n  complex c = 0 0;\n"
                  "  complex ra = sqrt a;\n  complex rb = sqrt b;\n  complex rc = sqrt c;\n",
                  "  writeln ra;\n  writeln rb;\n  writeln rc;\n"),
     // Half of the float pi is a little above a right angle.
     0, "-0.0000 2.0000\n-2.0000 0.0000\n0.0000 0.0000\n"},
    {"complex arithmetic",
     main_program("  complex z = 1 2;\n  complex w = 3 -1;\n  complex p = z * w;\n"
                  "  complex q = z / w;\n  complex s = sqr z;\n",
                  "  writeln p;\n  writeln q;\n  writeln s;\n  writeln abs (3 -4) ' ' imag z;\n"
                  "  writeln z = w ' ' z <> w;\n"),
     0, "5.0000 5.0000\n0.1000 0.7000\n-3.0000 4.0000\n5.0000 2.0000\nfalse true\n"},
    {"array elements and bounds",
     main_program("  integer a[1..2][1..3] = [[1 2 3] [4 5 6]];\n  integer i = 2;\n",
                  "  writeln a[i][1] ' ' a[1][i + 1] ' ' min a ' ' max a ' ' max a[];\n"),
     0, "4 3 1 2 3\n"},
    {"bounds of an open array before and after its first assignment",
     main_program("  integer a[];\n", "  writeln min a ' ' max a;\n  a = [7 8 9];\n"
                                      "  writeln min a ' ' max a ' ' a[3];\n"),
     0, "1 0\n1 3 9\n"},
};
CASE_TABLE(Expressions, ValuesOfVariables, values_of_variables_cases, check_case);

// Complex arithmetic in every shape of its operands (locals, constants,
// arguments read in the caller's frame, values computed, globals and
// array elements), stored and written: the parts as the operations on two
// doubles give them, with signed zeros, infinities and NaNs of both signs.
const program_case complex_shape_cases[] = {
    {"complex operands in every shape",
     "do main;\n"
     "complex g = 1 2;\n"
     "function f complex a, b; return complex r = 0 0; is r = a * b + (a - b) / b; end;\n"
     "function h complex a; scalar s; return scalar r = 0; is r = abs a + real a * s + imag (a + s); end;\n"
     "procedure main is\n"
     "  complex z = 1 2, w = 3 -1, zero = 0 0, nz = -0.0 -0.0, big = 1.0e30 1.0e30, n;\n"
     "  complex a[1..2], r1, r2, r3, m4 = -4 0;\n"
     "  scalar s = 2.5;\n"
     "  integer i, k = 0;\n"
     "  n = z * w; writeln n;\n"
     "  n = z * (2 -1) + w; writeln n;\n"
     "  n = (z + w) * (z - w); writeln n;\n"
     "  n = z / w; writeln n;\n"
     "  n = z / zero; writeln n;\n"
     "  n = zero / zero; writeln n ' ' -n;\n"
     "  n = nz * nz; writeln n ' ' nz + nz ' ' -nz ' ' nz - zero ' ' zero * nz;\n"
     "  n = big * big; writeln n ' ' big * big - big * big ' ' (big * big) / (big * big);\n"
     "  n = sqr z; r1 = sqrt m4; r2 = sqrt z; r3 = sqrt nz; writeln n ' ' sqr (z + w) ' ' r1 ' ' r2 ' ' r3;\n"
     "  writeln abs z ' ' abs (3 -4) ' ' real z ' ' imag (z * w) ' ' abs (zero / zero) ' ' abs big;\n"
     "  writeln z = w ' ' z <> w ' ' z = (1 2) ' ' (zero / zero) = (zero / zero) ' ' nz = zero ' ' (zero / zero) <> z;\n"
     "  n = s (s * 2); writeln n;\n"
     "  n = s; writeln n ' ' n + s ' ' s - n ' ' n / 0.0;\n"
     "  a[1] = z * w; a[2] = a[1] - z; writeln a[1] ' ' a[2] ' ' a[1] * a[2] ' ' a[2] / a[1];\n"
     "  g = g * z; writeln g ' ' g + z;\n"
     "  writeln f z w ' ' f (1 0) (0 1) ' ' f (z * w) (w + (0.5 0.5)) ' ' f zero zero;\n"
     "  writeln h (z * w) s ' ' h z 1.5 ' ' h nz -0.0;\n"
     "  n = -z + -(z * w); writeln n;\n"
     "  n = z; n = n * n + z; n = n * n + n; writeln n;\n"
     "  n = 0 0;\n"
     "  for i = 1 .. 50 do\n"
     "    if abs n <= 2 then n = n * n + (-0.75 0.1); k = k + 1; end;\n"
     "  end;\n"
     "  writeln n ' ' k;\n"
     "end;\n",
     0,
     "5.0000 5.0000\n"
     "7.0000 2.0000\n"
     "-11.0000 10.0000\n"
     "0.1000 0.7000\n"
     "-nan -nan\n"
     "-nan -nan  nan  nan\n"
     "0.0000 0.0000 -0.0000 -0.0000 0.0000 0.0000 -0.0000 -0.0000 0.0000 -0.0000\n"
     "0.0000 2000000060189865332359234696820095646689918272142692266803200.0000 0.0000 0.0000 1.0000 0.0000\n"
     "-3.0000 4.0000 15.0000 8.0000 -0.0000 2.0000 1.2720 0.7862 0.0000 0.0000\n"
     "2.2361 5.0000 1.0000 5.0000 -nan 1414213513043389354863031746560.0000\n"
     "false true true false true true\n"
     "2.5000 5.0000\n"
     "2.5000 0.0000 5.0000 0.0000 0.0000 0.0000 -nan -nan\n"
     "5.0000 5.0000 4.0000 3.0000 5.0000 35.0000 0.7000 -0.1000\n"
     "-3.0000 4.0000 -2.0000 6.0000\n"
     "4.1000 5.7000 -1.0000 0.0000 20.2000 16.6000 -nan -nan\n"
     "24.5711 5.7361 0.0000\n"
     "-6.0000 -7.0000\n"
     "-34.0000 -18.0000\n"
     "-0.7471 2.5992 33\n"},
};
// The expected text fixes the signs of zeros and NaNs, so reordering operations in a way that is
// algebraically equal can still fail here. A positive NaN is written with a leading space, hence
// the double spaces in its line. The part near 2e60 is far beyond a float, so products have to
// stay in doubles. One call by hand: f (1 0) (0 1) is i + (1 - i) / i = i - 1 - i = -1. In the
// final loop n stops changing once abs n exceeds 2, which happens after 33 of the 50 rounds, at
// about 2.70.
CASE_TABLE(Expressions, ComplexOperandShapes, complex_shape_cases, check_case);

// Each function writes its letter before it returns, so the output records the order of the calls.
// tf and bf both write f, so a case should not mix them if it has to tell them apart.
const std::string tracers =
    "function tf return scalar r = 1; is write 'f'; end;\n"
    "function tg return scalar r = 2; is write 'g'; end;\n"
    "function th return scalar r = 3; is write 'h'; end;\n"
    "function bt return boolean r = true; is write 't'; end;\n"
    "function bf return boolean r = false; is write 'f'; end;\n";
// The calls sit in initialisers, so their letters come out before the text of main's writeln.
// Binary operators take the right side first, and a chain works as two comparisons joined by and:
// for tf < tg < th the second comparison runs first and writes h, g, then the first writes g, f,
// giving hggf. Arguments and vector parts go the other way, left to right, giving fgh for each of
// the two declarations. and and or do not stop early, so side effects on both sides happen.
const program_case evaluation_order_cases[] = {
    {"the right operand first", main_program("  scalar x = tf + tg;\n", "  writeln;\n", tracers),
     0, "gf\n"},
    {"and evaluates both sides", main_program("  boolean b = bf and bt;\n", "  writeln ' ' b;\n", tracers),
     0, "tf false\n"},
    {"or evaluates both sides", main_program("  boolean b = bt or bf;\n", "  writeln ' ' b;\n", tracers),
     0, "ft true\n"},
    {"a chain of comparisons evaluates the shared middle twice",
     main_program("  boolean b = tf < tg < th;\n", "  writeln ' ' b;\n", tracers), 0,
     "hggf true\n"},
    {"function arguments from left to right",
     main_program("  scalar x = clamp tf tg th;\n  vector v = tf tg th;\n", "  writeln ' ' x;\n",
                  tracers),
     0, "fghfgh 2.0000\n"},
};
CASE_TABLE(Expressions, EvaluationOrder, evaluation_order_cases, check_case);

// Two recursive calls meet in one sum, so the result of one has to survive the whole call tree of
// the other. fib 20 makes 21891 calls in total but nests only 20 deep.
const std::string fib =
    "function fib\n  integer n;\n  return integer r = 0;\nis\n"
    "  if n < 2 then\n    r = n;\n  else\n    r = (fib (n - 1)) + (fib (n - 2));\n  end;\nend;\n";
// Returns how many calls were nested below the first, so depth 2000 needs 2001 activations at
// once. It sets a lower bound on the nesting limit that the endless recursion case below runs
// into.
const std::string depth =
    "function depth\n  integer n;\n  return integer r = 0;\nis\n"
    "  if n > 0 then\n    r = 1 + (depth (n - 1));\n  end;\nend;\n";
// The scaled case gives 2 * 3 = 6 with the default and 2 * 10 = 20 with the group. plus_base reads
// base anew at each call, so 105 becomes 205 after the assignment. get_time is called but its
// value is not printed. The keyboard and mouse answers are those of a run with no input: no key,
// no button, and a position of -1 -1.
const program_case function_calls_cases[] = {
    {"recursion", main_program("", "  writeln fib 20;\n", fib), 0, "6765\n"},
    {"recursion 2000 deep", main_program("", "  writeln depth 2000;\n", depth), 0, "2000\n"},
    {"a keyword group left out keeps its default, given it takes the value",
     main_program("", "  writeln scaled 2;\n  writeln scaled 2 by 10;\n",
                  "function scaled\n  integer x;\n  by integer factor = 3;\n"
                  "  return integer r = 0;\nis\n  r = x * factor;\nend;\n"),
     0, "6\n20\n"},
    {"a function sees the variables of its enclosing unit",
     main_program("  integer base = 100;\n"
                  "  function plus_base\n    integer x;\n    return integer r = 0;\n"
                  "  is\n    r = x + base;\n  end;\n",
                  "  writeln plus_base 5;\n  base = 200;\n  writeln plus_base 5;\n"),
     0, "105\n205\n"},
    {"built-in functions",
     main_program("  vector t = get_time;\n",
                  "  writeln screen_width ' ' screen_height ' ' get_key ' ' mouse_down 4;\n"
                  "  writeln get_mouse in display_coords;\n"
                  "  writeln key_to_char 65 ' ' char_to_key '7';\n"),
     0, "1024 768 0 false\n-1.0000 -1.0000 0.0000\nA 55\n"},
};
CASE_TABLE(Expressions, FunctionCalls, function_calls_cases, check_case);

// Each failing row expects the message alone, because the error comes before anything is written,
// and the indentation of continued lines is part of it. Dividing the smallest integer by -1 would
// give 2147483648, one above the largest, so it is an error, while mod -1 in an earlier table is
// simply 0. Two rows end with status 0: scalar division by zero yields an infinity that compares
// greater than 1.0e30, and closest_to_point returns the point of the sphere nearest to 5 0 0.
const program_case run_time_errors_cases[] = {
    {"div by zero",
     main_program("  integer zero = 0;\n", "  writeln 1 div zero;\n"), 255,
     "Error - integer division by zero\n"},
    {"mod by zero",
     main_program("  integer zero = 0;\n", "  writeln 1 mod zero;\n"), 255,
     "Error - integer division by zero\n"},
    {"the most negative integer divided by -1",
     main_program("  integer small = -2147483647 - 1;\n", "  writeln small div -1;\n"), 255,
     "Error - integer overflow in division\n"},
    {"scalar division by zero does not stop",
     main_program("  scalar zero = 0;\n  scalar q = 1 / zero;\n", "  writeln q > 1.0e30;\n"), 0,
     "true\n"},
    {"index out of range in an expression",
     main_program("  integer a[1..3];\n  integer i = 4;\n", "  writeln a[i];\n"), 255,
     "Error - array index out of range\n"},
    {"an element of an unallocated open array",
     main_program("  integer a[];\n", "  writeln a[1];\n"), 255,
     "Error - first assignment to a dynamic array\n        must assign to the entire array.\n"},
    {"endless recursion in an expression",
     main_program("", "  writeln forever 1;\n",
                  "function forever\n  integer n;\n  return integer r = 0;\nis\n"
                  "  r = forever (n + 1);\nend;\n"),
     255, "Error - unit calls nested too deeply\n"},
    {"a shader called directly",
     main_program("  vector c = paint;\n", "",
                  "shader paint return vector c = 1 0 0; is end;\n"),
     255,
     "Error - improper use of a shader. Shaders may be\n"
     "        invoked only by the renderer so to use a\n"
     "        shader, it must be bound with the object\n"
     "        instead of calling it directly to set the\n"
     "        color.\n"},
    {"a shading function outside a shader",
     main_program("  vector c = light_intensity 1;\n", ""), 255,
     "Error - shading functions may not be called\n"
     "        except in shaders which may be invoked\n"
     "        only by the renderer.\n"},
    {"a built-in function of the last module to be built answers",
     main_program("  vector p = closest_to_point 5 0 0 thing;\n", "  writeln p;\n",
                  "object thing is sphere; end;\n"),
     0, "1.0000 0.0000 -0.0000\n"},
};
CASE_TABLE(Expressions, RunTimeErrors, run_time_errors_cases, check_case);

// projection is checked by comparing it with the stored name, so the row does not depend on how
// such a value prints. version is the number that kepl_prims declares, checked against the
// executable in the test below. In the second row, done shows that the run goes on past the four
// calls and that none of them adds output.
const program_case built_in_state_variables_cases[] = {
    {"state variables read back what was stored",
     main_program("",
                  "  projection = orthographic;\n  facets = 0;\n  background = 0 0 1;\n"
                  "  writeln version ' ' facets ' ' background ' ' (projection = orthographic);\n"),
     0, "1.6000 0 0.0000 0.0000 1.0000 true\n"},
    {"procedures that do nothing here",
     main_program("", "  beep;\n  show_text;\n  hide_text;\n  system 'true';\n  writeln 'done';\n"),
     0, "done\n"},
};
CASE_TABLE(Expressions, BuiltInStateVariables, built_in_state_variables_cases, check_case);

// A copy of kepl_prims with another version number stops the run.
TEST(Expressions, KeplPrimsOfAnotherVersionStops) {
  std::string prims = read_file(source_dir() + "/kepl_prims");
  // The search is for the exact spelling of the declaration, so a new version number or other
  // spacing in kepl_prims means changing the strings here too.
  std::size_t at = prims.find("scalar version = 1.6;");
  // This has to stop the test, because replace throws when given npos as a position.
  ASSERT_NE(at, std::string::npos);
  // Nothing but the number changes, so the mismatch is the sole difference from the real file.
  prims.replace(at, std::string("scalar version = 1.6;").size(), "scalar version = 1.5;");
  // Declared before the folder that uses its path, so it is destroyed after it and the edited copy
  // exists for the whole run.
  scratch_folder prims_folder;
  prims_folder.write("kepl_prims", prims);
  kepl_folder folder(prims_folder.path());
  // The statement would print if main were reached; its absence from the exact text below shows
  // that the run stops earlier.
  tsl_result r = folder.run(main_program("", "  writeln 'not reached';\n"));
  // The message gives versions with two decimals, unlike the 1.6000 that writeln prints for the
  // same number.
  EXPECT_EQ(run_output(r),
            "Error - Your kepl_prims file does not match\n"
            "        the version number of your program.\n"
            "        Please use the correct kepl_prims file\n"
            "        for your version of the executable.\n"
            "        Version number of kepl_prims = 1.50\n"
            "        Version number of executable = 1.60\n");
  EXPECT_EQ(r.status, 255);
}
}  // namespace
