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
// text it printed (standard output). The child first registers the exit
// hooks of the base layer as tsl's start does (the console's flush, the
// stop's hold).
stop_result run_to_stop(const std::function<void()> &code);

// A fresh temporary folder, removed with everything in it at the end.
class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  temp_folder(const temp_folder &) = delete;
  temp_folder &operator=(const temp_folder &) = delete;
  const std::string &path() const { return root; }
  // Writes a file below the folder (making folders as needed); returns its
  // full path.
  std::string write(const std::string &relative, const std::string &text) const;

 private:
  std::string root;
};

// A parameterised case's name made of its description: each character
// that is not a letter or digit becomes '_'.
std::string case_name_of(const char *what);

#include "base/vectors.h"

// Each component of a within tolerance of b's.
void expect_near(vec3 a, vec3 b, double tolerance = 1e-5);
