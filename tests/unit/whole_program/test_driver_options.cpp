/*
 * Checks how a starting frame is read from text and how tslrc in the current folder sets the
 * search paths. The rc tests make a scratch folder current, call read_rc_file and inspect the
 * paths it leaves. Those paths and the current folder belong to the whole process, so the fixture
 * puts both back after each test.
 */
#include "base/search_paths.h"
#include "app/driver.h"
#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
TEST(StartingFrame, OnlyTextThatPrintsBackCounts) {
  struct frame_case {
    const char *text;
    int frame;
  };
  const frame_case cases[] = {
      {"12", 12}, {"-3", -3}, {"0", 0}, {"007", 0}, {"+5", 0}, {"5x", 0}, {"", 0},
      {"abc", 0}, {" 4", 0}, {"2147483646", 2147483646}, {"-2147483648", -2147483647 - 1},
      // The largest int leaves no frame after the first: refused.
      {"2147483647", 0},
      {"2147483648", 0}, {"99999999999999999999", 0},
  };
  for (const frame_case &c : cases) EXPECT_EQ(read_starting_frame(c.text), c.frame) << c.text;
}

// The rc file read from a folder of its own; the current folder is
// restored afterwards.
class RcFile : public ::testing::Test {
 protected:
  void SetUp() override { old = fs::current_path().string(); }
  void TearDown() override {
    // Leaves the scratch folder before its destructor, which runs after TearDown, removes it.
    fs::current_path(old);
    reset_search_paths();
  }
  temp_folder scratch;
  // Bound to scratch, so it must be declared after it.
  const std::string &root = scratch.path();
  std::string old;
};

TEST_F(RcFile, TheLastSearchPathLineWins) {
  std::ofstream(root + "/tslrc") << "search_path = /first\nsearch_path = /a\\b  c/d\nother\n";
  fs::current_path(root);
  read_rc_file();
  // The later line replaces /first, the backslash becomes a slash and the double space adds no
  // empty entry.
  EXPECT_EQ(search_paths(), (std::vector<std::string>{"/a/b", "c/d"}));
}

TEST_F(RcFile, SearchFoldersFindFilesInSubfolders) {
  fs::create_directories(root + "/lib/shapes");
  std::ofstream(root + "/lib/shapes/kepl_prims") << "x";
  std::ofstream(root + "/tslrc") << "search_path = " << root << "/none " << root << "/lib\n";
  fs::current_path(root);
  read_rc_file();
  std::string found;
  ASSERT_TRUE(find_in_search_paths("kepl_prims", &found));
  EXPECT_EQ(found, root + "/lib/shapes/kepl_prims");
  EXPECT_FALSE(find_in_search_paths("absent", &found));
  // A failed search also clears the name found before.
  EXPECT_EQ(found, "");
}

TEST_F(RcFile, NoSearchPathStopsWithStatusOne) {
  std::ofstream(root + "/tslrc") << "searchpath = /x\n";
  fs::current_path(root);
  stop_result r = run_to_stop([] { read_rc_file(); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "tslrc contains no search_path\n");
}

TEST_F(RcFile, WithoutRcFileTheProgramsParentFolderIsSearched) {
  fs::current_path(root);
  read_rc_file();
  std::string own = program_path();
  ASSERT_EQ(search_paths().size(), 1u);
  // Keeps the slash: a program at /x/bin/tsl gives /x/bin/.. here.
  EXPECT_EQ(search_paths()[0], own.substr(0, own.rfind('/') + 1) + "..");
}
}  // namespace
