// Running a whole KEPL program inside the unit tests, so that what it
// leaves behind (the ray database, the eye, the picture size) can be read.
#pragma once

#include "base/console.h"
#include "lang/run/interpreter.h"
#include "app/run_start.h"
#include "parse_support.h"

#include <string>

// Runs the program in the test process; the console text it printed,
// without its "\r".
inline std::string run_program_here(const std::string &program) {
  parsed_program p = parse_text(program);
  EXPECT_TRUE(p.ok) << p.console;
  if (!p.ok) return p.console;
  register_run_start();
  reset_console();
  interpret(p.root);
  std::string out;
  for (char c : console_text())
    if (c != '\r') out += c;
  return out;
}
