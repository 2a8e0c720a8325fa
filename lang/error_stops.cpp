/*
 * The stops that report an error print it through the console and then end in tsl_exit, which
 * flushes the console, runs the registered hooks with the last one first, and leaves the process
 * with a status.
 */
#include "lang/error_stops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lang/console.h"

namespace {
constexpr int max_exit_hooks = 8;
void (*exit_hooks[max_exit_hooks])();
int exit_hook_count = 0;
bool exiting = false;
}  // namespace

void at_tsl_exit(void (*hook)()) {
  if (exit_hook_count < max_exit_hooks) exit_hooks[exit_hook_count++] = hook;
}

const char *module_file_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void tsl_exit(int status) {
  if (!exiting) {  // a hook that stops again must not loop
    exiting = true;
    console_flush();
    for (int i = exit_hook_count - 1; i >= 0; i--) exit_hooks[i]();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit runs no atexit handlers and no static destructors, so the two flushes above have to come
  // first. The mask turns the -1 of fatal_exit into status 255.
  std::_Exit(status & 0xff);
}

void fatal_exit() { tsl_exit(-1); }

void error_stop(const char *message) {
  console_printf("%s", message);
  fatal_exit();
}

void case_not_handled(int line, const char *file) {
  console_printf("Case value not handled on line %d of file %s\n", line,
                 module_file_name(file));
  tsl_exit(3);
}

void failed_malloc(int line, const char *file) {
  console_printf("Failed malloc on line %d of file %s\n", line,
                 module_file_name(file));
  tsl_exit(1);
}
