// Whole-program tests of statement execution and unit calls: loops,
// switch, for each, parameters (defaults, keyword groups, external),
// unit values, recursion, static variables, read and readln from
// standard input, write formats, and the run-time errors of statements
// and calls with their exit status.
#include "program_cases.h"
#include "tsl_runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// One row of a table for check_run. The rows differ in how they end: status 0 for a normal end,
// 255 for most run-time errors, and 1 for a mismatched for each counter or input that ends or does
// not fit.
struct run_case {
  const char *name;
  std::string program;  // the whole program
  // Empty for the rows that do not read. A read with nothing left here stops the run rather than
  // leaving the variable as it was.
  std::string input;    // standard input
  int status;
  // Compared exactly, blanks included: a row that writes ' ' after each value ends its line with a
  // blank. The text of a run-time error follows directly on what was written, without a line break
  // added if the last line was still open.
  std::string output;   // what follows "running..."
};

// Runs a case in a scratch folder whose tslrc finds the repository's
// kepl_prims, and compares what the run printed and its status.
void check_run(const run_case &c) {
  // The folder is made anew for each row, so no file of one program can be found by the next. The
  // program and its standard input go in together.
  kepl_folder folder;
  tsl_result r = folder.run(c.program, c.input);
  // The output is checked first and the status second, both without leaving the function, so that
  // a wrong run shows its message as well as its status in one go.
  EXPECT_EQ(run_output(r), c.output) << c.name;
  EXPECT_EQ(r.status, c.status) << c.name;
}

// A program of one main procedure, with units declared before it.
std::string program(const std::string &body, const std::string &units = "") {
  // The same frame as a hand-written program: the do line names main, the units come next, and
  // main closes the text. Rows that need a global or a different do line either pass the globals
  // at the start of the units or spell out the whole program.
  return "do main;\n" + units + "procedure main is\n" + body + "end;\n";
}

// In the first row the loop 5 .. 4 leaves i at 99, and the loop 1 .. 3 still runs three times
// although its body sets i to 10, because each round takes its value from the loop's own count;
// afterwards i holds the 10. The second row ends at 2147483647, where a counter stepped once more
// before the test would overflow. Writing an element and then the next without a blank gives
// "70.5000", a 7 followed by 0.5000.
const run_case statements_cases[] = {
    {"for loop whose body changes the counter",
     program("  integer i = 99;\n"
             "  for i = 5 .. 4 do writeln 'never'; end;\n"
             "  writeln i;\n"
             "  for i = 1 .. 3 do write i ' '; i = 10; end;\n"
             "  writeln i;\n"),
     "", 0, "99\n1 2 3 10\n"},
    {"for loop up to the largest integer ends",
     program("  integer i;\n"
             "  for i = 2147483646 .. 2147483647 do write i ' '; end;\n"
             "  writeln 'done';\n"),
     "", 0, "2147483646 2147483647 done\n"},
    {"enum counter",
     program("  enum colour = red, green, blue;\n"
             "  colour c;\n"
             "  for c = green .. blue do writeln 'step'; end;\n"),
     "", 0, "step\nstep\n"},
    {"while and if with elsif",
     program("  integer n = 3;\n"
             "  while n > 0 do write n; n = n - 1; end;\n"
             "  writeln;\n"
             "  if n = 1 then writeln 'one'; elsif n = 0 then writeln 'zero';\n"
             "  else writeln 'other'; end;\n"),
     "", 0, "321\nzero\n"},
    {"switch on an enum and on a char",
     program("  enum colour = red, green, blue;\n"
             "  colour c = green;\n"
             "  char ch = 'x';\n"
             "  switch c if case red do writeln 'r'; end; case green do writeln 'g'; end;\n"
             "  else writeln 'else'; end;\n"
             "  switch c if case red do writeln 'r'; end; end;\n"
             "  switch ch if case 'a' do writeln 'a'; end; else writeln 'not a'; end;\n"
             "  ch = chr 200;\n"
             "  switch ch if case 'x' do writeln 'x'; end; else writeln 'high'; end;\n"),
     "", 0, "g\nnot a\nhigh\n"},
    {"write formats",
     program("  integer i = 7;\n  scalar x = 0.5;\n  vector v = 1 2 3;\n"
             "  complex z = 1 -2;\n  boolean b = false;\n  char c;\n"
             "  write i; write x; writeln v;\n"
             "  write z; write b; writeln true 'c' ' ' -0.25;\n"
             "  c = 'q';\n  write c; writeln 7;\n"),
     "", 0, "70.50001.0000 2.0000 3.0000\n1.0000 -2.0000falsetruec -0.2500\nq7\n"},
    {"integers are written in every length and sign",
     program("  integer i;\n"
             "  for i = -2 .. 1 do write i * 5 ','; end;\n"
             "  writeln 10 ',' 99 ',' 1000000 ',' 2147483647 ',' -2147483647 - 1 ',' 0;\n"),
     "", 0, "-10,-5,0,5,10,99,1000000,2147483647,-2147483648,0\n"},
    {"for each writes the counter back into each element",
     program("  integer a[1..3] = [10 20 30];\n  integer e;\n"
             "  for each e within a do write e ' '; e = e * 2; end;\n"
             "  for each e within a do write e ' '; end;\n"
             "  writeln;\n"),
     "", 0, "10 20 30 20 40 60 \n"},
    {"for each with an array counter walks storage order",
     program("  integer b[1..2][1..3] = [[1 2 3] [4 5 6]];\n"
             "  integer pair[1..2];\n  integer e;\n"
             "  for each pair within b do\n"
             "    for each e within pair do write e ' '; end;\n"
             "    write ',';\n"
             "  end;\n  writeln;\n"),
     "", 0, "1 2 ,3 4 ,5 6 ,\n"},
    {"for each over an empty open array does nothing",
     program("  integer a[];\n  integer e;\n"
             "  for each e within a do writeln 'never'; end;\n  writeln 'done';\n"),
     "", 0, "done\n"},
    {"for each whose counter does not match",
     program("  integer b[1..2][1..3];\n  integer row[1..3];\n"
             "  for each row within b do writeln 'never'; end;\n"),
     "", 1,
     "Error - index in for each stmt does not match the\n"
     "        size of the array element that it matches\n"},
    {"array elements, whole arrays and open arrays",
     program("  integer a[1..3] = [10 20 30];\n  integer b[];\n"
             "  integer m[1..2][1..3] = [[1 2 3] [4 5 6]];\n  integer row[1..3];\n"
             "  a[2] = 5;\n  b = a;\n  b[3] = 7;\n  row = m[2];\n"
             "  writeln a[1] ' ' a[2] ' ' a[3] ' ' b[3] ' ' row[1] ' ' row[3] ' ' m[2][1];\n"),
     "", 0, "10 5 30 7 4 6 4\n"},
    {"whole-array assignment of another size",
     program("  integer a[1..3];\n  integer b[1..4];\n  a = b;\n"), "", 255,
     "Error - can not assign an array of size 4\n        to an array of size 3\n"},
    {"index out of range",
     program("  integer a[1..3];\n  integer i = 4;\n  a[i] = 1;\n"), "", 255,
     "Error - array index out of range\n"},
    {"static variables keep their value between calls",
     program("  counter; counter; counter;\n",
             "procedure counter is\n"
             "  static integer count = 10;\n"
             "  count = count + 1;\n"
             "  write count ' ';\n"
             "end;\n"),
     "", 0, "11 12 13 "},
    {"static arrays keep their elements beside the globals",
     program("  integer g[1..2] = [8 9];\n  keep; keep;\n  writeln g[1] ' ' g[2];\n",
             "procedure keep is\n"
             "  static integer a[1..3] = [1 2 3];\n"
             "  a[1] = a[1] + 1;\n"
             "  write a[1] ' ' a[3] ' ';\n"
             "end;\n"),
     "", 0, "2 3 3 3 8 9\n"},
};
// In the last rows above, the static array starts as 1 2 3 once: the first call prints 2 3, the
// second 3 3, and the global 8 9 beside it is untouched. In the for each rows the counter is a
// copy that is stored back after the body, so 10 20 30 becomes 20 40 60, and a counter of two
// elements walks a 2 by 3 array in pairs that cross the row boundary: 1 2, 3 4, 5 6.
CASE_TABLE(Interpreter, Statements, statements_cases, check_run);

// A recursion down to the given level (below main's), whose deepest
// level runs the statement given.
std::string deepest_call(const std::string &bottom, int levels, const std::string &units = "") {
  // The call of down from main starts at the given number and goes on to 0, so levels = 199996
  // leaves 199997 calls of down open, with main above them, when the bottom statement runs. A call
  // in that statement needs one level more. The word "bottom" follows it, so it appears just when
  // that statement did not stop the run. The globals k and v are there to take the values.
  return "do main;\ninteger k;\nvector v;\n"
         "function f return integer r = 0; is r = 1; end;\n" + units +
         "procedure down integer n; is\n"
         "  if n > 0 then down (n - 1); else " + bottom + " writeln 'bottom'; end;\nend;\n"
         "procedure main is down " + std::to_string(levels) + "; end;\n";
}

// A function whose constants (more than a few) start its frame.
const std::string many_constants =
    "function many return vector c = 0 0 0; is\n"
    "  scalar a = 1, b = 2, d = 3, e = 4;\n  c = a b (d + e);\nend;\n";

