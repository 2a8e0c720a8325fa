/*
 * Runs the scanner over short sources written to a scratch file and compares the tokens that come
 * out with an expected list. Opening a source already scans its first token, so the loops look at
 * current_token before they call next_token. The open files, the console text and the keyword
 * table are global state, which the fixture clears between tests. Most cases go through
 * expect_tokens, which checks the kind first and then only the value that belongs to that kind.
 * The TokenKinds tests work without a source: they check the conversion from number to kind and
 * the printed form of a token.
 */
#include "base/console.h"
#include "lang/front/scanner.h"
#include "lang/front/source_files.h"
#include "test_support.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using tk = token_kind;

namespace {
// What one token must be: its kind and, for literals, identifiers and
// error tokens, its value.
struct expected_token {
  tk kind;
  double number = 0;  // integer or scalar value
  std::string text;   // identifier or string text, or the error character
};

// Joins the node chain of a string value into one text. A node has no terminator to look for, so
// the count comes from value.length: with 41 characters and nodes of 40, the first round appends
// 40 and the second appends 1.
std::string string_text(const string_value &value) {
  std::string text;
  int left = value.length;
  // The walk ends at the length or at the end of the chain, whichever comes first, so a chain too
  // short for its length gives a shorter text instead of following a null pointer.
  for (const string_node *node = value.first; node && left > 0; node = node->next) {
    int count = left < string_node_size ? left : string_node_size;
    text.append(node->chars, std::size_t(count));
    left -= count;
  }
  return text;
}

class Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_source_files();
    reset_console();
  }
  void TearDown() override {
    // The table is dropped here and not in open_source, so sources scanned one after another in a
    // test share the fixture's keyword state.
    free_keyword_table();
    reset_source_files();
    reset_console();
  }
  // Opens a file holding source and scans its first token.
  void open_source(const std::string &source) {
    // A test may open many sources in turn under the same file name. Dropping the earlier file
    // first makes each source start at include level 1 with its own line and column counts.
    reset_source_files();
    std::string path = scratch.write("src.kepl", source);
    ASSERT_TRUE(Open_file(path));
    init_scanner();
  }
  // Every token of source up to the first eof (not included).
  std::vector<token> scan(const std::string &source) {
    open_source(source);
    std::vector<token> tokens;
    // The limit of 1000 ends the loop even if eof is never reached; the wrong token count then
    // fails the test instead of hanging it. The token is copied before next_token replaces it.
    for (int i = 0; i < 1000 && current_token.kind != tk::eof; i++) {
      tokens.push_back(current_token);
      next_token();
    }
    return tokens;
  }
  void expect_tokens(const std::string &source, const std::vector<expected_token> &want) {
    std::vector<token> got = scan(source);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(got.size(), want.size()) << "source: " << source;
    for (std::size_t i = 0; i < want.size(); i++) {
      const token &t = got[i];
      const expected_token &w = want[i];
      // A wrong kind ends the check at once, because the value compared below is chosen by the
      // expected kind.
      ASSERT_EQ(t.kind, w.kind) << "source: " << source << ", token " << i;
      switch (w.kind) {
        case tk::integer_literal:
          // A double holds every 32-bit integer exactly, so even INT_MIN comes through the cast
          // unchanged.
          EXPECT_EQ(t.integer_value, int(w.number)) << source;
          break;
        case tk::scalar_literal:
          // EXPECT_FLOAT_EQ accepts close neighbours, and the largest finite float is a neighbour
          // of infinity. An overflowed scalar is therefore compared exactly.
          if (std::isinf(w.number))
            EXPECT_EQ(t.scalar_value, float(w.number)) << source;
          else
            EXPECT_FLOAT_EQ(t.scalar_value, float(w.number)) << source;
          break;
        case tk::identifier:
          EXPECT_EQ(t.identifier, w.text) << source;
          break;
        case tk::string_literal:
          EXPECT_EQ(string_text(t.string_text), w.text) << source;
          // The stored length is checked on its own, since string_text can stop early at the end
          // of the chain.
          EXPECT_EQ(t.string_text.length, int(w.text.size())) << source;
          break;
        case tk::error:
          EXPECT_EQ(t.error_char, w.text.at(0)) << source;
          break;
        default:
          break;
      }
    }
  }
  // Members are initialised in the order of declaration, so scratch has to stay above folder,
  // which refers to it.
  temp_folder scratch;
  const std::string &folder = scratch.path();
};

