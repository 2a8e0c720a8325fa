#include "base/error_stops.h"

#include <cstring>

#include "base/console.h"
#include "platform/frame_pump.h"
#include "platform/x_display.h"

const char *module_file_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void fatal_exit() { tsl_exit(-1); }

void error_stop(const char *message) {
  console_printf("%s", message);
  fatal_exit();
}

void idle_stop(int headless_status) {
  if (platform_windowed()) {
    for (;;) wait_and_poll_events();
  }
  poll_events();
  tsl_exit(headless_status);
}

void table_stop(const char *message) {
  console_printf("%s", message);
  tsl_exit(1);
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