// In the depth rows this message is a sign that the call was let through: the built-in was reached
// and then stopped because no renderer was running. One level deeper the depth error must come
// instead, before the built-in has its say.
const std::string outside_renderer =
    "Error - shading functions may not be called\n"
    "        except in shaders which may be invoked\n"
    "        only by the renderer.\n";

// Shared by many rows, so a change here touches their expected output. The name secret is declared
// twice on purpose of the check: peek must print the 42 of the unit around it and not the 7 of
// call_it, which calls it. The size and color groups of box have defaults, so either may be left
// out.
const std::string call_units =
    "procedure hello is writeln 'hello'; end;\n"
    "procedure bye is writeln 'bye'; end;\n"
    "procedure show integer n; with integer k = 5; is\n"
    "  writeln 'n=' n ' k=' k;\n"
    "end;\n"
    "procedure box size scalar s = 1; color vector c = 1 1 1; is\n"
    "  writeln 's=' s ' c=' c;\n"
    "end;\n"
    "procedure inc external integer n; is n = n + 1; end;\n"
    "procedure rec integer n; is\n"
    "  if n > 0 then rec (n - 1); else writeln 'bottom'; end;\n"
    "end;\n"
    "procedure levels integer n; procedure f; is\n"
    "  if n > 0 then levels (n - 1) bye; end;\n"
    "  write n ' '; f;\n"
    "end;\n"
    "procedure outer is\n"
    "  integer secret = 42;\n"
    "  procedure peek is writeln 'secret=' secret; end;\n"
    "  procedure call_it procedure g; is\n"
    "    integer secret = 7;\n"
    "    g;\n"
    "  end;\n"
    "  call_it peek;\n"
    "end;\n";

// Unit values carry their frame with them. In levels 2 hello, the call with n = 2 holds hello and
// passes bye down, so the deepest prints first: 0 bye, 1 bye, 2 hello. In r 2 bye, the call with n
// = 1 has v = 10 and passes its own show down; at n = 0 that show runs and prints 10, not the 20
// of the first level nor the 0 of the last.
const run_case unit_calls_and_parameters_cases[] = {
    {"with section default and a with block",
     program("  show 3;\n  show 4 with k = 9; end;\n", call_units), "", 0,
     "n=3 k=5\nn=4 k=9\n"},
    {"keyword groups left out and given in any order",
     program("  box;\n  box color 0 1 0;\n  box color 0 0 1 size 2;\n", call_units), "", 0,
     "s=1.0000 c=1.0000 1.0000 1.0000\n"
     "s=1.0000 c=0.0000 1.0000 0.0000\n"
     "s=2.0000 c=0.0000 0.0000 1.0000\n"},
    {"external parameters change the caller's variable",
     program("  integer a = 1;\n  inc a; inc a;\n  writeln a;\n", call_units), "", 0, "3\n"},
    {"unit variables run the unit last given",
     program("  procedure p;\n  p = bye; p; p = hello; p;\n", call_units), "", 0,
     "bye\nhello\n"},
    {"a unit value sees its own enclosing scope",
     program("  outer;\n", call_units), "", 0, "secret=42\n"},
    {"each recursion level runs the unit it was given",
     program("  levels 2 hello;\n", call_units), "", 0, "0 bye\n1 bye\n2 hello\n"},
    {"a unit value declared in a recursive unit keeps its own level",
     program("  r 2 bye;\n",
             "procedure r integer n; procedure g; is\n"
             "  integer v = n * 10;\n"
             "  procedure show is writeln 'v=' v; end;\n"
             "  if n = 0 then g; else r (n - 1) show; end;\n"
             "end;\n" + call_units),
     "", 0, "v=10\n"},
    {"recursion 2,000 deep", program("  rec 2000;\n", call_units), "", 0, "bottom\n"},
    {"function recursion 2,000 deep",
     program("  writeln depth 2000;\n",
             "function depth integer n; return integer r = 0; is\n"
             "  if n > 0 then r = (depth (n - 1)) + 1; end;\n"
             "end;\n"),
     "", 0, "2000\n"},
    {"recursion 10,000 deep, in the release and the sanitizer builds alike",
     program("  rec 10000;\n", call_units), "", 0, "bottom\n"},
    {"function recursion 5,000 deep",
     program("  writeln depth 5000;\n",
             "function depth integer n; return integer r = 0; is\n"
             "  if n > 0 then r = (depth (n - 1)) + 1; end;\n"
             "end;\n"),
     "", 0, "5000\n"},
    {"a function passed as a unit value",
     program("  writeln apply twice 5;\n",
             "function twice integer n; return integer r = 0; is r = n * 2; end;\n"
             "function apply function f integer n; return integer r = 0; end;\n"
             "  integer x;\n  return integer r = 0;\nis\n  r = (f x) + 1;\n"
             "end;\n"),
     "", 0, "11\n"},
    // A built-in function's call counts as a call nesting one level more,
    // as a unit's does: the recursion that leaves room for one more call
    // runs it (and the built-in stops outside a renderer); one level
    // deeper the call itself is refused.
    {"a function call on the deepest level the limit leaves", deepest_call("k = f;", 199996), "",
     0, "bottom\n"},
    {"a function call one level deeper", deepest_call("k = f;", 199997), "", 255,
     "Error - unit calls nested too deeply\n"},
    {"a built-in function's call on the deepest level", deepest_call("k = light_number;", 199996),
     "", 255, outside_renderer},
    {"a built-in function's call one level deeper", deepest_call("k = light_number;", 199997), "",
     255, "Error - unit calls nested too deeply\n"},
    {"a built-in function given an argument on the deepest level",
     deepest_call("v = light_direction (n + 1);", 199996), "", 255, outside_renderer},
    {"a built-in function given an argument one level deeper",
     deepest_call("v = light_direction (n + 1);", 199997), "", 255,
     "Error - unit calls nested too deeply\n"},
    {"a built-in function that casts rays, one level deeper",
     deepest_call("v = reflect (1 1 1);", 199997), "", 255,
     "Error - unit calls nested too deeply\n"},
    {"a built-in function given its caller's variable on the deepest level",
     deepest_call("v = light_direction n;", 199996), "", 255, outside_renderer},
    {"a built-in function given its caller's variable one level deeper",
     deepest_call("v = light_direction n;", 199997), "", 255,
     "Error - unit calls nested too deeply\n"},
    {"a built-in function that casts rays, given a constant, on the deepest level",
     deepest_call("v = reflect (1 1 1);", 199996), "", 255, outside_renderer},
    // A function whose frame starts from an image of its constants is
    // refused at the same depth.
    {"a call of a function with many constants on the deepest level",
     deepest_call("v = many;", 199996, many_constants), "", 0, "bottom\n"},
    {"a call of a function with many constants one level deeper",
     deepest_call("v = many;", 199997, many_constants), "", 255,
     "Error - unit calls nested too deeply\n"},
    {"endless recursion stops at the call depth limit",
     program("  forever 0;\n", "procedure forever integer n; is forever (n + 1); end;\n"), "",
     255, "Error - unit calls nested too deeply\n"},
    {"an anim runs its body",
     "do film;\nanim film is writeln 'frames'; end;\n", "", 0, "frames\n"},
    {"a picture runs its body headless",
     "do pic;\nobject thing is writeln 'thing'; end;\n"
     "picture pic with show_pictures = false; is thing; end;\n", "", 0, "thing\n"},
};
// The depth rows above come in pairs, 199996 and 199997, around the same limit. They vary what is
// called (a unit, a built-in, one that casts rays) and what it is given (nothing, an expression,
// the caller's variable, a constant), since none of these may slip past the check. The row apply
// twice 5 gives 5 * 2 + 1 = 11 through a function taken as a parameter.
CASE_TABLE(Interpreter, UnitCallsAndParameters, unit_calls_and_parameters_cases, check_run);

// Indexed elements of every type and rank, in arrays of the current
// frame, the global frame and an enclosing unit's frame, indexed by
// constants, locals, parameters and expressions; the stops of a bad index
// come where they always came: after every index is evaluated, and for a
// store before its value is.
const std::string tracing_units =
    "function f integer n; return integer r = 0; is write 'f' n ' '; r = n; end;\n";
