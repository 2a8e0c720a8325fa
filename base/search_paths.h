// Search folders and the rc file.
//
// tsl finds the files a program names by searching a list of folders and
// all their subfolders. The list comes from the last "search_path =" line
// of the rc file "tslrc", looked for in the current folder and each folder
// above it; without one, the folder above tsl's own is the only entry.
#pragma once

#include <string>
#include <vector>

constexpr int max_search_paths = 100;

// The search folders in table order.
const std::vector<std::string> &search_paths();

// Looks for a file named exactly name in folder and, with recurse, in its
// subfolders (depth first: a folder's files before its subfolders, entries
// in name order; links to folders are not followed). On success found is
// folder + "/" + name.
bool find_file_in_tree(const std::string &folder, const std::string &name,
                       std::string *found, bool recurse);

// The first folder from start upwards that holds a file named "tslrc".
bool find_rc_folder(const std::string &start, std::string *folder);

// Fills the search folders from tslrc (once per run). An rc file without a
// search_path line stops with status 1.
void read_rc_file();

// The path of the rc file that read_rc_file read; empty when none was
// found.
const std::string &rc_file_path();

// The first hit of find_file_in_tree, with recursion, over the search
// folders in order; found is emptied when there is none.
bool find_in_search_paths(const std::string &name, std::string *found);

// The folders named by the text of a "search_path =" line after its 13
// characters: "\" read as "/", blanks, tabs and line ends separating.
std::vector<std::string> parse_search_path_text(const std::string &text);

// The program's own path (for the default search folder).
std::string program_path();

void reset_search_paths();  // kept without a caller: a test entry
