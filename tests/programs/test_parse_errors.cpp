// Whole-program tests of the parser: every parse error a user can meet,
// each as a small program with the console text it gives, and the
// outcomes of includes, headers and kepl_prims.
#include "program_cases.h"
#include "tsl_runner.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Runs small programs through the real executable in scratch folders and compares the console text
// and exit status with what is written here. A table row goes to its check function, which makes a
// fresh folder with its own tslrc, saves the program there, runs it and looks at the captured
// output. The expected texts hold exact columns, echoes and carets, so a change to a program's
// spacing means recounting its report. The last tests build their folder by hand, because they
// need a search path that does not reach the repository's kepl_prims.
const char *const prefix = "parsing...\nreading p.kepl\n";
// Closes the output of a run that stopped on a parse error. The tables leave it out of their
// expected texts, and the check functions append it, so a match also proves that nothing was
// printed between the report and this line.
const char *const parse_error_line = "parse error\n";

// A scratch folder whose tslrc finds the repository's kepl_prims.
struct program_folder {
  // Open to the tests, which put include files beside the program or replace the tslrc before they
  // call run.
  scratch_folder scratch;
  // The tslrc has to be in place before the first run, since the program's own folder holds no
  // kepl_prims and the search path is what leads to it.
  program_folder() { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }
  // Saves the program under the given name and runs it from inside the folder. It may be called
  // again on the same folder: the new text takes the place of the old, while the tslrc and the
  // include files written earlier stay. The reports quote the file name, so the expected texts
  // rely on the default p.kepl.
  tsl_result run(const std::string &program, const std::string &name = "p.kepl") {
    scratch.write(name, program);
    tsl_run_options options;
    // The program is passed by its bare name, so the run has to start in the scratch folder. This
    // also keeps folder paths out of the "reading" lines and the reports.
    options.cwd = scratch.path();
    return run_program({name}, options);
  }
};

