#include "base/console.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_console(); }
  void TearDown() override { reset_console(); }
};

TEST_F(ConsoleTest, LineEndsBecomeCrLf) {
  EXPECT_EQ(console_printf("a\nb%d\n", 7), 5);
  EXPECT_EQ(console_text(), "a\r\nb7\r\n");
}

TEST_F(ConsoleTest, LongTextIsFormattedWhole) {
  std::string long_text(3000, 'x');
  EXPECT_EQ(console_printf("%s", long_text.c_str()), 3000);
  EXPECT_EQ(console_text(), long_text);
}

TEST_F(ConsoleTest, AllTextIsKept) {
  std::string block(100, 'a');
  for (int i = 0; i < 50; i++) console_printf("%s", block.c_str());
  EXPECT_EQ(console_text().size(), 5000u);
  console_printf("b\n");
  for (int i = 0; i < 500; i++) console_printf("%s", block.c_str());
  console_printf("c");
  ASSERT_EQ(console_text().size(), 5000u + 3u + 50000u + 1u);
  EXPECT_EQ(console_text().substr(0, 100), block);
  EXPECT_EQ(console_text().substr(5000, 3), "b\r\n");
  EXPECT_EQ(console_text().back(), 'c');
}

TEST_F(ConsoleTest, PutcHoldsUpToSixtyFourCharacters) {
  for (int i = 0; i < 63; i++) console_putc('x');
  EXPECT_EQ(console_text(), "");
  console_putc('y');
  EXPECT_EQ(console_text(), std::string(63, 'x') + "y");
  console_putc('z');
  console_putc('\n');
  EXPECT_EQ(console_text().substr(64), "z\r\n");
}

TEST_F(ConsoleTest, PrintfWritesThePendingLineFirst) {
  console_putc('p');
  console_printf("q");
  EXPECT_EQ(console_text(), "pq");
}

// Characters put in a run hold and end the pending line exactly as one
// console_putc each would: at 64 characters and at each line end.
TEST_F(ConsoleTest, PutCharsHoldsTheLineAsPutcDoes) {
  std::string run = std::string(60, 'a') + "bcdefg\nhi";
  console_put_chars(run.data(), 10);
  EXPECT_EQ(console_text(), "");
  console_put_chars(run.data() + 10, run.size() - 10);
  EXPECT_EQ(console_text(), std::string(60, 'a') + "bcde" + "fg\r\n");
  console_flush();
  EXPECT_EQ(console_text(), std::string(60, 'a') + "bcdefg\r\nhi");
  console_put_chars("x", 0);
  console_flush();
  EXPECT_EQ(console_text().size(), 60u + 6u + 2u + 2u);
}

// A text put whole comes after the pending line, at once, with its NUL
// characters and its line ends, short or long.
TEST_F(ConsoleTest, PutTextWritesAfterThePendingLine) {
  console_putc('p');
  console_put_text("1\n2\0", 4);
  EXPECT_EQ(console_text(), std::string("p1\r\n2\0", 6));
  std::string long_text(1000, 'l');
  console_putc('q');
  console_put_text(long_text.data(), long_text.size());
  EXPECT_EQ(console_text().substr(6), "q" + long_text);
  console_put_text("", 0);
  EXPECT_EQ(console_text().size(), 6u + 1u + 1000u);
}

TEST_F(ConsoleTest, PutTextAndCharsAreHeldOnAThreadThatHoldsWrites) {
  std::string held;
  std::thread([&held] {
    hold_console_writes(&held);
    console_put_chars("ab\n", 3);
    console_put_text("7", 1);
    hold_console_writes(nullptr);
  }).join();
  EXPECT_EQ(console_text(), "");
  EXPECT_EQ(held, "ab\n7");
}
}  // namespace

namespace {
// Writes held on another thread reach the console only when written
// there, as they would have been (NUL characters and the pending line's
// order alike); dropped writes reach it not at all.
TEST_F(ConsoleTest, HeldWritesAreWrittenLaterAsTheyCame) {
  std::string held;
  std::thread([&held] {
    hold_console_writes(&held);
    console_printf("one %d\n", 1);
    console_putc('t');
    console_putc('\0');
    console_putc('o');
    hold_console_writes(nullptr);
  }).join();
  EXPECT_EQ(console_text(), "");
  EXPECT_EQ(held, std::string("one 1\nt\0o", 9));
  console_putc('p');
  console_write(held);
  EXPECT_EQ(console_text(), std::string("pone 1\r\nt\0o", 11));
  console_printf("!");
  EXPECT_EQ(console_text(), std::string("pone 1\r\nt\0o!", 12));
}
}  // namespace
