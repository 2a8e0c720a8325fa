// The driver: reads tsl's options, prepares the run and starts it.
#pragma once

#include "base/run_options.h"

// Reads the options, opens the source file, parses and runs it, then
// stays idle until the user closes tsl. Never returns.
[[noreturn]] void driver_main(int argc, char **argv);

// Parses the program and, on success, runs it. True when it ran.
bool parse_and_run();

// The "-starting_frame" rule: the number when it prints back as exactly
// the same decimal text and is below the largest int, else 0.
int read_starting_frame(const char *text);

// The idle loop after the run or a parse error: windowed, waits for events
// and pumps until the user closes tsl; then, or at once headless, ends
// with status 0 when the program ran and 1 after a parse error.
[[noreturn]] void idle_loop(bool ran);
