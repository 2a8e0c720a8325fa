/*
 * Puts unusable input files of several kinds on disk and checks the words input_file_reason gives
 * for each, an empty string meaning the file will do. The last test covers how such words become
 * printed lines.
 */
#include "base/file_reasons.h"
#include "test_support.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Every kind of file that is no use as input, and one that is.
TEST(FileReasons, EachFileGivesItsReason) {
  temp_folder scratch;
  const std::string &root = scratch.path();
  scratch.write("text.kepl", "do main;\n");
  scratch.write("empty.kepl", "");
  scratch.write("folder/inside", "x");
  // Nothing writes to this fifo, so a plain blocking open for reading would hang the test instead
  // of giving a reason.
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0600), 0);
  struct reason_case {
    std::string path;
    std::string reason;
  };
  // text.kepl/below uses a regular file as a folder, which the system reports as ENOTDIR rather
  // than as a missing file.
  const reason_case cases[] = {
      {root + "/text.kepl", ""},
      {root + "/empty.kepl", "is empty"},
      {root + "/missing.kepl", "no such file or directory"},
      {root + "/folder", "is a folder"},
      {root + "/fifo", "is not a regular file"},
      {root + "/text.kepl/below", "not a directory"},
      {"/dev/null", "is not a regular file"},
      {"/proc/self/mem", "input/output error"},  // opens, refuses reads
  };
  for (const reason_case &c : cases) EXPECT_EQ(input_file_reason(c.path), c.reason) << c.path;
}

TEST(FileReasons, UnreadableFileIsDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  temp_folder scratch;
  std::string path = scratch.write("locked.kepl", "do main;\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  EXPECT_EQ(input_file_reason(path), "permission denied");
}

TEST(FileReasons, ReasonLinesAreIndentedContinuations) {
  // Without a path the colon goes too, leaving the eight-space indent and the reason.
  EXPECT_EQ(reason_line("", "is empty"), "        is empty\n");
  EXPECT_EQ(reason_line("/a/b.tga", "is empty"), "        /a/b.tga: is empty\n");
  EXPECT_EQ(error_number_reason(EISDIR), "is a folder");
  EXPECT_EQ(error_number_reason(EACCES), "permission denied");
}
}  // namespace