// Frames that calls leave as they lie (their binding and declarations
// store every local before any is read), the values of typed function
// calls stored into locals and elements, and constant arguments stored
// in one piece: a frame reused from a call before holds that call's
// values until they are stored over.
const run_case frame_and_value_cases[] = {
    {"frames left as they lie, and typed function values",
     program("  vector a;\n  vector arr[1..2];\n  scalar s;\n  boolean b;\n  integer c;\n"
             "  writeln f 2; fill 7; writeln g 5; writeln f 3; writeln g 6;\n"
             "  a = vf 1.5; arr[2] = vf (-0.0); s = sf 1; b = bf 3; c = ef 2;\n"
             "  writeln a ' ' arr[2] ' ' s ' ' b ' ' (bf 1) ' ' (c = 3) ' ' ((ef 0) = 1);\n"
             "  writeln many 1 2 (1 2 3) (4 5 6) 7;\n"
             "  writeln many 0.5 -1 (0 0 0) (1 1 1) 0;\n",
             "function f integer n; return integer r = 0; is\n"
             "  integer w = screen_width;\n  integer a = n + w;\n  scalar s = a * 0.5;\n"
             "  vector v = s s n;\n  r = a + (trunc (v dot (1 1 1)));\nend;\n"
             "function g integer n; return integer r = 0; is\n"
             "  integer x;\n  integer y = x + n;\n  r = y;\nend;\n"
             "procedure fill integer n; is integer a = n, b = n * 2, c = n * 3; "
             "writeln a + b + c; end;\n"
             "function vf scalar k; return vector v = 0 0 0; is v = k (k * 2) (0 - k); end;\n"
             "function bf integer n; return boolean b = false; is b = n > 2; end;\n"
             "function sf scalar x; return scalar y = 0; is y = x / 3; end;\n"
             "function ef integer n; return integer c = 1; is if n > 1 then c = 3; end; end;\n"
             "function many scalar a, b; vector c, d; integer e; return scalar r = 0; is\n"
             "  scalar k = 2, m = 3, p = 4;\n  r = a + b * k + (c dot d) * m + e * p;\nend;\n"),
     "", 0,
     "2054\n42\n5\n2057\n6\n"
     "1.5000 3.0000 -1.5000 -0.0000 -0.0000 0.0000 0.3333 true false true true\n"
     "129.0000\n-1.5000\n"},
    {"constants of the binding, the declarations and the body pushed with the frame",
     program(
         "  integer x;\n"
         "  writeln shade (1 2 3) (0 0 1) (0.4 -0.4 0.8) (1 1 1) (0.2 0.2 0.2) 1;\n"
         "  writeln shade (100000000 2 3) (0 0 1) (0 0 -1) (-0 -0 -0) (0.2 0.2 0.2) 2;\n"
         "  writeln shade (0 0 0) (0 0 1) (0.4 -0.4 0.8) (1 1 1) (0.2 0.2 0.2) 0;\n"
         "  writeln deep 5;\n"
         "  writeln deep 0;\n"
         "  writeln deep 3 weight -1.5;\n"
         "  for x = 1 .. 3 do writeln late x ' ' (reads x) ' ' (twice x); end;\n"
         "  show 1;\n"
         "  show 2 at (-0 0 -0);\n"
         "  writeln outer 1 (inner 4);\n"
         "  writeln outer (inner 2) (outer 1 1);\n"
         "  writeln divide 2;\n"
         "  writeln divide 0;\n",
         "function shade vector p, n, l, c, a; integer k; return vector r = 0 0 0; is\n"
         "  scalar size = 2;\n"
         "  vector dark = 0.12 0.12 0.12, light = 0.6 0.6 0.6;\n"
         "  integer i;\n"
         "  vector lit = a;\n"
         "  for i = 1 .. k do lit = lit + c * (larger 0 (n dot l)); end;\n"
         "  r = (dark + (light - dark) * (p dot (1 0 0))) * lit / size;\n"
         "end;\n"
         "function deep integer n; along vector v = 1 2 3; weight scalar s = -0.0; return scalar r = 0; is\n"
         "  scalar a = 1, b = 2, c = 3, d = 4, e = 5;\n"
         "  if n > 0 then r = deep (n - 1) along v weight (s * 2) + a + b + c + d + e; else r = s; end;\n"
         "end;\n"
         "function late integer n; return integer r = 7; is\n"
         "  integer x = n;\n"
         "  integer y = 3, z = 4, w = 5, q = 6, u = 8;\n"
         "  r = r + x + y + z + w + q + u;\n"
         "end;\n"
         "function reads integer n; return integer r = 1; is\n"
         "  integer m = r + n;\n"
         "  integer y = 3, z = 4, w = 5, q = 6, u = 8;\n"
         "  r = m * y + z + w + q + u;\n"
         "end;\n"
         "function twice integer n; return integer r = 2; is\n"
         "  integer y = 3, z = 4, w = 5, q = 6, u = 8;\n"
         "  y = y + n; z = y * 2;\n"
         "  r = y + z + w + q + u + r;\n"
         "end;\n"
         "procedure show integer n; at vector v = 0.5 -0.5 1000000; is\n"
         "  scalar a = 1.5, b = -0.0, c = 3;\n"
         "  vector w = -0.0 -0.0 -0.0;\n"
         "  integer i = 4, j = 5, k = 6;\n"
         "  writeln n ' ' v ' ' a ' ' b ' ' c ' ' w ' ' (i + j + k);\n"
         "end;\n"
         "function inner integer n; return integer r = 0; is r = n * 10; end;\n"
         "function outer integer n; integer m; return integer r = 0; is\n"
         "  integer y = 3, z = 4, w = 5, q = 6, u = 8;\n"
         "  r = m + n + y + z + w + q + u;\n"
         "end;\n"
         "function divide integer n; return integer r = 0; is\n"
         "  integer y = 3, z = 4, w = 5, q = 6, u = 8;\n"
         "  r = (y + z + w + q + u) div n;\n"
         "end;\n"),
     "", 255,
     "0.3000 0.3000 0.3000\n"
     "4800000.0000 4800000.0000 4800000.0000\n"
     "0.0120 0.0120 0.0120\n"
     "465.0000\n"
     "-0.0000\n"
     "93.0000\n"
     "34 29 33\n"
     "35 32 36\n"
     "36 35 39\n"
     "1 0.5000 -0.5000 1000000.0000 1.5000 -0.0000 3.0000 -0.0000 -0.0000 -0.0000 15\n"
     "2 0.0000 0.0000 0.0000 1.5000 -0.0000 3.0000 -0.0000 -0.0000 -0.0000 15\n"
     "67\n"
     "74\n"
     "13\n"
     "Error - integer division by zero\n"},
    {"calls of units with no declarations, no body or both, directly and through a unit value",
     program("  function f integer n; return integer r = 0; end;\n"
             "  writeln none 1 ' ' (bodyonly 2) ' ' (declsonly 3);\n"
             "  both 1; both 2;\n"
             "  f = bodyonly;\n"
             "  writeln f 4 ' ' (bodyonly 5);\n"
             "  f = declsonly;\n"
             "  writeln f 4 ' ' (none 6);\n",
             "function none integer n; return integer r = 5; is end;\n"
             "function bodyonly integer n; return integer r = 0; is r = 3; r = r + n; end;\n"
             "function declsonly integer n; return integer r = 0; is\n"
             "  integer a = 1, b = 2, c = 3, d = 4, e = 5;\nend;\n"
             "procedure both integer n; is\n"
             "  integer a = 1, b = 2, c = 3, d = 4, e = 5;\n"
             "  a = 10; b = 20;\n"
             "  writeln n + a + b + c + d + e;\n"
             "end;\n"),
     "", 0, "5 5 0\n43\n44\n7 8\n0 5\n"},
    {"constants pushed as runs of the frame's locals and one by one",
     program(
         "  writeln spread 1 ' ' (spread 2) ' ' (gaps 3) ' ' (gaps 4);\n",
         "integer gw = 10, gh = 20;\n"
         "function spread integer n; return integer r = 0; is\n"
         "  integer p = 1, q = 2;\n"
         "  integer w = gw;\n"
         "  integer s = 3, t = 4, u = 5, v = 6, x = 7, y = 8;\n"
         "  integer z;\n"
         "  r = n + p + q + w + s + t + u + v + x + y + z;\n"
         "end;\n"
         "function gaps integer n; return integer r = 0; is\n"
         "  integer a = 1, b = 2;\n"
         "  integer w = gw;\n"
         "  integer c = 3, d = 4;\n"
         "  integer h = gh;\n"
         "  integer e = 5, f = 6;\n"
         "  integer k = gw;\n"
         "  integer g = 7, i = 8, j = 9;\n"
         "  r = n + a + b + c + d + e + f + g + i + j + w + h + k;\n"
         "end;\n"),
     "", 0, "47 48 88 89\n"},
    {"a recursion whose constants come with its frames stops as deep",
     program(
         "  writeln down 1;\n",
         "integer depth = 0;\n"
         "function down integer n; return integer r = 0; is\n"
         "  integer a = 1, b = 2, c = 3, d = 4, e = 5;\n"
         "  depth = n;\n"
         "  r = (down (n + 1)) + a + b + c + d + e;\n"
         "end;\n"),
     "", 255, "Error - unit calls nested too deeply\n"},
};
// Some results above by hand. The first shade call has lit = 0.2 + 0.8 = 1 and a colour of 0.12 +
// 0.48 * 1 = 0.6, which halved is 0.3. In deep 5 the weight given down is s * 2 + 15, so s runs 0,
// 15, 45, 105, 225, 465. For late 1 the sum is 7 + 1 + 3 + 4 + 5 + 6 + 8 = 34. In the first row f
// 2 is twice 2 + w, plus 2, so 2054 holds for a screen_width of 1024. The unset x of g must read 0
// although fill left its values behind.
CASE_TABLE(Interpreter, FramesAndValues, frame_and_value_cases, check_run);

