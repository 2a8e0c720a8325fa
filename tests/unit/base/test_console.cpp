#include "base/console.h"

#include <gtest/gtest.h>
#include <string>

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
}  // namespace
