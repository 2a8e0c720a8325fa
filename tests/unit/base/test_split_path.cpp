/*
 * Checks how split_path cuts a path after its last slash, and what it does with null pointers or
 * one string passed twice.
 */
#include "base/split_path.h"

#include <gtest/gtest.h>

namespace {
TEST(SplitPath, FolderKeepsItsSeparator) {
  struct split_case {
    const char *path, *folder, *name;
  };
  const split_case cases[] = {
      {"/a/b.kepl", "/a/", "b.kepl"},
      {"a/b/c.kepl", "a/b/", "c.kepl"},
      {"b.kepl", "", "b.kepl"},
      {"", "", ""},
      {"/", "/", ""},
      {"dir/", "dir/", ""},
      {"with blank/my scene.kepl", "with blank/", "my scene.kepl"},
      {"C:\\a\\b.kepl", "", "C:\\a\\b.kepl"},  // only "/" separates on Linux
  };
  for (const split_case &c : cases) {
    // The junk shows that an empty folder or name is really written, not just left alone.
    std::string folder = "junk", name = "junk", path = c.path;
    split_path(&folder, &name, &path);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(SplitPath, NullArgumentsDoNothing) {
  std::string folder = "f", name = "n", path = "/x/y";
  split_path(nullptr, &name, &path);
  split_path(&folder, nullptr, &path);
  split_path(&folder, &name, nullptr);
  EXPECT_EQ(folder, "f");
  EXPECT_EQ(name, "n");
}

TEST(SplitPath, NameMayAliasThePath) {
  std::string folder, path = "/x/y.kepl";
  // Name and path are one string here, so the folder must be taken out before the name overwrites
  // it.
  split_path(&folder, &path, &path);
  EXPECT_EQ(folder, "/x/");
  EXPECT_EQ(path, "y.kepl");
}
}  // namespace
