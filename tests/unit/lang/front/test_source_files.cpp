#include "base/console.h"
#include "lang/front/source_files.h"
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
class SourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_source_files();
    reset_console();
  }
  void TearDown() override {
    reset_source_files();
    reset_console();
  }
  std::string write(const std::string &name, const std::string &text) {
    return scratch.write(name, text);
  }
  // Steps through the current file with the tracking step until its end.
  std::string read_all() {
    std::string text;
    while (current_char != end_of_file_char) {
      text += current_char;
      advance_source_char();
    }
    return text;
  }
  // Advances to just before the first occurrence of marker and returns
  // the error report that a token starting there would give.
  std::string report_at(char marker) {
    while (current_char != marker && current_char != end_of_file_char) advance_source_char();
    token_col = line_column;
    reset_console();
    report_char_error(current_line_number(), token_col, current_file_name());
    echo_source_line();
    return console_text();
  }
  temp_folder scratch;
  const std::string &folder = scratch.path();
};

TEST_F(SourceFiles, ExactBufferMultipleDeliversEveryByteThenTheEnd) {
  for (int size : {1999, 2000, 2001, 4000}) {
    std::string text;
    for (int i = 0; i < size; i++) text += char('a' + i % 26);
    ASSERT_TRUE(Open_file(write("f.kepl", text)));
    EXPECT_EQ(read_all(), text) << size;
    advance_source_char();  // staying at the end
    EXPECT_EQ(current_char, end_of_file_char);
    close_all_files();
  }
}

TEST_F(SourceFiles, ByteFourEndsTheFile) {
  ASSERT_TRUE(Open_file(write("f.kepl", std::string("ab\x04" "cd"))));
  EXPECT_EQ(read_all(), "ab");
}

TEST_F(SourceFiles, UngetPushesBack) {
  ASSERT_TRUE(Open_file(write("f.kepl", "xyz")));
  next_file_char();
  EXPECT_EQ(current_char, 'y');
  EXPECT_EQ(file_char_count(), 2);
  unget_file_char('x');
  EXPECT_EQ(current_char, 'x');
  EXPECT_EQ(file_char_count(), 1);
  next_file_char();
  EXPECT_EQ(current_char, 'x');
  next_file_char();
  EXPECT_EQ(current_char, 'z');
}

TEST_F(SourceFiles, MissingFileLeavesTheStackUnchanged) {
  ASSERT_TRUE(Open_file(write("main.kepl", "m")));
  EXPECT_FALSE(Open_file(folder + "/nothing.kepl"));
  EXPECT_EQ(current_file_name(), folder + "/main.kepl");
  EXPECT_EQ(current_char, 'm');
}

TEST_F(SourceFiles, ShortFormIsTheUpperCaseEightThreeName) {
  EXPECT_EQ(short_file_name("kepl_prims"), "KEPL_PRI");
  EXPECT_EQ(short_file_name("abcdefghijkl.kepl"), "ABCDEFGH.KEP");
  EXPECT_EQ(short_file_name("a.b.c"), "A.B.C");
  EXPECT_EQ(short_file_name("x"), "X");
}

TEST_F(SourceFiles, OpensThroughTheShortFormAndReportsIt) {
  write("ABCDEFGH.KEP", "q");
  std::string long_name = folder + "/abcdefghijkl.kepl";
  // The 8.3 cut applies to the whole text, folder included, so open from
  // inside the folder.
  std::string old = fs::current_path().string();
  fs::current_path(folder);
  bool opened = Open_file("abcdefghijkl.kepl");
  fs::current_path(old);
  ASSERT_TRUE(opened);
  EXPECT_EQ(current_file_name(), "ABCDEFGH.KEP");
  EXPECT_EQ(current_char, 'q');
}

TEST_F(SourceFiles, IncludeResumesWithTheSavedCharacterAndLevel) {
  ASSERT_TRUE(Open_file(write("main.kepl", "ab\ncd")));
  advance_source_char();  // "reading" main, now at 'b'
  advance_source_char();  // now at '\n'
  advance_source_char();  // line 2, at 'c'
  EXPECT_EQ(current_line_number(), 2);
  ASSERT_TRUE(Open_file(write("inc.kepl", "x\ny\nz")));
  EXPECT_EQ(read_all(), "x\ny\nz");
  // At its end the included file keeps its level and its last line, for
  // an error met there; closing it returns to the including file's.
  EXPECT_EQ(include_level, 2);
  EXPECT_EQ(current_line_number(), 3);
  EXPECT_EQ(std::string(line_text + 1, std::size_t(line_column - 1)), "z");
  close_file();
  EXPECT_EQ(include_level, 1);
  EXPECT_EQ(current_char, 'c');
  EXPECT_EQ(current_line_number(), 2);
  EXPECT_EQ(read_all(), "cd");
  std::string log = console_text();
  EXPECT_NE(log.find("reading " + folder + "/main.kepl\r\n"), std::string::npos);
  EXPECT_NE(log.find("reading " + folder + "/inc.kepl\r\n"), std::string::npos);
}

// Every kind of line end counts one line, and the echo shows the line up
// to the current character with the caret under the token.
TEST_F(SourceFiles, ErrorPositionsInEveryLineEndStyle) {
  struct position_case {
    const char *name;
    std::string text;
  };
  const position_case cases[] = {
      {"lf", "one\ntwo\n\tx = @;\n"},
      {"crlf", "one\r\ntwo\r\n\tx = @;\r\n"},
      {"cr", "one\rtwo\r\tx = @;\r"},
      {"blank lines lf", "\n\n\tx = @;"},
      {"blank lines crlf", "\r\n\r\n\tx = @;"},
  };
  for (const position_case &c : cases) {
    std::string path = write("p.kepl", c.text);
    ASSERT_TRUE(Open_file(path));
    std::string report = report_at('@');
    EXPECT_EQ(report, "Error on char #6 line #3 of file " + path + "\r\n\tx = \r\n\t    ^\r\n")
        << c.name;
    close_all_files();
  }
}

TEST_F(SourceFiles, LongLinesWrapInTheEcho) {
  std::string line(130, 'a');
  line += "@";
  std::string path = write("w.kepl", line);
  ASSERT_TRUE(Open_file(path));
  std::string report = report_at('@');
  EXPECT_EQ(report, "Error on char #3 line #1 of file " + path + "\r\naa\r\n  ^\r\n");
}

TEST_F(SourceFiles, SeventeenthNestedFileTakesLevelOneAgain) {
  for (int i = 0; i < 17; i++) {
    ASSERT_TRUE(Open_file(write("n" + std::to_string(i), "ab")));
    advance_source_char();
  }
  EXPECT_EQ(include_level, 1);
}
}  // namespace

namespace {
// A file that opens but refuses every read (the process's own memory
// file) is refused like a missing one; a file longer than any single
// read still arrives whole.
TEST_F(SourceFiles, UnreadableFileLeavesTheStackUnchangedAndLongFilesArriveWhole) {
  ASSERT_TRUE(Open_file(write("main.kepl", "m")));
  EXPECT_FALSE(Open_file("/proc/self/mem"));
  EXPECT_EQ(current_file_name(), folder + "/main.kepl");
  EXPECT_EQ(current_char, 'm');
  std::string text;
  for (int i = 0; i < 70001; i++) text += char('a' + i % 23);
  ASSERT_TRUE(Open_file(write("long.kepl", text)));
  EXPECT_EQ(read_all(), text);
}
}  // namespace
