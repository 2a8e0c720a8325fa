/*
 * Cuts a path string in two after its last slash.
 */
#include "base/split_path.h"

void split_path(std::string *folder, std::string *name, const std::string *path) {
  if (!folder || !name || !path) return;
  std::string::size_type cut = path->rfind('/');
  if (cut == std::string::npos) {
    std::string whole = *path;  // path may alias name
    folder->clear();
    *name = whole;
    return;
  }
  // Both copies precede the writes, as path may alias either output: "a/b" gives "a/" and "b".
  std::string head = path->substr(0, cut + 1);
  std::string tail = path->substr(cut + 1);
  *folder = head;
  *name = tail;
}
