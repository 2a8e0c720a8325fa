/*
 * Runs find_file_in_tree and find_rc_folder against real folders built in a scratch folder, then
 * checks the splitting of search path text by itself. Files are laid out with touch or
 * std::filesystem, and the path handed back through the pointer is compared. Adding or deleting a
 * file midway shows which hit wins next.
 */
#include "base/search_paths.h"
#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
class SearchPaths : public ::testing::Test {
 protected:
  void touch(const std::string &relative) { scratch.write(relative, "x"); }
  temp_folder scratch;
  // scratch has to stay declared above this line: members are initialised in declaration order,
  // and path() is called on it here.
  const std::string &root = scratch.path();
};

TEST_F(SearchPaths, FilesBeforeSubfoldersInNameOrder) {
  touch("b/target");
  touch("a/deep/target");
  std::string found;
  // a sorts before b, so the deeper a/deep/target beats b/target: one subfolder is walked down
  // before the next is looked at.
  ASSERT_TRUE(find_file_in_tree(root, "target", &found, true));
  EXPECT_EQ(found, root + "/a/deep/target");
  touch("target");
  ASSERT_TRUE(find_file_in_tree(root, "target", &found, true));
  EXPECT_EQ(found, root + "/target");
}

TEST_F(SearchPaths, FolderNamedLikeTheFileIsPassedOver) {
  fs::create_directories(fs::path(root) / "kepl_prims");
  touch("kepl_prims/kepl_prims");
  std::string found;
  // With the last argument false the search stays in root itself, where the name belongs to a
  // folder.
  EXPECT_FALSE(find_file_in_tree(root, "kepl_prims", &found, false));
  ASSERT_TRUE(find_file_in_tree(root, "kepl_prims", &found, true));
  EXPECT_EQ(found, root + "/kepl_prims/kepl_prims");
}

TEST_F(SearchPaths, NamesMatchExactlyAndLinksToFoldersAreNotFollowed) {
  touch("other/Target");
  touch("elsewhere/target");
  fs::create_directory_symlink(fs::path(root) / "elsewhere", fs::path(root) / "link");
  std::string found;
  ASSERT_TRUE(find_file_in_tree(root, "target", &found, true));
  EXPECT_EQ(found, root + "/elsewhere/target");  // not through a/link
  fs::remove_all(fs::path(root) / "elsewhere" / "target");
  EXPECT_FALSE(find_file_in_tree(root, "target", &found, true));
  // A loop of links does not hang the walk.
  fs::create_directory_symlink(root, fs::path(root) / "other" / "loop");
  EXPECT_FALSE(find_file_in_tree(root, "target", &found, true));
}

TEST_F(SearchPaths, UnlistableFolderHasNoHit) {
  std::string found;
  EXPECT_FALSE(find_file_in_tree(root + "/missing", "x", &found, true));
}

TEST_F(SearchPaths, RcFolderIsFoundUpwardsByItsExactName) {
  fs::create_directories(fs::path(root) / "a" / "b" / "c");
  std::ofstream(fs::path(root) / "a" / "TSLRC") << "search_path = x\n";
  std::string folder;
  // The climb may go on above root into folders the test does not own, so a hit there is accepted.
  // The rfind prefix check rejects a hit at or below root, such as one for a/TSLRC.
  EXPECT_FALSE(find_rc_folder(root + "/a/b/c", &folder) && folder.rfind(root, 0) == 0);
  std::ofstream(fs::path(root) / "tslrc") << "search_path = x\n";
  ASSERT_TRUE(find_rc_folder(root + "/a/b/c", &folder));
  EXPECT_EQ(folder, root);
}

TEST(SearchPathText, BlanksAndLineEndsSeparate) {
  struct text_case {
    const char *text;
    std::vector<std::string> paths;
  };
  // Backslashes come back as slashes: c:\b gives c:/b.
  const text_case cases[] = {
      {" /a /b\n", {"/a", "/b"}},
      {" c:/a c:\\b\n", {"c:/a", "c:/b"}},
      {"   /a    /b   ", {"/a", "/b"}},
      {" /last", {"/last"}},  // a last line without a line end keeps its path
      {" /a\r", {"/a"}},
      {"", {}},
  };
  for (const text_case &c : cases) EXPECT_EQ(parse_search_path_text(c.text), c.paths) << c.text;
}
}  // namespace
