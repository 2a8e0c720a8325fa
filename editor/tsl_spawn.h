// Starts tsl without waiting, and reaps the children it started.
#pragma once

#include <string>

// Starts program with the argument vector (program, document path) in the
// current folder. Returns the child's process id, or -1 with the reason
// in *error.
int spawn_tsl(const std::string &program, const std::string &document_path,
              std::string *error);

// Collects the children that have ended; returns how many still run.
int reap_children();

void reset_tsl_spawn();  // kept without a caller: a test entry