// Expressions that run as one closure each give the bits of the same
// expressions taken apart, and their errors at the same moment.
std::string fused_shapes_program() {
  // The program text is read from the repository, not held here, so the expected lines of the
  // first row below must follow the order of the writes in that file; a statement added there
  // needs its line added here.
  return read_file(source_dir() + "/tests/fixtures/fused_shapes.kepl");
}
// The expected lines that end in false all hold nan values, but other nan lines end in true, so
// neither word can be derived from the numbers beside it. Infinity is written " inf" with a
// leading blank, because the "%4.4f" format pads to four characters; "-inf" and "-nan" already
// have four. The digits of values such as 1000000015047466219876688855040 are those of the nearest
// float to 1.0e30, written out in full.
const run_case fused_cases[] = {
    {"every fused shape against the same expression on globals", fused_shapes_program(), "", 0,
     "1.0370 2.0740 3.1110 true\n"
     "0.7780 2.1850 3.0703 true\n"
     "0.7780 2.1850 3.0703 true\n"
     "1.0043 2.0086 3.0129 true\n"
     "0.0778 0.4370 0.9211 true\n"
     "0.7780 2.1850 3.0703 true\n"
     "1.0370 2.0740 3.1110 true\n"
     "1.7400 3.4800 5.2200 true\n"
     "1.1850 1.9075 3.7400 true\n"
     "2.2210 3.9610 5.1793 true\n"
     "2.8027 5.6054 8.4081 true\n"
     "1.3700 1.2400 1.3600 true\n"
     "0.7901 -0.1198 0.3803 true\n"
     "0.5000 3.0000 1.5000 true\n"
     "2.8027 5.6054 8.4081 true\n"
     "1.4000 1.4000 true\n"
     "0.3700 0.3700 true\n"
     "84.2894 84.2894 true\n"
     "1 1\n"
     "1.0000 4.0000 -9.0000 0.0000\n"
     "1000000000.0000 -2147483648.0000\n"
     "0.3700 1.4000 -0.5000 true\n"
     "0.1000 0.3700 0.0000 true\n"
     "0.7400 0.4700 1000000000.0000 true\n"
     "2.5000 4.3700 6.0000 true\n"
     "1.1290 2.2580 3.3870 true\n"
     "0.1000 0.2000 0.3010 true\n"
     "0.0990 0.1990 0.3000 true\n"
     "0.0990 0.1990 0.3000 true\n"
     "0.1000 0.2000 1.3000 true\n"
     "0.0000 0.0000 0.3000 true\n"
     "0.0990 0.1990 0.3000 true\n"
     "0.1000 0.2000 0.3010 true\n"
     "0.1020 0.2040 0.3060 true\n"
     "0.1005 0.1998 0.3020 true\n"
     "1.0030 2.0040 3.0050 true\n"
     "100.0000 200.0000 301.0000 true\n"
     "1.0001 0.5002 0.2503 true\n"
     "1.0000 1.0000 334.3333 true\n"
     "-0.4000 1.2000 -1.2000 true\n"
     "100.0000 200.0000 301.0000 true\n"
     "0.3000 0.3000 true\n"
     "0.0010 0.0010 true\n"
     "30.9638 30.9638 true\n"
     "1 1\n"
     "1.0000 4.0000 -9.0000 0.0000\n"
     "1000000000.0000 -2147483648.0000\n"
     "0.0010 0.3000 -0.5000 true\n"
     "0.1000 0.0010 0.0000 true\n"
     "0.0020 0.1010 1000000000.0000 true\n"
     "0.7000 0.4010 0.6000 true\n"
     "0.1000 0.2000 2.1000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "-0.0000 -0.0000 -0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "1.0000 2.0000 3.0000 true\n"
     "-nan -nan -nan false\n"
     "1.0000 0.5000 0.2500 true\n"
     "-nan -nan -nan false\n"
     "-0.5000 1.0000 -1.5000 true\n"
     "-nan -nan -nan false\n"
     "-0.0000 -0.0000 true\n"
     "0.0000 0.0000 true\n"
     "90.0000 90.0000 true\n"
     "0 0\n"
     "0.0000 0.0000 -10.5000 0.0000\n"
     "0.0000 2147483648.0000\n"
     "-0.0000 -0.0000 -0.5000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.5000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "3.0000 3.0000 3.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "0.0000 0.0000 0.0000 true\n"
     "1.0000 2.0000 3.0000 true\n"
     "-nan -nan -nan false\n"
     "1.0000 0.5000 0.2500 true\n"
     "-nan -nan -nan true\n"
     "-0.5000 1.0000 -1.5000 true\n"
     "-nan -nan -nan false\n"
     "-0.0000 -0.0000 true\n"
     "-0.0000 -0.0000 true\n"
     "-0.0000 -0.0000 true\n"
     "1 1\n"
     "1.0000 4.0000 -9.0000 0.0000\n"
     "1000000000.0000 -2147483648.0000\n"
     "0.0000 0.0000 -0.5000 true\n"
     "0.1000 0.0000 0.0000 true\n"
     "0.0000 0.1000 1000000000.0000 true\n"
     "0.5000 0.0000 0.0000 true\n"
     "-0.0000 -0.0000 -0.0000 true\n"
     " inf -nan -nan true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     " inf -nan -nan true\n"
     "5.0000 10.0000 15.0000 true\n"
     "1.2500 1.8750 4.0000 true\n"
     "-nan -nan -inf true\n"
     " inf -nan -nan true\n"
     "3.0000 4.5000 6.2500 true\n"
     "-nan -nan -nan true\n"
     "-1.0000 6.0000 -3.0000 true\n"
     "-nan -nan -nan false\n"
     " inf  inf true\n"
     "1.4000 1.4000 true\n"
     "-nan -nan false\n"
     "2147483647 2147483647\n"
     "1.0000 -4.0000 3221225472.0000 536870912.0000\n"
     "1147483648.0000 -2.0000\n"
     "-nan  inf -nan true\n"
     "214748368.0000 2.0000 715827904.0000 true\n"
     "4.0000 214748368.0000 1147483648.0000 true\n"
     "-1.5000 -2.0000 -6.0000 true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     "-nan -nan -nan true\n"
     "3000000196258126111458713403392.0000 4999999924121603647554797436928.0000 7000000256447990990965468823552.0000 true\n"
     "1249999981030400911888699359232.0000 875000032055998873870683602944.0000 2000000030094932439753377710080.0000 true\n"
     "-nan -inf -nan true\n"
     "1000000015047466219876688855040.0000 2.0000 1000000015047466219876688855040.0000 true\n"
     "-nan -nan -nan true\n"
     "1.3333 1000000015047466219876688855040.0000 1.3333 true\n"
     "0.0000 3000000196258126111458713403392.0000 -2000000181210659891582024548352.0000 true\n"
     "1000000015047466219876688855040.0000 2.0000 1000000015047466219876688855040.0000 true\n"
     " inf  inf true\n"
     "600000009028479731926013313024.0000 600000009028479731926013313024.0000 true\n"
     "90.0000 90.0000 true\n"
     "-2147483648 -2147483648\n"
     "0.0000 0.0000 3221225472.0000 -536870912.0000\n"
     "-2147483648.0000 -1.0000\n"
     "-nan  inf -nan true\n"
     "-214748368.0000 1000000015047466219876688855040.0000 -715827904.0000 true\n"
     "2000000030094932439753377710080.0000 1000000015047466219876688855040.0000 1000000015047466219876688855040.0000 true\n"
     "0.5000 1000000015047466219876688855040.0000 0.0000 true\n"
     "-nan -nan -nan true\n"
     "3.9000 -5.6000 7.3000 true\n"
     "4.0500 -5.3000 7.7500 true\n"
     "4.0500 -5.3000 7.7500 true\n"
     "3.3000 -4.4000 5.5000 true\n"
     "-4.0500 -10.6000 -23.2500 true\n"
     "4.0500 -5.3000 7.7500 true\n"
     "3.9000 -5.6000 7.3000 true\n"
     "2.1000 -6.8000 1.9000 true\n"
     "3.0000 -4.2500 4.3000 true\n"
     "-1.2500 -0.7000 -0.1500 true\n"
     "-6.5000 9.3333 -12.1667 true\n"
     "-0.9800 3.1400 -3.0500 true\n"
     "0.8056 -0.6111 2.4167 true\n"
     "2.8000 -3.4000 4.0000 true\n"
     "-6.5000 9.3333 -12.1667 true\n"
     "0.0000 0.0000 true\n"
     "-0.6000 -0.6000 true\n"
     "118.6105 118.6105 true\n"
     "-28 -28\n"
     "0.0000 -112.0000 -52.5000 -7.0000\n"
     "2064770816.0000 2147483648.0000\n"
     "-0.6000 -28.6000 -0.5000 true\n"
     "-2.8000 -0.6000 -9.0000 true\n"
     "-1.2000 -3.4000 2064770816.0000 true\n"
     "-184.3000 245.8000 -308.0000 true\n"
     "-4.9500 12.1000 -19.2500 true\n"},
    {"a division by zero in an integer operator made a scalar",
     program("  integer i = 7, j = 0;\n  scalar x;\n  x = i mod 3;\n  writeln x;\n"
             "  x = i div j;\n  writeln 'not reached ' x;\n"),
     "", 255, "1.0000\nError - integer division by zero\n"},
};
// In the last row above, 7 mod 3 is 1 and becomes the scalar 1.0000. The division by j = 0 then
// stops the run within the assignment, before x is written again, so the text "not reached" must
// be missing from the output.
CASE_TABLE(Interpreter, FusedExpressions, fused_cases, check_run);

