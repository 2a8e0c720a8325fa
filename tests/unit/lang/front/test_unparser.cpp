/*
 * Parses small programs, unparses them and compares the text printed with the text expected. One
 * helper does the parsing and captures standard output, where the unparser writes. One test looks
 * for a single declaration inside that output, the other compares the whole of it, layout
 * included.
 */
#include "lang/front/unparser.h"
#include "parse_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// The unparsed text of everything the program declares.
std::string unparsed(const std::string &program) {
  parsed_program p = parse_text(program);
  EXPECT_TRUE(p.ok) << p.console;
  // EXPECT_TRUE records a failure but goes on, so this return is what keeps a tree from a failed
  // parse away from the unparser.
  if (!p.ok) return "";
  testing::internal::CaptureStdout();
  unparse_program(p.root);
  std::string text;
  // GetCapturedStdout ends the capture and is evaluated once, before the loop. Carriage returns
  // are dropped so that expected texts can use plain \n.
  for (char c : testing::internal::GetCapturedStdout())
    if (c != '\r') text += c;
  return text;
}

// The unparser is the parser's oracle: binary operators come out fully
// parenthesised, so the text shows the grouping the parser chose.
TEST(Unparser, ExpressionsShowTheirGrouping) {
  struct grouping_case {
    const char *type, *text, *expected;
  };
  const grouping_case cases[] = {
      {"boolean", "not bx = y and z", "not(((bx = y) and z))"},
      {"boolean", "a < b < c", "((a < b) and (b < c))"},
      {"boolean", "a < b < c < d", "(((a < b) and (b < c)) and (c < d))"},
      {"scalar", "sin x + 1", "(sin(x) + 1.0)"},
      {"scalar", "sin (x + 1)", "sin((x + 1.0))"},
      {"scalar", "a - b * c", "(a - (b * c))"},
      {"scalar", "a / b / c", "((a / b) / c)"},
      {"vector", "1 2 3", "<1.0,2.0,3.0>"},
      {"vector", "x 0 -1", "<x,0.0,-1.0>"},
      {"vector", "w cross w * 2", "((w cross w) * 2.0)"},
      {"boolean", "bx <> true", "(bx<>true)"},
      {"integer", "7 div 2 mod 3", "((7 div 2) mod 3)"},
      {"scalar", "clamp a b c", "clamp(a,b,c)"},
      {"scalar", "-x ^ 2", "(-x ^ 2.0)"},  // the negated primary is the base
  };
  for (const grouping_case &c : cases) {
    std::string program = std::string("do main;\n") +
                          "scalar a = 1, b = 2, c = 3, d = 4, x = 0;\n"
                          "boolean y = true, z = false, bx = true;\n"
                          "vector w = 0 0 1;\n" +
                          c.type + " r = " + c.text + ";\nprocedure main is end;\n";
    std::string text = unparsed(program);
    // Searching for the type, the name and the closing semicolon together means a longer or
    // differently grouped expression cannot match by containing the expected one.
    std::string line = std::string(c.type) + " r = " + c.expected + ";\n";
    EXPECT_NE(text.find(line), std::string::npos) << c.text << "\n" << text;
  }
}

// The output is normalised source, not a copy: "do main;" is missing, "1 .. n" loses its blanks,
// conditions gain parentheses and each nesting level indents by five columns.
TEST(Unparser, ProgramsComeBackAsSource) {
  std::string text = unparsed(
      "do main;\n"
      "const integer n = 3;\n"
      "procedure main is\n"
      "  integer i = 0;\n"
      "  scalar list[1..n];\n"
      "  for i = 1 .. n do\n"
      "    if i = 2 then writeln 'two'; else write i; end;\n"
      "  end;\n"
      "  while i > 0 do i = i - 1; end;\n"
      "end;\n");
  EXPECT_EQ(text,
            "const integer n = 3;\n"
            "procedure main\n"
            "is\n"
            "     integer i = 0;\n"
            "     scalar list[1..n];\n"
            "     for i = 1..n do\n"
            "          if (i = 2) then \n"
            "               writeln'two';\n"
            "          else \n"
            "               write i;\n"
            "          end;\n"
            "     end;\n"
            "     while (i > 0) do\n"
            "          i = (i - 1);\n"
            "     end;\n"
            "end;\n");
}
}  // namespace
