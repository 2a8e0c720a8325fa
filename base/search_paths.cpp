/*
 * Builds a table of search folders and looks files up in it. read_rc_file has to run before
 * find_in_search_paths, which fails on an empty table; it climbs from the current folder to the
 * nearest rc file and splits the text after the key into folders. Lookups list the folders afresh
 * each time, so files that appear during a run can be found. The accessors return references to
 * the state kept here, so their holders see later changes.
 */
#include "base/search_paths.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "base/split_path.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::vector<std::string> path_table;
std::string rc_path;  // the rc file read, empty without one

constexpr char search_path_key[] = "search_path =";
// Must stay equal to the key's length without its terminating zero, as both the comparison and the
// cut in read_rc_file use it.
constexpr std::size_t search_path_key_length = 13;

// The names in a folder, sorted, without "." and ".."; empty when the
// folder cannot be listed.
std::vector<std::string> folder_entries(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes the choice between several matches in a tree
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string join_path(const std::string &folder, const std::string &name) {
  return folder + "/" + name;
}

std::string current_folder() {
  std::vector<char> buffer(1024);
  while (!getcwd(buffer.data(), buffer.size())) {
    // ERANGE means only that the buffer is too small; any other failure gives an empty path, for
    // which find_rc_folder finds nothing.
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

// The candidate above folder: cut at its last "/"; the root "/" comes
// before the empty text that ends the walk.
std::string parent_candidate(const std::string &folder) {
  // From "/a/b" the walk goes to "/a", then "/", then the empty text.
  std::string::size_type cut = folder.rfind('/');
  if (cut == std::string::npos || folder == "/") return std::string();
  if (cut == 0) return "/";
  return folder.substr(0, cut);
}
}  // namespace

const std::vector<std::string> &search_paths() { return path_table; }

const std::string &rc_file_path() { return rc_path; }

bool find_file_in_tree(const std::string &folder, const std::string &name,
                       std::string *found, bool recurse) {
  std::vector<std::string> entries = folder_entries(folder);
  for (const std::string &entry : entries) {
    if (entry != name) continue;
    std::string path = join_path(folder, entry);
    struct stat info;
    // stat follows links, so a link to a file is a match, while a folder of the wanted name is
    // passed over.
    if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      *found = path;
      return true;
    }
  }
  if (!recurse) return false;
  for (const std::string &entry : entries) {
    std::string path = join_path(folder, entry);
    struct stat info;
    // lstat looks at the link itself, so a link back to a folder above cannot make the recursion
    // endless.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    if (find_file_in_tree(path, name, found, true)) return true;
  }
  return false;
}

bool find_rc_folder(const std::string &start, std::string *folder) {
  for (std::string candidate = start; !candidate.empty();
       candidate = parent_candidate(candidate)) {
    std::string found;
    if (find_file_in_tree(candidate, "tslrc", &found, false)) {
      *folder = candidate;
      return true;
    }
  }
  return false;
}

std::vector<std::string> parse_search_path_text(const std::string &text) {
  std::vector<std::string> paths;
  std::string path;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A run of separators adds no empty entry: "a\b", two blanks and "c" give "a/b" and "c".
      if (!path.empty()) paths.push_back(path);
      path.clear();
    } else {
      path += (c == '\\') ? '/' : c;
    }
  }
  if (!path.empty()) paths.push_back(path);
  return paths;
}

std::string program_path() {
  std::vector<char> buffer(1024);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    // readlink cuts a long path without an error and adds no terminating zero, so a result that
    // fills the buffer may be incomplete and is read again into a larger one.
    if (std::size_t(length) < buffer.size()) return std::string(buffer.data(), std::size_t(length));
    buffer.resize(buffer.size() * 2);
  }
}

void read_rc_file() {
  path_table.clear();
  rc_path.clear();
  std::string rc_folder;
  if (find_rc_folder(current_folder(), &rc_folder)) {
    rc_path = join_path(rc_folder, "tslrc");
    std::ifstream rc(rc_path, std::ios::binary);
    bool seen = false;
    std::string paths_text;
    std::string line;
    while (rc && std::getline(rc, line)) {
      // The key has to start the line exactly; a later match replaces an earlier one rather than
      // adding to it.
      if (line.compare(0, search_path_key_length, search_path_key) == 0) {
        paths_text = line.substr(search_path_key_length);
        seen = true;
      }
    }
    if (!seen) {
      console_printf("tslrc contains no search_path\n");
      tsl_exit(1);
    }
    // Folders beyond the limit are dropped without a message, and a line that names none leaves
    // the table empty, with no fall back to the default folder.
    for (const std::string &path : parse_search_path_text(paths_text))
      if (int(path_table.size()) < max_search_paths) path_table.push_back(path);
    return;
  }
  std::string folder, name, own = program_path();
  split_path(&folder, &name, &own);
  path_table.push_back(folder + "..");
  console_printf("tslrc not found, using default search paths\n");
}

bool find_in_search_paths(const std::string &name, std::string *found) {
  found->clear();
  // One folder's whole tree is searched before the next folder, so a deep match in an earlier one
  // wins over a direct match in a later one.
  for (const std::string &folder : path_table)
    if (find_file_in_tree(folder, name, found, true)) return true;
  found->clear();
  return false;
}

void reset_search_paths() {
  path_table.clear();
  rc_path.clear();
}