// Each row reaches its elements by a different road. In the first, a[3] is a[2] * 2 = 14 and
// s[0][1] is 0.5 + 1 = 1.5, while a[1] and b[1] still read as zero and false. In the recursive row
// fill stores the squares 16, 9, 4, 1 on the way down; on the way back a[1] doubles to 2 first and
// is then added to the others, which gives 2 6 11 18, and deeper turns the 6 into 60.
const run_case indexed_element_cases[] = {
    {"elements of every type, one and two dimensions",
     program("  integer a[1..3];\n  scalar s[0..1][1..2];\n  boolean b[1..2];\n"
             "  char c[1..2][1..2];\n  vector v[-1..1];\n  complex z[1..2][0..1];\n"
             "  integer i = 2, j = 1;\n"
             "  a[i] = 7; a[i + 1] = a[i] * 2; s[1][j + 1] = 0.5; s[0][1] = s[1][2] + 1;\n"
             "  b[i] = true; c[i][j] = 'x'; c[1][2] = c[i][j];\n"
             "  v[j - 1] = 1 2 3; v[1] = v[0] * 2; z[2][j] = 1 -2; z[1][0] = z[2][1];\n"
             "  writeln a[1] ' ' a[2] ' ' a[3] ' ' s[0][1] ' ' s[1][2] ' ' b[1] ' ' b[2];\n"
             "  writeln c[2][1] c[1][2] ' ' v[1] ' ' z[1][0];\n"),
     "", 0,
     "0 7 14 1.5000 0.5000 false true\nxx 2.0000 4.0000 6.0000 1.0000 -2.0000\n"},
    {"three dimensions and part-indexed arrays",
     program("  integer t[1..2][1..2][1..3];\n  integer row[1..3];\n  integer i;\n"
             "  for i = 1 .. 3 do t[2][1][i] = i * 10; end;\n"
             "  row = t[2][1];\n  writeln t[2][1][3] ' ' row[2] ' ' t[1][2][1];\n"),
     "", 0, "30 20 0\n"},
    {"global arrays and an enclosing unit's",
     "do main;\ninteger g[1..3];\nscalar h[1..2][1..3];\n"
     "procedure main is\n  integer a[0..2];\n  integer k = 1;\n"
     "  procedure inner integer n; is\n"
     "    a[n] = a[n] + n; g[n + 1] = a[n] * 10; h[n][n + 1] = g[n + 1];\n  end;\n"
     "  inner k; inner k; inner 2;\n"
     "  writeln a[0] ' ' a[1] ' ' a[2] ' ' g[2] ' ' g[3] ' ' h[1][2] ' ' h[2][3 - 1];\n"
     "end;\n",
     "", 0, "0 2 2 20 20 20.0000 0.0000\n"},
    {"an enclosing unit's array from a recursive unit, from one nested deeper, out of range",
     "do main;\nprocedure main is\n  integer a[1..4];\n  integer i = 0;\n"
     "  procedure fill integer n; is\n"
     "    if n > 0 then a[n] = n * n; fill (n - 1); a[n] = a[n] + a[1]; end;\n  end;\n"
     "  procedure outer is\n"
     "    procedure deeper integer k; is a[k] = a[k] * 10; end;\n    deeper 2;\n  end;\n"
     "  procedure bad is writeln a[i]; end;\n"
     "  fill 4; outer;\n  for i = 1 .. 4 do write a[i] ' '; end;\n  writeln;\n"
     "  i = 5;\n  bad;\nend;\n",
     "", 255, "2 60 11 18 \nError - array index out of range\n"},
    {"elements of integer, scalar, enum and boolean arrays copied whole",
     "do main;\nenum colour = red, green, blue;\nprocedure main is\n"
     "  integer a[1..2] = [3 4];\n  scalar s[1..2] = [1.5 2.5];\n  colour c[1..2];\n"
     "  boolean b[1..2];\n  integer k;\n  scalar x;\n  colour y;\n  boolean t;\n"
     "  c[2] = blue;\n  b[2] = true;\n  k = a[2]; x = s[1]; y = c[2]; t = b[2];\n"
     "  a[1] = a[2]; s[2] = s[1]; c[1] = c[2];\n"
     "  writeln k ' ' x ' ' a[1] ' ' s[2] ' ' (y = blue) ' ' (c[1] = blue) ' ' t ' ' (c[1] = green);\n"
     "end;\n",
     "", 0, "4 1.5000 4 1.5000 true true true false\n"},
    {"elements of scalar arrays given integers read as scalars",
     "do main;\nprocedure main is\n  scalar s[1..3] = [1 2 3];\n"
     "  scalar m[1..2][1..2] = [[1 2] [3 4]];\n  integer k[1..2] = [5 6];\n"
     "  scalar x, y;\n  integer i = 2;\n  s[i] = 7;\n  x = s[1];\n  y = m[i][1];\n"
     "  s[3] = s[i];\n  writeln x ' ' y ' ' s[3] ' ' (s[1] + 0.5) ' ' k[i];\n"
     "  x = 2.5;\n  s[1] = x;\n  k[1] = i;\n  writeln s[1] ' ' k[1];\nend;\n",
     "", 0, "1.0000 3.0000 7.0000 1.5000 6\n2.5000 2\n"},
    {"an index out of range stops after every index is evaluated",
     program("  integer m[1..2][1..2];\n  writeln m[f 3][f 1];\n", tracing_units), "", 255,
     "f3 f1 Error - array index out of range\n"},
    {"a store to a bad index stops before its value is evaluated",
     program("  integer a[1..3];\n  integer i = 0;\n  a[i] = f 5;\n", tracing_units), "", 255,
     "Error - array index out of range\n"},
    {"a good store evaluates its value after the index",
     program("  integer a[1..3];\n  a[f 2] = f 5;\n  writeln a[2];\n", tracing_units), "", 0,
     "f2 f5 5\n"},
    {"an index above the bound of the second dimension",
     program("  scalar m[1..2][1..3];\n  integer j = 4;\n  m[1][j] = 1;\n"), "", 255,
     "Error - array index out of range\n"},
    {"an indexed element of an unallocated open array",
     program("  integer a[];\n  integer i = 1;\n  a[i] = 3;\n"), "", 255,
     "Error - first assignment to a dynamic array\n        must assign to the entire array.\n"},
    {"an open array indexed once it holds elements",
     program("  scalar a[];\n  integer i;\n  a = [1.5 2.5 3.5];\n"
             "  for i = 1 .. 3 do a[i] = a[i] * 2; end;\n  writeln a[1] ' ' a[3];\n"),
     "", 0, "3.0000 7.0000\n"},
};
// The tracing function f prints its argument, so the output shows the order of work: "f3 f1"
// before the error means that both indexes were evaluated although the first was already bad, and
// no "f5" means that the value of a store to a bad index was not. In a good store the index comes
// first, hence "f2 f5". An open array has to be given whole before an element can be stored, which
// is the one other message in these rows.
CASE_TABLE(Interpreter, IndexedElements, indexed_element_cases, check_run);

// Counted loops over counters of the current frame, the global frame and
// an enclosing unit's: the count is fixed at the start, the counter holds
// what the last iteration left, and an empty loop does not write it.
const run_case counted_loop_cases[] = {
    {"counters of every frame after their loops",
     "do main;\ninteger g = 99;\n"
     "procedure main is\n  integer i = 99, n = 3;\n"
     "  procedure inner is for i = 1 .. 2 do write i ' '; end; end;\n"
     "  for g = 5 .. 4 do writeln 'never'; end;\n  write g ' ';\n"
     "  for g = 1 .. n do write g ' '; end;\n  write g ' ';\n"
     "  for i = n .. 1 do writeln 'never'; end;\n  write i ' ';\n"
     "  inner;\n  writeln i;\n"
     "end;\n",
     "", 0, "99 1 2 3 3 99 1 2 2\n"},
    {"bounds changed in the body do not change the count",
     "do main;\ninteger top = 3;\n"
     "procedure main is\n  integer i, last = 3;\n"
     "  for i = 1 .. last do write i ' '; last = 1; end;\n"
     "  for top = 1 .. top do write top ' '; top = 10; end;\n"
     "  writeln i ' ' top;\n"
     "end;\n",
     "", 0, "1 2 3 1 2 3 3 10\n"},
    {"bodies of one statement: nested loops, an if, a change of the counter, none, a stop",
     "do main;\ninteger g = 0;\n"
     "procedure main is\n  integer i, j, k = 0, last = 3;\n"
     "  for i = 1 .. 3 do for j = i .. 3 do k = k + i * j; end; end;\n"
     "  writeln k ' ' i ' ' j;\n"
     "  for i = 1 .. last do last = 1; end;\n  writeln i ' ' last;\n"
     "  for i = 1 .. 5 do i = i + 1; end;\n  writeln i;\n"
     "  for g = 1 .. 4 do if g mod 2 = 0 then write g ' '; else write '-' ' '; end; end;\n"
     "  writeln g;\n"
     "  for i = 1 .. 3 do end;\n  writeln i;\n"
     "  for i = 1 .. 4 do k = 12 div (2 - i); end;\n  writeln 'never';\n"
     "end;\n",
     "", 255, "25 3 3\n3 1\n6\n- 2 - 4 4\n3\nError - integer division by zero\n"},
};
// For the first row above: g stays 99 over the empty loop 5 .. 4, then holds 3 after 1 .. 3, and i
// stays 99 until inner leaves it at 2. The loop from 1 to top reads its bound 3 before the
// counter, which is top itself, is written. The nested loops add i * j for i up to j: 1 + 2 + 3 +
// 4 + 6 + 9 = 25. A body that adds 1 to its counter ends with 5 + 1 = 6, and 12 div (2 - i) stops
// at i = 2.
CASE_TABLE(Interpreter, CountedLoops, counted_loop_cases, check_run);