// True when the text finishes with the tail; an empty tail matches every text.
bool ends_with(const std::string &text, const std::string &tail) {
  // The length test must come first. The sizes are unsigned, so a text of 3 characters and a tail
  // of 5 would give a huge start position instead of -2, and compare throws std::out_of_range for
  // a start beyond the end. A run that printed too little therefore fails the expectation rather
  // than ending the test with an exception.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Builds the program for the last row of error_cases, whose enum is too long to write out. The
// names run from v0 to v256, which is 257 values, one more than the 256 that the expected message
// allows.
std::string big_enum_program() {
  std::string values;
  // Only the first name goes without a comma: i = 0 adds "v0", i = 1 adds ", v1", and so on to ",
  // v256".
  for (int i = 0; i < 257; i++) values += (i ? ", v" : "v") + std::to_string(i);
  return "do main;\nenum big = " + values +
         ";\nprocedure main is\n  big b = v1;\n  switch b if end;\nend;\n";
}

// One faulty program and the report it must give. A row should hold a single fault, because the
// run stops with the report that the row expects at the very end of the output.
struct error_case {
  const char *name;
  // A std::string rather than a literal, so that a row can take a program built at start-up, as
  // the one from big_enum_program is.
  std::string program;
  // Compared character for character. Where the text stops at the caret line, as for "sqr of
  // boolean", the row asserts that "parse error" follows the caret directly, with no message
  // between them.
  const char *expected;  // the console text from the report to "parse error"
};

const error_case error_cases[] = {
  {"no header name",
   "do;\n",
   "Error on char #3 line #1 of file p.kepl\n"
       "do;\n"
       "  ^\n"
       "expected an identifier\n"},
  {"no do",
   "main;\n",
   "Error on char #1 line #1 of file p.kepl\n"
       "main\n"
       "^\n"
       "Expected do\n"},
  {"already declared",
   "do main;\n"
       "procedure main is\n"
       "  integer i, i;\n"
       "end;\n",
   "Error on char #14 line #3 of file p.kepl\n"
       "  integer i, i\n"
       "             ^\n"
       "identifier i already declared\n"},
  {"not a declaration",
   "do main;\n"
       "procedure main is\n"
       "  y = 1;\n"
       "end;\n",
   "Error on char #3 line #3 of file p.kepl\n"
       "  y\n"
       "  ^\n"
       "this is not a valid declaration\n"},
  {"not declared",
   "do main;\n"
       "procedure main is\n"
       "  integer i = y;\n"
       "end;\n",
   "Error on char #15 line #3 of file p.kepl\n"
       "  integer i = y\n"
       "              ^\n"
       "identifier y not declared\n"},
  {"static at top",
   "do main;\n"
       "static integer s;\n",
   "Error on char #1 line #2 of file p.kepl\n"
       "\n"
       "^\n"
       "static vars may not be declared outside\n"
       "of a subprogram declaration\n"},
  {"static parameter",
   "do main;\n"
       "procedure main with static integer s = 1; is end;\n",
   "Error on char #12 line #2 of file p.kepl\n"
       " main with static\n"
       "           ^\n"
       "static vars may not be declared as parameters\n"},
  {"const parameter",
   "do main;\n"
       "procedure main with const integer c = 1; is end;\n",
   "Error on char #12 line #2 of file p.kepl\n"
       " main with const\n"
       "           ^\n"
       "constants may not be declared as parameters\n"},
  {"const return",
   "do main;\n"
       "procedure main return const integer c = 1; is end;\n",
   "Error on char #14 line #2 of file p.kepl\n"
       " main return const\n"
       "             ^\n"
       "return value may not be a constant\n"},
  {"static return",
   "do main;\n"
       "procedure main return static integer c = 1; is end;\n",
   "Error on char #14 line #2 of file p.kepl\n"
       " main return static\n"
       "             ^\n"
       "return value may not be a static var\n"},
  {"const without value",
   "do main;\n"
       "const integer c;\n",
   "Error on char #11 line #2 of file p.kepl\n"
       " integer c;\n"
       "          ^\n"
       "Expected =\n"},
  {"enum without name",
   "do main;\n"
       "enum = a;\n",
   "Error on char #2 line #2 of file p.kepl\n"
       " =\n"
       " ^\n"
       "expected an identifier here\n"},
  {"enum bad value",
   "do main;\n"
       "enum e = a, 1;\n",
   "Error on char #9 line #2 of file p.kepl\n"
       " e = a, 1\n"
       "        ^\n"
       "expected an identifier for this enum value\n"},
  {"enum bad form",
   "do main;\n"
       "enum e 1;\n",
   "Error on char #4 line #2 of file p.kepl\n"
       " e 1\n"
       "   ^\n"
       "expected a type declaration here\n"},
  {"const of a non-type",
   "do main;\n"
       "integer i = 1;\n"
       "const i j = 2;\n",
   "Error on char #7 line #3 of file p.kepl\n"
       "const i\n"
       "      ^\n"
       "expected the name of a type here\n"},
  {"include not found",
   "do main;\n"
       "include 'nofile.kepl';\n",
   "Error on char #2 line #2 of file p.kepl\n"
       " 'nofile.kepl'\n"
       " ^\n"
       "file not found\n"
       "        no such file or directory\n"},
  {"include without string",
   "do main;\n"
       "include x;\n",
   "Error on char #2 line #2 of file p.kepl\n"
       " x\n"
       " ^\n"
       "expected a string literal\n"},
  {"return of a non-type",
   "do main;\n"
       "integer t = 0;\n"
       "function f return t r = 0; end;\n",
   "Error on char #19 line #3 of file p.kepl\n"
       "function f return t\n"
       "                  ^\n"
       "this is not a recognized type name\n"},
  {"return undeclared",
   "do main;\n"
       "function f return q r = 0; end;\n",
   "Error on char #11 line #2 of file p.kepl\n"
       " f return q\n"
       "          ^\n"
       "expected a variable declaration here\n"},
  {"duplicate keyword",
   "do main;\n"
       "procedure main at integer a = 1; at integer b = 2; end;\n",
   "Error on char #25 line #2 of file p.kepl\n"
       " main at integer a = 1; at\n"
       "                        ^\n"
       "this is a duplicate keyword\n"},
  {"with value required",
   "do main;\n"
       "procedure main with integer a; is end;\n",
   "Error on char #21 line #2 of file p.kepl\n"
       " main with integer a;\n"
       "                    ^\n"
       "Expected =\n"},
  {"static from non-static",
   "do main;\n"
       "procedure main is\n"
       "  integer a = 1;\n"
       "  static integer s = a;\n"
       "end;\n",
   "Error on char #22 line #4 of file p.kepl\n"
       "  static integer s = a\n"
       "                     ^\n"
       "expected a static or literal expression here\n"},
  {"colon equal",
   "do main;\n"
       "procedure main is\n"
       "  integer x = 1;\n"
       "  x := 2;\n"
       "end;\n",
   "Error on char #5 line #4 of file p.kepl\n"
       "  x :=\n"
       "    ^\n"
       "please use the = sign for assignments\n"},
  {"self assignment",
   "do main;\n"
       "procedure main is\n"
       "  integer x = 1;\n"
       "  x = x;\n"
       "end;\n",
   "Error on char #8 line #4 of file p.kepl\n"
       "  x = x;\n"
       "       ^\n"
       "can not assign a variable to itself\n"},
  {"assign constant",
   "do main;\n"
       "const integer c = 1;\n"
       "procedure main is\n"
       "  c = 2;\n"
       "end;\n",
   "Error on char #5 line #4 of file p.kepl\n"
       "  c =\n"
       "    ^\n"
       "cannot assign to a constant\n"},
  {"for over type name",
   "do main;\n"
       "enum e = a, b;\n"
       "procedure main is\n"
       "  for e = a .. b do end;\n"
       "end;\n",
   "Error on char #9 line #4 of file p.kepl\n"
       "  for e =\n"
       "        ^\n"
       "must assign to a variable\n"},
  {"function as statement",
   "do main;\n"
       "function f return integer r = 0; end;\n"
       "procedure main is\n"
       "  f;\n"
       "end;\n",
   "Error on char #4 line #4 of file p.kepl\n"
       "  f;\n"
       "   ^\n"
       "expecting an equal sign here\n"},
  {"object calls picture",
   "do p;\n"
       "picture p is end;\n"
       "object o is\n"
       "  p;\n"
       "end;\n",
   "Error on char #4 line #4 of file p.kepl\n"
       "  p;\n"
       "   ^\n"
       "only procedures, functions and objects\n"
       "may be called from an object\n"},
  {"procedure calls shape",
   "do main;\n"
       "procedure main is\n"
       "  sphere;\n"
       "end;\n",
   "Error on char #9 line #3 of file p.kepl\n"
       "  sphere;\n"
       "        ^\n"
       "only procedures and functions\n"
       "may be called from a procedure\n"},
  {"shader without object",
   "do p;\n"
       "shader s return vector c = 0 0 0; end;\n"
       "picture p is\n"
       "  s;\n"
       "end;\n",
   "Error on char #4 line #4 of file p.kepl\n"
       "  s;\n"
       "   ^\n"
       "an object stmt is required following a shader stmt\n"},
  {"with assigns returned",
   "do main;\n"
       "procedure q return integer r = 0; end;\n"
       "procedure main is\n"
       "  q with r = 1; end;\n"
       "end;\n",
   "Error on char #12 line #4 of file p.kepl\n"
       "  q with r =\n"
       "           ^\n"
       "can not assign the returned value here\n"},
  {"returned outside return",
   "do main;\n"
       "procedure q integer a; return integer r = 0; end;\n"
       "procedure main is\n"
       "  q r;\n"
       "end;\n",
   "Error on char #5 line #4 of file p.kepl\n"
       "  q r\n"
       "    ^\n"
       "can not return parameters here\n"},
  {"if without then",
   "do main;\n"
       "procedure main is\n"
       "  if true do end;\n"
       "end;\n",
   "Error on char #11 line #3 of file p.kepl\n"
       "  if true do\n"
       "          ^\n"
       "Expected then\n"},
  {"switch integer",
   "do main;\n"
       "procedure main is\n"
       "  integer i = 1;\n"
       "  switch i if end;\n"
       "end;\n",
   "Error on char #12 line #4 of file p.kepl\n"
       "  switch i if\n"
       "           ^\n"
       "switch variable must be an enum or a char\n"},
  {"switch wrong case",
   "do main;\n"
       "procedure main is\n"
       "  char c = 'a';\n"
       "  switch c if case 1 do end; end;\n"
       "end;\n",
   "Error on char #20 line #4 of file p.kepl\n"
       "  switch c if case 1\n"
       "                   ^\n"
       "case constant not of the same type as the switch variable\n"},
  {"switch duplicate case",
   "do main;\n"
       "procedure main is\n"
       "  char c = 'a';\n"
       "  switch c if case 'a' do end; case 'a' do end; end;\n"
       "end;\n",
   "Error on char #41 line #4 of file p.kepl\n"
       "  switch c if case 'a' do end; case 'a' do\n"
       "                                        ^\n"
       "this case constant already specified in switch\n"},
  {"switch is",
   "do main;\n"
       "procedure main is\n"
       "  char c = 'a';\n"
       "  switch c is end;\n"
       "end;\n",
   "Error on char #12 line #4 of file p.kepl\n"
       "  switch c is\n"
       "           ^\n"
       "Expected if\n"},
  {"for scalar counter",
   "do main;\n"
       "procedure main is\n"
       "  scalar s = 0;\n"
       "  for s = 1 .. 2 do end;\n"
       "end;\n",
   "Error on char #9 line #4 of file p.kepl\n"
       "  for s =\n"
       "        ^\n"
       "for loop counter must be an integer or enum\n"},
  {"for constant counter",
   "do main;\n"
       "const integer c = 1;\n"
       "procedure main is\n"
       "  for c = 1 .. 2 do end;\n"
       "end;\n",
   "Error on char #9 line #4 of file p.kepl\n"
       "  for c =\n"
       "        ^\n"
       "cannot assign to a constant\n"},
  {"for each no array",
   "do main;\n"
       "procedure main is\n"
       "  integer i = 0, j = 0;\n"
       "  for each i within j do end;\n"
       "end;\n",
   "Error on char #23 line #4 of file p.kepl\n"
       "  for each i within j do\n"
       "                      ^\n"
       "require an array here\n"},
  {"for each dimensions",
   "do main;\n"
       "procedure main is\n"
       "  integer i = 0;\n"
       "  integer a[1..2][1..2];\n"
       "  for each i within a do end;\n"
       "end;\n",
   "Error on char #23 line #5 of file p.kepl\n"
       "  for each i within a do\n"
       "                      ^\n"
       "array dimensions do not match dimensions of counter variable\n"},
  {"for each base type",
   "do main;\n"
       "procedure main is\n"
       "  integer i = 0;\n"
       "  scalar a[1..2];\n"
       "  for each i within a do end;\n"
       "end;\n",
   "Error on char #23 line #5 of file p.kepl\n"
       "  for each i within a do\n"
       "                      ^\n"
       "array base type does not match base type of counter variable\n"},
  {"read nothing",
   "do main;\n"
       "procedure main is\n"
       "  read;\n"
       "end;\n",
   "Error on char #7 line #3 of file p.kepl\n"
       "  read;\n"
       "      ^\n"
       "expected an identifier here\n"},
  {"read boolean",
   "do main;\n"
       "procedure main is\n"
       "  boolean b = true;\n"
       "  read b;\n"
       "end;\n",
   "Error on char #9 line #4 of file p.kepl\n"
       "  read b;\n"
       "        ^\n"
       "this type of data not allowed in read stmt\n"},
  {"write invalid",
   "do main;\n"
       "procedure main is\n"
       "  write 1 + true;\n"
       "end;\n",
   "Error on char #17 line #3 of file p.kepl\n"
       "  write 1 + true;\n"
       "                ^\n"
       "this is not a valid expression\n"},
  {"boolean wanted",
   "do main;\n"
       "procedure main is\n"
       "  if 1 then end;\n"
       "end;\n",
   "Error on char #8 line #3 of file p.kepl\n"
       "  if 1 then\n"
       "       ^\n"
       "expected a boolean expression here\n"},
  {"char wanted",
   "do main;\n"
       "char c = 1;\n",
   "Error on char #7 line #2 of file p.kepl\n"
       " c = 1;\n"
       "      ^\n"
       "expected a char expression here\n"},
  {"integer wanted",
   "do main;\n"
       "integer i = 1.5;\n",
   "Error on char #9 line #2 of file p.kepl\n"
       " i = 1.5;\n"
       "        ^\n"
       "expected an integer expression here\n"},
  {"scalar wanted",
   "do main;\n"
       "scalar s = true;\n",
   "Error on char #10 line #2 of file p.kepl\n"
       " s = true;\n"
       "         ^\n"
       "expected a scalar expression here\n"},
  {"complex wanted",
   "do main;\n"
       "complex c = true;\n",
   "Error on char #10 line #2 of file p.kepl\n"
       " c = true;\n"
       "         ^\n"
       "expected a complex expression here\n"},
  {"vector wanted",
   "do main;\n"
       "vector w = 1 0 0;\n"
       "vector v = 2 * w;\n",
   "Error on char #17 line #3 of file p.kepl\n"
       "vector v = 2 * w;\n"
       "                ^\n"
       "expected a vector expression here\n"},
  {"or operand",
   "do main;\n"
       "boolean b = true or 1;\n",
   "Error on char #15 line #2 of file p.kepl\n"
       " b = true or 1;\n"
       "              ^\n"
       "expected a boolean expression here\n"},
  {"dot operand",
   "do main;\n"
       "vector w = 1 0 0;\n"
       "scalar s = 1 dot w;\n",
   "Error on char #14 line #3 of file p.kepl\n"
       "scalar s = 1 dot\n"
       "             ^\n"
       "expected a vector here\n"},
  {"scalar operand",
   "do main;\n"
       "scalar s = sin true;\n",
   "Error on char #14 line #2 of file p.kepl\n"
       " s = sin true;\n"
       "             ^\n"
       "expected a scalar here\n"},
  {"chr operand",
   "do main;\n"
       "char c = chr 1.5;\n",
   "Error on char #13 line #2 of file p.kepl\n"
       " c = chr 1.5;\n"
       "            ^\n"
       "expected an integer here\n"},
  {"ord operand",
   "do main;\n"
       "integer i = ord 1;\n",
   "Error on char #11 line #2 of file p.kepl\n"
       " i = ord 1;\n"
       "          ^\n"
       "expected a character here\n"},
  {"real operand",
   "do main;\n"
       "scalar s = real true;\n",
   "Error on char #15 line #2 of file p.kepl\n"
       " s = real true;\n"
       "              ^\n"
       "expected a complex number here\n"},
  {"too many dereferences",
   "do main;\n"
       "integer a[1..2][1..2];\n"
       "integer i = min a[][];\n",
   "Error on char #22 line #3 of file p.kepl\n"
       "integer i = min a[][];\n"
       "                     ^\n"
       "too many dereferences\n"},
  {"fopen name",
   "do main;\n"
       "integer f = fopen 1 true true;\n",
   "Error on char #12 line #2 of file p.kepl\n"
       " f = fopen 1\n"
       "           ^\n"
       "expected a string literal\n"},
  {"negate boolean",
   "do main;\n"
       "boolean b = -true;\n",
   "Error on char #11 line #2 of file p.kepl\n"
       " b = -true;\n"
       "          ^\n"
       "cannot negate this type\n"},
  {"no expression",
   "do main;\n"
       "integer i = ;\n",
   "Error on char #6 line #2 of file p.kepl\n"
       " i = ;\n"
       "     ^\n"
       "expected an expression here\n"},
  {"long char",
   "do main;\n"
       "char c = 'ab';\n",
   "Error on char #6 line #2 of file p.kepl\n"
       " c = 'ab'\n"
       "     ^\n"
       "can not assign a string to a char\n"},
  {"array in expression",
   "do main;\n"
       "integer a[1..2];\n"
       "integer i = a;\n",
   "Error on char #14 line #3 of file p.kepl\n"
       "integer i = a;\n"
       "             ^\n"
       "array not allowed in expression\n"},
  {"record in expression",
   "do main;\n"
       "enum r is end;\n"
       "r x;\n"
       "integer i = x;\n",
   "Error on char #14 line #4 of file p.kepl\n"
       "integer i = x;\n"
       "             ^\n"
       "this type of data not allowed in an expression\n"},
  {"procedure in expression",
   "do main;\n"
       "procedure q;\n"
       "integer i = q;\n",
   "Error on char #14 line #3 of file p.kepl\n"
       "integer i = q;\n"
       "             ^\n"
       "this type of identifier not valid here\n"},
  {"enum without relation",
   "do main;\n"
       "enum e = a, b;\n"
       "e v = a;\n"
       "boolean t = v;\n",
   "Error on char #14 line #4 of file p.kepl\n"
       "boolean t = v;\n"
       "             ^\n"
       "expected a relational operator here\n"},
  {"not a member",
   "do main;\n"
       "enum e = a, b;\n"
       "e v = c;\n",
   "Error on char #7 line #3 of file p.kepl\n"
       "e v = c\n"
       "      ^\n"
       "this is not a valid member of this enumerated type\n"},
  {"array sizes",
   "do main;\n"
       "integer a[1..2][1..2] = [[1 2] [3]];\n",
   "Error on char #28 line #2 of file p.kepl\n"
       " a[1..2][1..2] = [[1 2] [3]]\n"
       "                           ^\n"
       "this array size does not match the\n"
       "size of the previous array element\n"},
  {"array expected",
   "do main;\n"
       "integer a[1..2] = 5;\n",
   "Error on char #12 line #2 of file p.kepl\n"
       " a[1..2] = 5\n"
       "           ^\n"
       "expected an array here\n"},
  {"array dimensions",
   "do main;\n"
       "integer a[1..2];\n"
       "integer b[1..2][1..2] = a;\n",
   "Error on char #26 line #3 of file p.kepl\n"
       "integer b[1..2][1..2] = a;\n"
       "                         ^\n"
       "array dimensions do not match\n"},
  {"array base types",
   "do main;\n"
       "integer a[1..2];\n"
       "scalar b[1..2] = a;\n",
   "Error on char #19 line #3 of file p.kepl\n"
       "scalar b[1..2] = a;\n"
       "                  ^\n"
       "primitive types of array do not match\n"},
  {"reference type",
   "do main;\n"
       "procedure q external integer x; end;\n"
       "procedure main is\n"
       "  scalar s = 1;\n"
       "  q s;\n"
       "end;\n",
   "Error on char #6 line #5 of file p.kepl\n"
       "  q s;\n"
       "     ^\n"
       "data types do not match\n"},
  {"reference constant",
   "do main;\n"
       "procedure q external integer x; end;\n"
       "const integer c = 1;\n"
       "procedure main is\n"
       "  q c;\n"
       "end;\n",
   "Error on char #6 line #5 of file p.kepl\n"
       "  q c;\n"
       "     ^\n"
       "can not pass a constant into a var parameter\n"},
  {"reference unit",
   "do main;\n"
       "procedure q external integer x; end;\n"
       "procedure main is\n"
       "  q main;\n"
       "end;\n",
   "Error on char #9 line #4 of file p.kepl\n"
       "  q main;\n"
       "        ^\n"
       "can not assign this type of identifier\n"},
  {"unit parameter mismatch",
   "do p;\n"
       "procedure q object o scalar r; end; end;\n"
       "object thing is end;\n"
       "picture p is\n"
       "  q thing;\n"
       "end;\n",
   "Error on char #10 line #5 of file p.kepl\n"
       "  q thing;\n"
       "         ^\n"
       "parameter types mismatch\n"},
  {"missing keyword",
   "do main;\n"
       "procedure q at integer a; end;\n"
       "procedure main is\n"
       "  q 1;\n"
       "end;\n",
   "Error on char #5 line #4 of file p.kepl\n"
       "  q 1\n"
       "    ^\n"
       "expected the keyword \"at\" here.\n"},
  {"sqr of boolean",
   "do main;\n"
       "boolean b = sqr true;\n",
   "Error on char #14 line #2 of file p.kepl\n"
       " b = sqr true;\n"
       "             ^\n"},
  {"missing semicolon",
   "do main;\n"
       "integer i = 1\n",
   "Error on char #1 line #3 of file p.kepl\n"
       "\n"
       "^\n"
       "Expected ;\n"},
  {"header function and undeclared",
   "do f, nothing;\n"
       "function f return integer r = 0; end;\n",
   "Error - f is not a procedure, picture or anim.\n"
       "Error - the identifier, nothing, was found in the header\n"
       "        but not declared in the body of the program.\n"},
  {"unexpected end of program",
   "do main;\n"
       "procedure main is\n"
       "  integer i = 1;\n",
   "Error on char #1 line #4 of file p.kepl\n"
       "\n"
       "^\n"
       "Expected end\n"},
  {"switch on an enum too large for the table",
   big_enum_program(),
   "Error on char #12 line #5 of file p.kepl\n"
       "  switch b if\n"
       "           ^\n"
       "an enum of more than 256 values can not be switched on\n"},
};

// Looks at both ends of the output and leaves the middle open. Between the opening lines and the
// report there may be a "reading kepl_prims" line, and the rows need not say whether their error
// came before or after it.
void check_error(const error_case &c) {
  // A new folder for each row, so that no file from an earlier program can affect this one.
  program_folder folder;
  tsl_result r = folder.run(c.program);
  // A parse error ends the run with status 1. The expectations do not stop the function, so a
  // wrong status still lets the two text checks below show what was printed.
  EXPECT_EQ(r.status, 1) << c.name;
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" test: the result is 0 on a match and npos otherwise. It costs one comparison, where find
  // would go on through the rest of the text.
  EXPECT_EQ(r.output.rfind(prefix, 0), 0u) << c.name << "\n" << r.output;
  // Joining the two texts before the comparison ties the report to the end of the output. For "no
  // do" the run must finish with "Expected do", a line end, "parse error" and a line end; a second
  // report after the first would fail here.
  EXPECT_TRUE(ends_with(r.output, std::string(c.expected) + parse_error_line))
      << c.name << "\n" << r.output;
}
CASE_TABLE(ParseErrors, EachErrorGivesItsReportAndMessage, error_cases, check_error);

// A program that must get through the parser. It has no expected text, because the one thing
// looked for is the same for every row.
struct parse_case {
  const char *name;
  const char *program;
};

// These rows put many constructs into one program each, so a failure does not point to the
// construct at fault; cutting the program down is the quickest way to find it. What the programs
// do once they run is not part of the check, so they need no picture settings and no meaningful
// results.
const parse_case parsing_programs[] = {
  {"statements of every kind, calls with keyword groups and blocks",
   "do main;\n"
   "enum colour = red, green, blue;\n"
   "procedure q integer a; with integer b = 2; return integer r = 0; end;\n"
   "procedure main is\n"
   "  integer i = 1, x = 0;\n"
   "  char c = 'a';\n"
   "  colour k = green;\n"
   "  vector v[1..3] = [1 0 0  0 1 0  0 0 1];\n"
   "  vector w = 0 0 0;\n"
   "  if i < 2 then x = 1; elsif i < 3 then x = 2; else x = 3; end;\n"
   "  switch c if case 'a' do x = 1; end; else x = 2; end;\n"
   "  switch k if case red do end; case blue do x = 4; end; end;\n"
   "  while x < 10 do x = x + 1; end;\n"
   "  for i = 1 .. 3 do end;\n"
   "  for k = red .. blue do end;\n"
   "  for each w within v do end;\n"
   "  readln;\n"
   "  writeln 'x = ' x;\n"
   "  q 1 with b = x; return x = r; end;\n"
   "  set_location in camera_coords w;\n"
   "  rotate 90 about 0 0 1;\n"
   "end;\n"},
  {"shapes and lights in a picture, optional groups in any order",
   "do p;\n"
   "object thing is\n"
   "  sphere radius 2 at 0 0 1;\n"
   "  cylinder;\n"
   "end;\n"
   "picture p is\n"
   "  thing;\n"
   "  distant_light direction 1 1 -1 shadows false;\n"
   "  ring at 0 0 0 radii 0.5 1 sweep 0 180;\n"
   "end;\n"},
  {"shader bound to an object statement",
   "do p;\n"
   "shader glow strength scalar k = 1; return vector c = 0 0 0; is c = normal * k; end;\n"
   "picture p is\n"
   "  glow strength 2 sphere;\n"
   "end;\n"},
};

// Passes as soon as the parser reports success, whatever the program does afterwards.
void check_parses(const parse_case &c) {
  program_folder folder;
  tsl_result r = folder.run(c.program);
  // Searched for anywhere in the output, since "reading" lines come before it and the program's
  // own output, such as that of writeln, may come after it. The exit status is deliberately left
  // alone: it would also depend on how the run went.
  EXPECT_NE(r.output.find("parsed ok\n"), std::string::npos) << c.program << "\n" << r.output;
}
CASE_TABLE(ParseErrors, ProgramsThatParse, parsing_programs, check_parses);

// Each file is read once: one included twice, one that includes itself.
TEST(ParseErrors, IncludedFilesAreReadOnce) {
  // The folder must hold lib.kepl before the run, as p.kepl is the only file that run writes.
  program_folder folder;
  // The library names itself, so reading it again at each include would never end. Its do line
  // names a unit that is declared nowhere, yet the program must parse: the names after do are
  // taken from the main file, not from an included one.
  folder.scratch.write("lib.kepl",
                       "do skipped;\n"
                       "include 'lib.kepl';\n"
                       "function twice integer n; return integer r = 0; is r = 2 * n; end;\n");
  // The main file names the library three times, twice in one list and once in a second statement,
  // and the library adds a fourth. Calling twice in main shows that the single reading did make
  // its declarations known.
  tsl_result r = folder.run(
      "do main;\n"
      "include 'lib.kepl', 'lib.kepl';\n"
      "include 'lib.kepl';\n"
      "procedure main is\n"
      "  integer i = twice 2;\n"
      "end;\n");
  // The expected lines form one unbroken run from the first line to "parsed ok", so a second
  // "reading lib.kepl" anywhere among them would break the match. Output after that point is not
  // compared.
  EXPECT_EQ(r.output.rfind("parsing...\nreading p.kepl\nreading kepl_prims\nreading lib.kepl\nparsed ok\n", 0), 0u)
      << r.output;
}

// An error met at an included file's end reports that file's own last
// line and the place after its last character, with that line as the
// echo, not the line of the include in the including file.
struct included_end_case {
  const char *name;
  // Whether this text finishes with a line end matters: it decides if the error falls on the last
  // written line or on an empty line after it.
  const char *included;  // x.inc
  const char *expected;  // the console text from the report to "parse error"
};

const included_end_case included_end_cases[] = {
  {"unit without its end",
   "procedure p is\n"
       "  integer i = 1;",
   "Error on char #17 line #2 of file x.inc\n"
       "  integer i = 1;\n"
       "                ^\n"
       "Expected end\n"},
  {"unit without its end before a last line end",
   "procedure p is\n"
       "  integer i = 1;\n",
   "Error on char #1 line #3 of file x.inc\n"
       "\n"
       "^\n"
       "Expected end\n"},
  {"comment still open at the end",
   "procedure p is\n"
       "  integer i = 1; { end;",
   "Error on char #24 line #2 of file x.inc\n"
       "  integer i = 1; { end;\n"
       "                       ^\n"
       "Expected end\n"},
  {"string still open at the end",
   "procedure p is\n"
       "  writeln 'no end;",
   "Error on char #11 line #2 of file x.inc\n"
       "  writeln 'no end;\n"
       "          ^\n"
       "expected an expression here\n"},
};

// Like check_error, but with the faulty text in a second file, so the report has to name x.inc and
// count its lines.
void check_included_end(const included_end_case &c) {
  program_folder folder;
  folder.scratch.write("x.inc", c.included);
  tsl_result r = folder.run(
      "do main;\n"
      "procedure main is\n"
      "end;\n"
      "\n"
      "include 'x.inc';\n");
  EXPECT_EQ(r.status, 1) << c.name;
  // Stricter than the shared prefix: it also requires that x.inc was opened, so the error cannot
  // have come from the main file before the include was reached.
  EXPECT_EQ(r.output.rfind("parsing...\nreading p.kepl\nreading kepl_prims\nreading x.inc\n", 0), 0u)
      << c.name << "\n" << r.output;
  EXPECT_TRUE(ends_with(r.output, std::string(c.expected) + parse_error_line))
      << c.name << "\n" << r.output;
}
CASE_TABLE(ParseErrors, ErrorsAtAnIncludedFilesEnd, included_end_cases, check_included_end);

// An include that names a folder, or a file that may not be read, here or
// in a search folder, says why it was not read, and where the file lies
// when that is not the name.
TEST(ParseErrors, IncludesThatDoNotOpenGiveTheReason) {
  // One include that must be refused, with the text expected after the indent on the reason line.
  struct reason_case {
    const char *include;
    // Root is not held back by file permissions, so under root these files would open and the
    // expected refusal would not come. The folder case does not depend on rights and runs for
    // every user.
    bool needs_rights;  // the file is made unreadable: root reads it anyway
    std::string reason;
  };
  program_folder folder;
  folder.scratch.make_folder("sub");
  folder.scratch.write("locked.kepl", "procedure p is end;\n");
  // The full path is kept because the expected reason quotes it: this file is found through the
  // search path, not under the name in the include.
  std::string deep = folder.scratch.write("parts/deep/far.kepl", "procedure p is end;\n");
  // Replaces the tslrc from the constructor, so the repository has to be named again or kepl_prims
  // would not be found. The added folder is what leads from "far.kepl" to parts/deep/far.kepl.
  folder.scratch.write("tslrc", "search_path = " + source_dir() + " " + folder.scratch.path() + "/parts\n");
  // Rights are taken away only after the text has been written, since a file with mode 0 could not
  // be opened for writing by an ordinary user.
  chmod((folder.scratch.path() + "/locked.kepl").c_str(), 0);
  chmod(deep.c_str(), 0);
  // The table is filled here and not at file level because the last reason contains the path of
  // this test's own scratch folder.
  const reason_case cases[] = {
      {"sub", false, "is a folder"},
      {"locked.kepl", true, "permission denied"},
      {"far.kepl", true, deep + ": permission denied"},
  };
  for (const reason_case &c : cases) {
    // Passes over single rows, so the folder row is still checked under root.
    if (c.needs_rights && geteuid() == 0) continue;
    std::string name = c.include;
    // Each turn replaces p.kepl in the same folder, which keeps the locked files and the tslrc
    // from above in place for all the rows.
    tsl_result r = folder.run("do main;\ninclude '" + name + "';\n");
    EXPECT_TRUE(ends_with(r.output, " '" + name + "'\n ^\nfile not found\n        " + c.reason +
                                        "\nparse error\n"))
        << r.output;
    EXPECT_EQ(r.status, 1);
  }
  // Has to come last, since GTEST_SKIP leaves the test at once. Under root the folder row has been
  // checked by then, and the skip only records that the other two were passed over.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
}

// A failed header check is a parse error, after every name is checked.
TEST(ParseErrors, HeaderNamesAreChecked) {
  program_folder folder;
  // Two different faults in one header: f is declared but is a function, and nothing has no
  // declaration. Stopping at the first would lose the second message.
  tsl_result r = folder.run("do f, nothing;\nfunction f return integer r = 0; end;\n");
  // The whole output is compared, where the table row with the same program compares only its end.
  // This also fixes the order: kepl_prims is read before the header names are checked, the
  // messages follow the order of the names, and "parse error" appears once for both.
  EXPECT_EQ(r.output,
            "parsing...\nreading p.kepl\nreading kepl_prims\n"
            "Error - f is not a procedure, picture or anim.\n"
            "Error - the identifier, nothing, was found in the header\n"
            "        but not declared in the body of the program.\n"
            "parse error\n");
  EXPECT_EQ(r.status, 1);
}

// Returns the file's text with its line ends kept. A file that does not open gives an empty string
// and no error, so the caller has to check that it got what it needs.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ParseErrors, KeplPrimsWithAnEntryMissing) {
  scratch_folder scratch;
  // The search path names only the scratch folder, so the shortened copy written below is the
  // kepl_prims that gets read, not the repository's complete one.
  scratch.write("tslrc", "search_path = .\n");
  std::string prims = read_file(source_dir() + "/kepl_prims");
  // The text must match a line of the real kepl_prims exactly, line end included, so that removing
  // it takes out one entry and leaves no blank line behind.
  std::string beep = "procedure beep;\n";
  // An assertion and not an expectation, because the erase below would throw if find returned
  // npos. It also catches an empty result from read_file.
  ASSERT_NE(prims.find(beep), std::string::npos);
  // Takes out the first occurrence only, which leaves the file one entry short and otherwise
  // unchanged.
  prims.erase(prims.find(beep), beep.size());
  scratch.write("kepl_prims", prims);
  scratch.write("p.kepl", "do main;\nprocedure main is end;\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({"p.kepl"}, options);
  // The program itself is correct, so the message can only come from the count of entries. The
  // output ends with it: there is no "parse error" line as there is for a fault in a program.
  EXPECT_EQ(r.output,
            "parsing...\nreading p.kepl\nreading kepl_prims\n"
            "Error - Your kepl_prims file contains the wrong\n"
            "        number of entries. If you change this file,\n"
            "        then you must be careful not to change the\n"
            "        number or order of the entries in this file.\n"
            "        A correct version of kepl prims is neccessary\n"
            "        to run the program.\n");
  // Differs from the 1 of a parse error, so a caller can tell a damaged set-up from a faulty
  // program.
  EXPECT_EQ(r.status, 255);
}

TEST(ParseErrors, KeplPrimsMissing) {
  scratch_folder scratch;
  // Points at a folder in which this test writes no kepl_prims, so the search must come up empty.
  scratch.write("tslrc", "search_path = .\n");
  scratch.write("p.kepl", "do main;\nprocedure main is end;\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({"p.kepl"}, options);
  // The message names the tslrc that supplied the search folders, by its full path, so the
  // expected text is put together from the scratch folder's path. No "reading kepl_prims" line
  // appears, as that file was never opened.
  EXPECT_EQ(r.output,
            "parsing...\nreading p.kepl\n"
            "Error - can not find configuration file: kepl_prims\n"
            "        searched the folders named in " + scratch.path() + "/tslrc\n"
            "parse error\n");
  // Unlike a kepl_prims with the wrong number of entries, one that is not found counts as a parse
  // error, with the closing line and status 1.
  EXPECT_EQ(r.status, 1);
}
}  // namespace
