// Helpers for unit tests of code that stops the process.
#pragma once

#include <functional>
#include <string>

struct stop_result {
  int status = -1;     // exit status; -1 when the code did not exit normally
  bool returned = false;  // the code returned instead of stopping
  std::string output;  // what it wrote to standard output (the console)
};

// Runs code in a child process and reports how it ended and the console
// text it printed (standard output).
stop_result run_to_stop(const std::function<void()> &code);