// Locals are read and written in place through the current frame's
// locals, which must follow the frames as calls push and pop them and as
// the stack grows (and so moves) beneath a caller: here each level reads
// its own locals after a deeper call returns, and the caller's counter,
// sum and vectors are written after calls that grew the stack.
const run_case moving_stack_cases[] = {
    {"locals after calls that grow the stack",
     program("  integer i, total = 0;\n  vector w;\n"
             "  for i = 1 .. 3 do\n"
             "    total = total + (deep (i * 1000));\n"
             "    w = i (i * 2) total;\n    w = w + w;\n"
             "  end;\n"
             "  writeln total ' ' i ' ' w;\n",
             "function deep integer n; return integer r = 0; is\n"
             "  integer a = n * 3;\n  vector v = a 1 n;\n"
             "  if n > 0 then r = (deep (n - 1)) + a + (trunc (v dot (0 1 0))); end;\n"
             "end;\n"),
     "", 0, "21015000 3 6.0000 12.0000 42030000.0000\n"},
};
// The total can be checked by hand: each level of deep adds 3n + 1, so deep 1000 is 1502500, deep
// 2000 is 6005000 and deep 3000 is 13507500, together 21015000. A level that read another frame's
// a, v or n after the deeper call returned would change this sum. The last vector is 3 6 21015000
// doubled.
CASE_TABLE(Interpreter, MovingStack, moving_stack_cases, check_run);

// Every call binds its callee's frame afresh: defaults, with values,
// arguments and returned values as the call gives them, whatever an
// earlier call of the same statement left in those slots.
const std::string binding_units =
    "integer g = 1;\n"
    "function twice size scalar s = 1.5; tint vector t = 1 2 3;\n"
    "    return scalar r = 0.25; is\n"
    "  integer cleared; boolean flag; vector lit;\n"
    "  write s ' ' r ' ' cleared ' ' flag ' ' lit ' ';\n"
    "  s = 9; cleared = 9; flag = true; lit = t;\n"
    "  r = r + s;\n"
    "end;\n"
    "function from_global at integer n = g; return integer r = g; is r = r + n; end;\n"
    "function count integer n; return integer r = 0; is\n"
    "  if n > 0 then r = 1 + (count (n - 1)); end;\n"
    "end;\n";

// The function twice writes its slots before it spoils them: s, flag, cleared and lit are all
// changed at its end, so a second call that found them as they were left would print 9 and true.
// Its value is 0.25 + 9 = 9.2500 each time. In the first row the statement called is the same one
// in both rounds, which is where a value kept from the round before would show.
const run_case binding_cases[] = {
    {"a repeated call sees its defaults and cleared slots again",
     program("  integer i;\n  scalar x;\n"
             "  for i = 1 .. 2 do x = twice; writeln x; end;\n",
             binding_units),
     "", 0,
     "1.5000 0.2500 0 false 0.0000 0.0000 0.0000 9.2500\n"
     "1.5000 0.2500 0 false 0.0000 0.0000 0.0000 9.2500\n"},
    {"arguments of a repeated call overwrite its defaults each time",
     program("  integer i;\n  scalar x;\n"
             "  for i = 1 .. 2 do x = twice size 2; writeln x; x = twice; writeln x; end;\n",
             binding_units),
     "", 0,
     "2.0000 0.2500 0 false 0.0000 0.0000 0.0000 9.2500\n"
     "1.5000 0.2500 0 false 0.0000 0.0000 0.0000 9.2500\n"
     "2.0000 0.2500 0 false 0.0000 0.0000 0.0000 9.2500\n"
     "1.5000 0.2500 0 false 0.0000 0.0000 0.0000 9.2500\n"},
    {"defaults that read a global see its value at each call",
     program("  integer i;\n"
             "  for i = 1 .. 3 do g = i * 10; writeln (from_global); end;\n"
             "  writeln (from_global at 1);\n",
             binding_units),
     "", 0, "20\n40\n60\n31\n"},
    {"arguments that name the caller's variables, of every simple type",
     "do main;\n"
     "procedure show boolean b; char c; integer i; scalar s; complex z; vector v; is\n"
     "  writeln b ' ' c ' ' i ' ' s ' ' z ' ' v;\nend;\n"
     "procedure main is\n  boolean b = true;\n  char c = 'q';\n  integer i = -7;\n"
     "  scalar s = 2.5;\n  complex z = 1 -2;\n  vector v = 1 2 3;\n  show b c i s z v;\nend;\n",
     "", 0, "true q -7 2.5000 1.0000 -2.0000 1.0000 2.0000 3.0000\n"},
    {"a recursive call binds each level's own returned value",
     program("  writeln (count 5);\n", binding_units), "", 0, "5\n"},
};
// The default of from_global is worked out at the call: with g = 10 both n and r are 10, which
// gives 20, and with an argument of 1 and g = 30 it gives 31. In the row of simple types the
// arguments follow the order of the parameters, and the six types take up different widths, so a
// wrong offset for one would spoil those after it.
CASE_TABLE(Interpreter, CallBinding, binding_cases, check_run);

// Functions whose frames start from an image of the constants they
// store first (arguments, defaults, declarations): each call starts from
// the constants again whatever the last one left, a recursion grows the
// stack through such frames, and a unit declared within one reads them
// through its static link.
const std::string imaged_units =
    "function img integer n; return vector c = 0 0 0; is\n"
    "  scalar a = 1, b = 2, d = 3, e = 4, f = 5;\n"
    "  c = (a + n) b (d + e + f);\n"
    "  a = 100; b = 200; c = c + (a b d) * 0;\n"
    "end;\n"
    "function deep integer n; return scalar r = 0; is\n"
    "  scalar a = 1, b = 2, d = 3, e = 4, f = 5.5;\n"
    "  if n > 0 then r = (deep (n - 1)) + a + b - d + e - f + 2; end;\n"
    "end;\n"
    "function holder integer n; return scalar r = 0; is\n"
    "  scalar a = 1.5, b = 2, d = 3, e = 4, f = 5;\n"
    "  procedure peek is writeln 'peek ' a ' ' b ' ' n; end;\n"
    "  peek;\n"
    "  r = a + b + d + e + f + n;\n"
    "end;\n"
    "function shade vector p, q, k; integer m; return vector c = 0 0 0; is\n"
    "  scalar s = 2;\n  vector dark = 0.1 0.1 0.1;\n  integer i;\n"
    "  vector lit = k;\n"
    "  for i = 1 .. m do lit = lit + q * i; end;\n"
    "  c = (p / s + dark) * lit;\n"
    "end;\n";

// For img 1 the first part is 1 + 1 = 2 and the last 3 + 4 + 5 = 12. The function then sets a to
// 100 and b to 200, and adds them times 0, so they do not change this result but would make the
// next call begin with 102 if its constants were not set again. Each level of deep adds 1 + 2 - 3
// + 4 - 5.5 + 2 = 0.5, so 3000 levels give 1500.
const run_case imaged_call_cases[] = {
    {"each call starts from its constants again",
     program("  integer i;\n  vector v;\n"
             "  for i = 1 .. 3 do v = img i; writeln v; end;\n  writeln img 7;\n",
             imaged_units),
     "", 0,
     "2.0000 2.0000 12.0000\n3.0000 2.0000 12.0000\n4.0000 2.0000 12.0000\n"
     "8.0000 2.0000 12.0000\n"},
    {"a recursion 3,000 deep through such frames",
     program("  writeln deep 3000;\n", imaged_units), "", 0, "1500.0000\n"},
    {"a unit declared within one reads its constants",
     program("  writeln holder 1;\n  writeln holder 2;\n", imaged_units), "", 0,
     "peek 1.5000 2.0000 1\n16.5000\npeek 1.5000 2.0000 2\n17.5000\n"},
    {"arguments computed from the caller beside constant ones, and a loop run no time",
     program("  integer x;\n  scalar sum = 0;\n"
             "  for x = 0 .. 3 do\n"
             "    sum = sum + ((shade ((x * 0.5) 1 -1) (0 0.5 1) (1 1 1) (x - 1)) dot (1 1 1));\n"
             "  end;\n  writeln sum;\n  writeln shade (-0.0 0 0) (1 1 1) (0 0 0) 0;\n",
             imaged_units),
     "", 0, "2.3000\n0.0000 0.0000 0.0000\n"},
    {"functions of a few constants, made in one piece without an image",
     program("  integer i;\n  writeln fib 15;\n"
             "  for i = 1 .. 3 do write outer i ' '; end;\n"
             "  writeln half (half 3) ' ' (half -0.0);\n",
             "function fib integer n; return integer r = 0; is\n"
             "  if n < 2 then r = n; else r = (fib (n - 1)) + (fib (n - 2)); end;\nend;\n"
             "function outer integer n; return integer r = 0; is\n"
             "  integer k;\n  procedure add is k = k + n; end;\n  add; add;\n  r = k;\nend;\n"
             "function half scalar x; return scalar r = 0; is r = x / 2; end;\n"),
     "", 0, "610\n2 4 6 0.7500 -0.0000\n"},
};
// The sum of the shade calls above has the parts 0.3, 0.55, 0.7 and 0.75 for x from 0 to 3, which
// make 2.3. The loop inside shade runs to x - 1, so for x = 0 and x = 1 it does not run and lit
// stays at the argument k. For x = 3 it adds q * 1 and q * 2, which makes lit 1 2.5 4.
CASE_TABLE(Interpreter, ImagedCalls, imaged_call_cases, check_run);

