#include "platform/process_exit.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int max_exit_hooks = 8;
void (*exit_hooks[max_exit_hooks])();
int exit_hook_count = 0;
void (*exit_flush)() = nullptr;
void (*exit_hold)(int) = nullptr;
bool exiting = false;
bool holding = false;
using exit_catcher_fn = void (*)(int);

// The platform layer's per-thread record: the exit catcher, set and
// cleared through catch_thread_exits by a worker's set-up and end (as
// base's stop catcher is: the thread-state list leaves it alone).
struct platform_thread_state {
  exit_catcher_fn exit_catcher;
};
thread_local constinit platform_thread_state platform_thread = {};
}  // namespace

int quit_status = 0;

void at_tsl_exit(void (*hook)()) {
  if (exit_hook_count < max_exit_hooks) exit_hooks[exit_hook_count++] = hook;
}

void set_exit_flush(void (*flush)()) { exit_flush = flush; }

void set_exit_hold(void (*hold)(int status)) { exit_hold = hold; }

void catch_thread_exits(void (*catcher)(int status)) { platform_thread.exit_catcher = catcher; }

void tsl_exit(int status) {
  if (platform_thread.exit_catcher) platform_thread.exit_catcher(status);
  if (!exiting && !holding && status != 0 && exit_hold) {
    holding = true;  // an exit from the hold itself ends the process
    if (exit_flush) exit_flush();
    exit_hold(status);
  }
  if (!exiting) {  // a hook that stops again must not loop
    exiting = true;
    if (exit_flush) exit_flush();
    for (int i = exit_hook_count - 1; i >= 0; i--) exit_hooks[i]();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status & 0xff);
}