expected_token integer(double value) { return {tk::integer_literal, value, ""}; }
expected_token scalar(double value) { return {tk::scalar_literal, value, ""}; }
expected_token name(const std::string &text) { return {tk::identifier, 0, text}; }
expected_token text(const std::string &chars) { return {tk::string_literal, 0, chars}; }
// The text is exactly one character long whatever the byte is, which the at(0) in expect_tokens
// relies on.
expected_token error(char c) { return {tk::error, 0, std::string(1, c)}; }
expected_token op(tk kind) { return {kind, 0, ""}; }

TEST_F(Scanner, KeywordsInAnyCase) {
  expect_tokens("IF If iF if", {op(tk::if_), op(tk::if_), op(tk::if_), op(tk::if_)});
  expect_tokens("Counter COUNTER counter", {name("counter"), name("counter"), name("counter")});
  // The kinds var and type are spelled "external" and "enum" in a source, so the words "var" and
  // "type" are ordinary identifiers. In the same way chr_tok is the kind of the word "chr".
  expect_tokens("var type", {name("var"), name("type")});
  expect_tokens("external enum", {op(tk::var), op(tk::type)});
  expect_tokens("chr ord clamp chr_tok", {op(tk::chr_tok), op(tk::ord_tok), op(tk::clamp_tok),
                                          name("chr_tok")});
}