// Remainders of every sign, by divisors read in place (constants and
// locals), stored and converted to scalars: a positive divisor takes the
// remainder in place, the others as before, a zero one stops there.
const run_case remainder_cases[] = {
    {"remainders in place by positive and other divisors",
     program("  integer a = -7, b = 7, small = -2147483647 - 1, big = 2147483647;\n"
             "  integer d = 2, m = -2, one = -1, zero = 0;\n  integer r;\n  scalar s;\n"
             "  r = a mod 2; write r ' ';\n  r = a mod d; write r ' ';\n"
             "  r = b mod m; write r ' ';\n  r = small mod 7; write r ' ';\n"
             "  r = small mod d; write r ' ';\n  r = big mod big; write r ' ';\n"
             "  r = small mod one; write r ' ';\n  s = a mod 3; write s ' ';\n"
             "  s = small mod d; write s ' ';\n  s = (a + b) mod d; writeln s;\n"
             "  writeln (a mod 4) + (b mod 4) ' ' (small mod big) ' ' (big mod small);\n"
             "  r = b mod zero;\n  writeln 'never';\n"),
     "", 255,
     "-1 -1 1 -2 0 0 0 -1.0000 0.0000 0.0000\n0 -1 2147483647\n"
     "Error - integer division by zero\n"},
};
// The remainder takes the sign of the number divided: -7 mod 2 is -1 and 7 mod -2 is 1. The
// smallest integer mod -1 has to give 0, though its quotient, 2147483648, does not fit an integer
// and the processor's own division may trap on it. The smallest mod 7 is -2, as 7 * 306783378 is
// 2147483646. A remainder of zero made a scalar prints 0.0000 without a sign.
CASE_TABLE(Interpreter, Remainders, remainder_cases, check_run);

// Arguments that convert the caller's integers read them in place within
// the operators, comparisons, functions and triplets that use them: the
// conversions round as their own closures do (2^24 + 1 is no float).
const run_case converted_caller_cases[] = {
    {"the caller's integers converted in place",
     program("  integer x, y = 16777217, small = -2147483647 - 1;\n  vector sum = 0 0 0;\n"
             "  for x = -2 .. 2 do\n"
             "    sum = sum + (f ((x * 0.1) (y / 3) (x - 0.5)) (larger x 0.5) (x < 1.5));\n"
             "    writeln (f (x y small) (x + y) (y > x)) ' ' (h x y) ' ' (h (x / 0) -0.0);\n"
             "  end;\n  writeln sum;\n",
             "function f vector v; scalar s; boolean b; return vector c = 0 0 0; is\n"
             "  c = v + (s s s);\n  if b then c = c * 2; end;\nend;\n"
             "function h scalar a, b; return scalar r = 0; is r = a - b; end;\n"),
     "", 0,
     "33554426.0000 67108864.0000 -4261412864.0000 -16777218.0000 -inf\n"
     "33554430.0000 67108864.0000 -4261412864.0000 -16777216.0000 -inf\n"
     "33554432.0000 67108864.0000 -4261412864.0000 -16777216.0000 -nan\n"
     "33554440.0000 67108864.0000 -4261412864.0000 -16777215.0000  inf\n"
     "33554444.0000 67108872.0000 -4261412864.0000 -16777214.0000  inf\n"
     "6.8000 50331656.0000 0.5000\n"},
};
// As a float, y is 16777216, so h -2 y gives -16777218, while h -1 y gives -16777216, because the
// exact -16777217 is again no float. The sum x + y is made in integers first and rounded
// afterwards, which gives another result than rounding y before adding. Scalar division by zero
// does not stop: -2 / 0 is -inf and 0 / 0 is nan. The first part of the last line is 0.6 + 0.8 + 1
// + 2.2 + 2.2 = 6.8.
CASE_TABLE(Interpreter, ConvertedCallerOperands, converted_caller_cases, check_run);

// A scalar plus the dot product of two vectors read in place is computed
// in one closure, stored or as an expression, for every shape of the
// scalar: the dot product first, then the sum, signed zeros, overflows
// and NaN as the two closures give them.
const run_case dot_sum_cases[] = {
    {"sums of a scalar and a dot product",
     "do main;\n"
     "function f scalar s; vector a; return scalar r = 0; is r = s + (a dot (1 2 3)); end;\n"
     "function g vector a, b; scalar s; return scalar r = 0; is r = (s + (a dot b)) + (0.5 + (a dot (1 1 1))); end;\n"
     "procedure main is\n"
     "  integer n = 3;\n"
     "  scalar s = -0.0, big = 1.0e30, r;\n"
     "  vector v = 1 2 3, z = -0.0 0 0, w = 1.0e30 1.0e30 0, m = -1 -1 -1;\n"
     "  r = s + (z dot (1 0 0)); writeln r;\n"
     "  r = s + (z dot m); writeln r ' ' (1 / r);\n"
     "  r = s + ((-0.0 -0.0 -0.0) dot v); writeln r ' ' (1 / r);\n"
     "  r = big + (w dot w); writeln r;\n"
     "  r = (0 - big * big) + (w dot w); writeln r;\n"
     "  r = n + (v dot v); writeln r;\n"
     "  r = 2.5 + (v dot m); writeln r;\n"
     "  r = r + (v dot v); writeln r;\n"
     "  writeln s + (v dot w) ' ' (f 1.5 (v * 0.1)) ' ' (g v m 0.25) ' ' (g z z -0.0);\n"
     "  r = (v dot v) + s; writeln r;\n"
     "end;\n",
     "", 0,
     "0.0000\n"
     "0.0000  inf\n"
     "-0.0000 -inf\n"
     " inf\n"
     "-nan\n"
     "17.0000\n"
     "-3.5000\n"
     "10.5000\n"
     "3000000196258126111458713403392.0000 2.9000 0.7500 0.5000\n"
     "14.0000\n"},
};
// Writing 1 / r beside r checks the sign of a zero by a second way: inf for 0 and -inf for -0. A
// sum of zeros is -0 just when every part is -0, which holds for -0 -0 -0 dotted with 1 2 3 but
// not for z. The product w dot w is beyond the largest float and gives inf, and adding it to -inf
// gives nan. In plain numbers, g v m 0.25 is (0.25 - 6) + (0.5 + 6) = 0.75.
CASE_TABLE(Interpreter, DotSums, dot_sum_cases, check_run);

// Truncations of scalars and of dot products, in the range, at its ends
// as floats give them, past them, and of NaN.
const run_case truncation_cases[] = {
    {"truncations in and past the integer range",
     "do main;\n"
     "procedure main is\n"
     "  scalar big = 2147483520.0, huge = 3.0e9, inf = 1.0e38 * 10, s;\n"
     "  vector v = 1 0 0, w = 0 1 0;\n"
     "  integer i;\n"
     "  for i = -2 .. 2 do\n"
     "    s = i * 0.75;\n"
     "    writeln trunc s ' ' trunc (v dot (s s s)) ' ' trunc ((v * big) dot (1 1 1)) ' ' trunc ((v * (0 - big)) dot v);\n"
     "  end;\n"
     "  writeln trunc huge ' ' trunc (0 - huge) ' ' trunc ((v * huge) dot v) ' ' trunc ((w * inf) dot w) ' ' trunc ((w * inf) dot (-w));\n"
     "  writeln trunc (inf - inf) ' ' trunc (((w * inf) - (w * inf)) dot w) ' ' trunc (-0.0) ' ' round 2.5 ' ' round -2.5;\n"
     "end;\n",
     "", 0,
     "-1 -1 2147483520 -2147483520\n"
     "0 0 2147483520 -2147483520\n"
     "0 0 2147483520 -2147483520\n"
     "0 0 2147483520 -2147483520\n"
     "1 1 2147483520 -2147483520\n"
     "2147483647 -2147483648 2147483647 0 0\n"
     "0 0 0 3 -2\n"},
};
// Truncation goes towards zero, so -0.75 and 0.75 both give 0. 2147483520 is the largest float
// below 2^31 and converts exactly; 3.0e9 stops at the ends of the integer range, and nan gives 0.
// The products of w * inf are nan as well, since w has zeros and 0 * inf is nan. Rounding sends
// halves upwards: 2.5 to 3 and -2.5 to -2.
CASE_TABLE(Interpreter, Truncations, truncation_cases, check_run);

