// Splits a path into its folder and its name. Shared by tsl and TslEdit.
#pragma once

#include <string>

// The folder is the path up to and including its last "/", the name the
// rest; a path without "/" has an empty folder and is all name.
void split_path(std::string *folder, std::string *name, const std::string *path);