TEST_F(Scanner, EveryKeywordSpellingScansToItsKind) {
  // A set drops duplicates, so its size matches keyword_count only if no two kinds share a
  // spelling.
  std::set<std::string> words;
  for (int n = 0; n < token_kind_count; n++) {
    tk kind = tk(n);
    const char *word = keyword_spelling(kind);
    if (!word) continue;
    words.insert(word);
    std::string upper = word;
    // toupper is undefined for negative values other than EOF, hence the cast where char is
    // signed.
    for (char &c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    expect_tokens(std::string(word) + " " + upper, {op(kind), op(kind)});
  }
  EXPECT_EQ(words.size(), std::size_t(keyword_count));
  const std::set<std::string> odd = {"external", "enum", "chr", "ord", "smaller", "larger",
                                     "clamp", "arctan", "noise", "vnoise", "div", "mod", "dot",
                                     "sin", "min", "max", "is", "not"};
  for (const std::string &w : odd) EXPECT_EQ(words.count(w), 1u) << w;
  for (tk kind : {tk::integer_literal, tk::identifier, tk::left_paren, tk::plus, tk::power,
                  tk::error, tk::eof})
    EXPECT_EQ(keyword_spelling(kind), nullptr) << int(kind);
}

TEST_F(Scanner, Numbers) {
  struct number_case {
    const char *source;
    std::vector<expected_token> want;
  };
  // One dot after digits makes a scalar, but two dots are a range, so "1..5" must not be read as
  // "1." followed by ".5". An exponent counts only after a dot: "5E3" is the integer 5 and the
  // name e3, while "5.0E3" is 5000. When an exponent has no digits, the error token holds the
  // character found in their place. That character is not used up: "5.0ex" gives the error 'x' and
  // then the name x.
  const number_case cases[] = {
      {"0 7 123", {integer(0), integer(7), integer(123)}},
      {"1..5", {integer(1), op(tk::dot_dot), integer(5)}},
      {"[1..]", {op(tk::left_bracket), integer(1), op(tk::dot_dot), op(tk::right_bracket)}},
      {".5", {scalar(0.5)}},
      {"5.", {scalar(5.0)}},
      {"3.25", {scalar(3.25)}},
      {"5E3", {integer(5), name("e3")}},
      {"5.0E3", {scalar(5000)}},
      {"5.0e-2", {scalar(0.05)}},
      {"5.0e+2", {scalar(500)}},
      {"2.e1", {scalar(20)}},
      {"5.0e+ x", {error(' '), name("x")}},
      {"5.0e", {error(end_of_file_char)}},
      {"5.0ex", {error('x'), name("x")}},
      {". ..", {op(tk::period), op(tk::dot_dot)}},
      {"...", {op(tk::dot_dot), op(tk::period)}},
      {"x.y", {name("x"), op(tk::period), name("y")}},
      {"2147483647", {integer(INT_MAX)}},
      {"2147483648", {integer(INT_MIN)}},   // wraps in 32 bits
      {"4294967297", {integer(1)}},
      {"-2147483648", {integer(INT_MIN)}},
      // A scalar's whole part does not wrap.
      {"2147483647.5", {scalar(2147483647.5)}},
      {"2147483648.0", {scalar(2147483648.0)}},
      {"4294967297.0", {scalar(4294967297.0)}},
      {"100000000000000000000.0", {scalar(1e20)}},
      {"-100000000000000000000.25e-10", {scalar(-1e10)}},
      {"5.0e999999999", {scalar(HUGE_VAL)}},
      {"5.0e-999999999", {scalar(0)}},
      {"0.0e999999999", {scalar(0)}},
  };
  // Integers wrap modulo 2 to the power 32: 4294967297 is 4294967296 + 1 and gives 1. 2147483648
  // wraps to INT_MIN, and its negation is INT_MIN again. Scalars overflow to infinity, yet
  // "0.0e999999999" has to stay 0 and not become the NaN of zero times infinity.
  for (const number_case &c : cases) expect_tokens(c.source, c.want);
}

TEST_F(Scanner, NumbersAcrossTheReadBuffersEnd) {
  // The file is read 2000 bytes at a time; the dots of "1..5" and a
  // number's digits may straddle a refill.
  for (int pad = 1995; pad <= 2000; pad++) {
    // With 1995 blanks "1..5" still fits in the first 2000 bytes. With 1998 the first dot is the
    // last byte of that read and the second dot comes from the next one; with 2000 the whole text
    // lies behind the refill.
    std::string blanks(std::size_t(pad), ' ');
    expect_tokens(blanks + "1..5", {integer(1), op(tk::dot_dot), integer(5)});
    expect_tokens(blanks + "-12.75e1", {scalar(-127.5)});
  }
}

TEST_F(Scanner, MinusBeforeANumberNegatesIt) {
  struct minus_case {
    const char *source;
    std::vector<expected_token> want;
  };
  // A minus joins the number only when the number follows directly, and what stands before it does
  // not matter: "x-1" is x and -1, with no minus operator, while "x - 1" has three tokens. In
  // "--1" the first minus is followed by another minus, so it stays an operator and the second one
  // joins the 1.
  const minus_case cases[] = {
      {"x-1", {name("x"), integer(-1)}},
      {"x - 1", {name("x"), op(tk::minus), integer(1)}},
      {"-.5", {scalar(-0.5)}},
      {"-2.5e1", {scalar(-25)}},
      {"-3..4", {integer(-3), op(tk::dot_dot), integer(4)}},
      // A dot that starts no number keeps its minus.
      {"-..", {op(tk::minus), op(tk::dot_dot)}},
      {"-.x", {op(tk::minus), op(tk::period), name("x")}},
      {"--1", {op(tk::minus), integer(-1)}},
      {"-.", {op(tk::minus), op(tk::period)}},
      {"-", {op(tk::minus)}},
  };
  for (const minus_case &c : cases) expect_tokens(c.source, c.want);
}

TEST_F(Scanner, Operators) {
  expect_tokens("( ) [ ] ; : := . , > < = <> >= <= + - * / ^",
                {op(tk::left_paren), op(tk::right_paren), op(tk::left_bracket),
                 op(tk::right_bracket), op(tk::semicolon), op(tk::colon), op(tk::assign),
                 op(tk::period), op(tk::comma), op(tk::greater), op(tk::less), op(tk::equal),
                 op(tk::not_equal), op(tk::greater_equal), op(tk::less_equal), op(tk::plus),
                 op(tk::minus), op(tk::times), op(tk::divide), op(tk::power)});
  // Without blanks the longer operator wins, so "<=" is never split into "<" and "=". A blank does
  // split it, as ": =" shows, and "><" is no operator at all.
  expect_tokens("a:=b<=c<>d>=e", {name("a"), op(tk::assign), name("b"), op(tk::less_equal),
                                  name("c"), op(tk::not_equal), name("d"),
                                  op(tk::greater_equal), name("e")});
  expect_tokens(": =", {op(tk::colon), op(tk::equal)});
  expect_tokens("><", {op(tk::greater), op(tk::less)});
}

TEST_F(Scanner, IdentifierLength) {
  // 39 characters is the longest name accepted. The fortieth turns the word into an error token,
  // even when nothing but a blank or the end of the file follows.
  std::string i39(39, 'a'), i40(40, 'b');
  expect_tokens(i39 + " x", {name(i39), name("x")});
  expect_tokens(i40 + " x", {error(' '), name("x")});
  expect_tokens(i40, {error(end_of_file_char)});
  // The character after the first 40 is the error value; the rest of the
  // word is a new token.
  expect_tokens(i40 + "XYZ;", {error('X'), name("yz"), op(tk::semicolon)});
  // A digit can not start a name, so "9a" splits into 9 and a.
  expect_tokens("_a9_ 9a", {name("_a9_"), integer(9), name("a")});
}

TEST_F(Scanner, Strings) {
  std::string s40(40, 's'), s41;
  for (int i = 0; i < 41; i++) s41 += char('a' + i % 26);
  expect_tokens("'abc' ''", {text("abc"), text("")});
  expect_tokens("'" + s40 + "'", {text(s40)});
  expect_tokens("'" + s41 + "'x", {text(s41), name("x")});
  // Line ends and braces inside quotes are kept as they are; a brace there opens no comment.
  expect_tokens("'Two\r\nLines { not a comment }'", {text("Two\r\nLines { not a comment }")});
  expect_tokens("'unterminated", {error(end_of_file_char)});

  std::vector<token> got = scan("'" + s41 + "'");
  ASSERT_EQ(got.size(), 1u);
  const string_value &value = got[0].string_text;
  ASSERT_NE(value.first, nullptr);
  // The 41st character needs a second node, which must be both the successor of the first and the
  // last of the chain.
  EXPECT_EQ(value.first->next, value.last);
  EXPECT_EQ(value.last->next, nullptr);
  got = scan("'" + s40 + "'");
  // Exactly 40 characters fill one node, and no empty node is added behind it.
  EXPECT_EQ(got[0].string_text.first, got[0].string_text.last);
}

TEST_F(Scanner, CommentsAndWhiteSpace) {
  expect_tokens("{a {b} c} x", {name("x")});
  expect_tokens("a{}b", {name("a"), name("b")});
  // The inner brace pair closes only the inner comment, so the outer one runs to the end of the
  // file and x is lost in it.
  expect_tokens("{a {b} c x", {});
  // The length is given because a zero byte would otherwise end the text. The eight bytes include
  // the zero between a and b and the one that terminates the literal, and both are skipped like
  // blanks.
  expect_tokens(std::string("\t\r\n a\0b", 8), {name("a"), name("b")});
  expect_tokens("} x", {error('}'), name("x")});
}

TEST_F(Scanner, BadCharacters) {
  expect_tokens("# ! \" ~ ` ?", {error('#'), error('!'), error('"'), error('~'), error('`'),
                                 error('?')});
  // Bytes above 127 are no letters: the first one ends the name caf, and each gives an error token
  // of its own.
  expect_tokens("caf\xe9 \x80\xff", {name("caf"), error('\xe9'), error('\x80'), error('\xff')});
  // The byte 4 ends the file.
  expect_tokens("a\x04 b", {name("a")});
}

TEST_F(Scanner, EndOfFileRepeats) {
  open_source("x");
  EXPECT_EQ(current_token.kind, tk::identifier);
  for (int i = 0; i < 3; i++) {
    next_token();
    EXPECT_EQ(current_token.kind, tk::eof);
    EXPECT_EQ(current_char, end_of_file_char);
  }
  open_source("");
  EXPECT_EQ(current_token.kind, tk::eof);
}

TEST_F(Scanner, TokenColumns) {
  struct column_case {
    const char *source;
    std::vector<int> columns;  // of each token, eof included
  };
  // Columns start at 1 and start again after a line end. In the first case cd is at 5, x on the
  // second line at 3, ":=" at 4, 1 at 6 and eof at 7, one past the last character.
  const column_case cases[] = {
      {"ab  cd\r\n  x:=1", {1, 5, 3, 4, 6, 7}},
      {"a 12..34", {1, 3, 5, 7, 9}},
      {"a -.. b", {1, 3, 4, 7, 8}},
      {"{c} 'str' z", {5, 11, 12}},
  };
  for (const column_case &c : cases) {
    open_source(c.source);
    std::vector<int> columns = {token_column()};
    while (current_token.kind != tk::eof && columns.size() < 20) {
      next_token();
      columns.push_back(token_column());
    }
    EXPECT_EQ(columns, c.columns) << c.source;
  }
  // The dots of a range are not read twice into the line.
  open_source("a 12..34");
  while (current_token.kind != tk::eof) next_token();
  // The text of the line starts at index 1, and at eof line_column is one past its end: 9 - 1
  // gives the 8 characters of "a 12..34".
  EXPECT_EQ(std::string(line_text + 1, std::size_t(line_column - 1)), "a 12..34");
}

TEST_F(Scanner, ReadingMessageOnTheFirstStep) {
  open_source("a b");
  std::string console = console_text();
  EXPECT_EQ(console, "reading " + folder + "/src.kepl\r\n");
  EXPECT_EQ(include_level, 1);
}

TEST_F(Scanner, TakeTokenReturnsTheCurrentAndMovesOn) {
  open_source("first 2");
  // The returned token is a copy from before the step, so it still holds "first" when
  // current_token is already the 2.
  token t = take_token();
  EXPECT_EQ(t.kind, tk::identifier);
  EXPECT_EQ(t.identifier, "first");
  EXPECT_EQ(current_token.kind, tk::integer_literal);
  EXPECT_EQ(current_token.integer_value, 2);
}

TEST_F(Scanner, TakeCharSteps) {
  open_source("pq");  // the first token is scanned: the file is at its end
  EXPECT_EQ(take_char(), end_of_file_char);
  EXPECT_EQ(current_char, end_of_file_char);
}

TEST_F(Scanner, RescanAfterFreeingTheKeywordTable) {
  expect_tokens("while", {op(tk::while_)});
  // Freeing twice in a row must do no harm, and the next init_scanner must make the keywords known
  // again.
  free_keyword_table();
  free_keyword_table();
  expect_tokens("while", {op(tk::while_)});
}

TEST(TokenKinds, ToTokenKind) {
  reset_console();
  for (int n = 0; n < token_kind_count; n++) EXPECT_EQ(int(to_token_kind(n)), n);
  EXPECT_EQ(console_text(), "");
  // A number that belongs to no kind gives tk::error and one console line; the valid numbers above
  // must print nothing.
  EXPECT_EQ(to_token_kind(108), tk::error);
  EXPECT_EQ(to_token_kind(-1), tk::error);
  EXPECT_EQ(console_text(),
            "Error - no token_kind of value 108\r\nError - no token_kind of value -1\r\n");
  reset_console();
}

TEST(TokenKinds, Printer) {
  token t{};
  struct print_case {
    tk kind;
    const char *printed;
  };
  // The printer uses names of its own and not the source spelling: the kind scanned from "enum"
  // prints as "type", and the one scanned from "chr" as "chr_tok".
  const print_case plain[] = {
      {tk::is, "is"},         {tk::var, "var"},           {tk::type, "type"},
      {tk::if_, "if"},        {tk::end_, "end"},          {tk::assign, ":="},
      {tk::dot_dot, ".."},    {tk::not_equal, "<>"},      {tk::power, "^"},
      {tk::div_, "div"},      {tk::chr_tok, "chr_tok"},   {tk::vnoise_tok, "vnoise_tok"},
      {tk::min_, "min"},      {tk::max_, "max"},          {tk::eof, "eof"},
      {tk::left_paren, "("},  {tk::period, "."},          {tk::perpendicular, "perpendicular"},
  };
  for (const print_case &c : plain) {
    reset_console();
    t.kind = c.kind;
    print_token_kind(t);
    console_flush();
    EXPECT_EQ(console_text(), c.printed);
  }
  reset_console();
  t.kind = tk::integer_literal;
  t.integer_value = -42;
  print_token_kind(t);
  EXPECT_EQ(console_text(), "<integer> =          -42");
  reset_console();
  t.kind = tk::scalar_literal;
  t.scalar_value = 0.5f;
  print_token_kind(t);
  EXPECT_EQ(console_text(), "<scalar> =  5.00000E-01");
  reset_console();
  t.kind = tk::identifier;
  t.identifier = "abc";
  print_token_kind(t);
  EXPECT_EQ(console_text(), "<identifier> = abc");
  reset_console();
  t.kind = tk::error;
  t.error_char = '#';
  print_token_kind(t);
  EXPECT_EQ(console_text(), "<error> = #");
  reset_console();
  t.kind = tk::string_literal;
  // The string value has to be cleared before the first append, and its nodes are freed by hand at
  // the end of the test.
  clear_string_value(&t.string_text);
  for (char c : std::string("hello")) append_string_char(&t.string_text, c);
  print_token_kind(t);
  console_flush();
  EXPECT_EQ(console_text(), "<string> = hello");
  free_string_value(&t.string_text);
  reset_console();
}

TEST(TokenKinds, PrinterStopsOnAnUnknownKind) {
  stop_result r = run_to_stop([] {
    token t{};
    // The cast makes a kind that the printer has no case for. This ends the program with status 3,
    // so the call runs inside run_to_stop.
    t.kind = static_cast<tk>(200);
    print_token_kind(t);
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("Case value not handled on line"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("tokens.cpp"), std::string::npos) << r.output;
}
}  // namespace