// The widest values are written whole: complex parts are doubles and
// reach some 309 digits before the point; scalars and vectors are floats.
// Each written number is a "%4.4f" text of its own value, of the width
// and size expected.
TEST(InterpreterWrite, WidestValuesAreWrittenWhole) {
  kepl_folder folder;
  // The value z is squared three times, from 1e38 to 1e76, 1e152 and 1e304, and times -17000 it is
  // -1.7e308, just within the range of a double. Multiplying by i moves it to the second part, so
  // a + a * i has two parts of full length in one line. For the float lines, 3.0E38 is just below
  // the largest float.
  tsl_result r = folder.run(program(
      "  complex z = 1.0E38 0, i = 0 1;\n"
      "  complex u = sqr (sqr (sqr z));\n"
      "  complex a = u * (0 - 17000);\n"
      "  scalar s = 3.0E38;\n"
      "  writeln (sqr z);\n"
      "  writeln (a + a * i);\n"
      "  writeln (0 - s);\n"
      "  writeln ((0 - s) s (0 - s));\n"));
  // The rest takes the output apart by position, which makes sense only for a run that ended well;
  // the output is shown in case it did not.
  ASSERT_EQ(r.status, 0) << r.output;
  std::string out = run_output(r);
  struct number {
    // Approximate, since 1.0E38 is rounded to a float before it is squared and the exact digits
    // are not written here.
    double value;       // about
    // Counted as sign, digits before the point, and five for the point and four decimals: -1.7e308
    // has 1 + 309 + 5 = 315 characters, and 0.0000 has 6. A number cut off by a buffer that is too
    // small would fail this.
    std::size_t width;  // characters of the text
  };
  // One inner list for each writeln of the program, in the same order, with one entry for each
  // number on the line: two for a complex, one for a scalar, three for a vector.
  const std::vector<std::vector<number>> expected_lines = {
      {{1e76, 77 + 5}, {0, 6}},
      {{-1.7e308, 1 + 309 + 5}, {-1.7e308, 1 + 309 + 5}},
      {{-3e38, 1 + 39 + 5}},
      {{-3e38, 1 + 39 + 5}, {3e38, 39 + 5}, {-3e38, 1 + 39 + 5}},
  };
  // The start of the line being read; it moves past each line break and at the end must have used
  // up the whole output.
  std::size_t at = 0;
  for (const std::vector<number> &line : expected_lines) {
    std::size_t end = out.find('\n', at);
    ASSERT_NE(end, std::string::npos) << out;
    std::string text = out.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> words;
    // Splits at single blanks. The last word ends at the end of the text, which sets from one past
    // it and ends the loop; two blanks in a row would give an empty word and so a wrong count
    // below.
    for (std::size_t from = 0; from <= text.size();) {
      std::size_t blank = text.find(' ', from);
      if (blank == std::string::npos) blank = text.size();
      words.push_back(text.substr(from, blank - from));
      from = blank + 1;
    }
    // Must hold before the loop below, which uses one index for both lists.
    ASSERT_EQ(words.size(), line.size()) << text;
    for (std::size_t k = 0; k < line.size(); k++) {
      const std::string &word = words[k];
      // Reading the text back gives the double it stands for. Printing that double again must give
      // the same characters, so a digit lost or changed at the end of a 309-digit number is
      // noticed even though the expected value is known only roughly.
      double value = std::strtod(word.c_str(), nullptr);
      // Room for the longest text expected here, 315 characters and the closing zero byte.
      char printed[400];
      std::snprintf(printed, sizeof printed, "%4.4f", value);
      EXPECT_EQ(word, printed);
      EXPECT_EQ(word.size(), line[k].width) << word;
      // The allowance is relative, because squaring three times makes the rounding error of the
      // float 1e38 about eight times larger, still far below 1e-5. The small constant keeps it
      // above zero for the expected value 0.
      EXPECT_NEAR(value, line[k].value, std::fabs(line[k].value) * 1e-5 + 1e-9) << word;
    }
  }
  // Nothing may follow the four lines, not even a blank one.
  EXPECT_EQ(out.substr(at), "") << out;
}

// Mixes read, which leaves the rest of the line, with readln, which drops it. With the input of
// the first row below, the vector takes 1 2 3 and "rest" is dropped, c is read from an empty line
// and prints as a blank, d takes the Z, the bare readln drops " tail", and z is read from the last
// line.
const std::string read_all = program(
    "  integer i;\n  scalar x;\n  vector v;\n  complex z;\n  char c, d;\n"
    "  read i x;\n  readln v;\n  readln c;\n  read d;\n  readln;\n  readln z;\n"
    "  writeln i ' ' x ' ' v ' [' c ']' d ' ' z;\n");
// The smallest reading program; the rows that use it differ only in the input, so their results
// show what is accepted as an integer.
const std::string read_int = program("  integer i;\n  read i;\n  writeln i;\n");
// Input that can not be read as the type asked for gives the same message as input that has ended,
// with status 1: "abc", a sign with a blank after it, or two numbers for a vector. An integer that
// is well formed but too large, such as 99999999999, is a different error, with status 255. In the
// array row 3 goes to a[2] and 4 to a[1], in the order the elements are named.
const run_case read_and_files_cases[] = {
    {"read and readln of every type", read_all, "12 2.5 1 2 3 rest\n\nZ tail\n-1.5 4\n", 0,
     "12 2.5000 1.0000 2.0000 3.0000 [ ]Z -1.5000 4.0000\n"},
    {"readln of an empty line leaves the next line alone",
     program("  char c;\n  integer n;\n  readln c;\n  readln n;\n  writeln '[' c ']' n;\n"),
     "\n5\n", 0, "[ ]5\n"},
    {"negative integer", read_int, "  -42\n", 0, "-42\n"},
    {"read into array elements",
     program("  integer a[1..2];\n  readln a[2] a[1];\n  writeln a[1] ' ' a[2];\n"), "3 4\n",
     0, "4 3\n"},
    {"read at the end of input", read_int, "", 1, "Error - unexpected end of file\n"},
    {"read of text that is no number", read_int, "abc\n", 1,
     "Error - unexpected end of file\n"},
    {"read of a sign alone", read_int, "- 4\n", 1, "Error - unexpected end of file\n"},
    {"read of a vector cut short", program("  vector v;\n  read v;\n"), "1 2", 1,
     "Error - unexpected end of file\n"},
    {"integer read out of range", read_int, "99999999999\n", 255,
     "Error - integer value read is out of range\n"},
    {"fread of file 0", program("  integer i;\n  fread 0 i;\n"), "", 255,
     "Error - tried to read from invalid file\n"},
    {"freadln of file 17", program("  integer i;\n  freadln 17 i;\n"), "", 255,
     "Error - tried to read from invalid file\n"},
    {"fwrite of a file never opened", program("  fwriteln 3 'text';\n"), "", 255,
     "Error - tried to write to invalid file\n"},
    {"fclose of a file never opened does nothing", program("  fclose 5;\n  writeln 'ok';\n"),
     "", 0, "ok\n"},
};
// The file rows above use numbers that no fopen gave out. Reading from or writing to such a number
// stops with status 255, whereas fclose 5 is passed over and the program goes on to write "ok".
CASE_TABLE(Interpreter, ReadAndFiles, read_and_files_cases, check_run);
}  // namespace

namespace {
// A read waits for its input with what was written before it already
// out, the start of a line included, so a program can prompt through a
// pipe; what it reads then follows.
TEST(InterpreterInput, AReadWaitsWithThePromptWrittenOut) {
  scratch_folder folder;
  folder.write("tslrc", "search_path = " + source_dir() + "\n");
  // Writes one complete line and then the beginning of another, so both have to be out before the
  // read; the integer 7 inside the prompt splits it into several written items.
  folder.write("p.kepl", "do main;\nprocedure main is\n  integer n;\n"
                         "  writeln 'ready';\n  write 'give ' 7 '? ';\n  readln n;\n"
                         "  writeln 'got ' n;\nend;\n");
  tsl_run_options options;
  options.cwd = folder.path();
  // Without this the program would find its input at an end and stop at the readln instead of
  // waiting there.
  options.keep_input_open = true;
  tsl_process process = start_program({"p.kepl"}, options);
  // The text waited for has no line break after it, so output that is held back until a line is
  // complete would not arrive here and the wait would run out after 60 seconds. The test can not
  // go on without the prompt, hence the ASSERT.
  ASSERT_TRUE(wait_for_output(process, "give 7", 60));
  // No input has been sent at this point, so the answer can not be there yet; if it were, the read
  // would not have waited.
  EXPECT_EQ(process.output_so_far.find("got"), std::string::npos);
  // The line break belongs to the answer, as readln reads up to the end of the line. Both bytes
  // must go out, or the program would wait on until the time limit of the next call.
  ASSERT_EQ(write(process.in_fd, "5\n", 2), 2);
  tsl_result r = finish_program(process, 60);
  EXPECT_EQ(r.status, 0);
  // The pipe does not echo what is typed, so "got 5" stands directly after the prompt on the same
  // line. The comparison of the whole text also shows that the prompt, already written out before
  // the read, is not written a second time.
  EXPECT_EQ(run_output(r), "ready\ngive 7? got 5\n");
}
}  // namespace
