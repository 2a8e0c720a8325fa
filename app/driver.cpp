#include "app/driver.h"

#include "platform/frame_pump.h"
#include "platform/x_display.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "base/file_reasons.h"
#include "base/split_path.h"
#include "lang/front/parse_decls.h"
#include "lang/front/source_files.h"
#include "lang/run/interpreter.h"
#include "lang/run/params.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {
constexpr std::size_t max_source_path = 255;

// The test that the source file opens under the path given: empty when
// it does, else the reason it does not. Only a regular file counts: a
// folder, a device or a FIFO is never a source (one would never end,
// another block before the parse). The file type is asked before
// opening, which would wait on a FIFO without a writer. A path longer
// than the source layer takes is refused whole, never cut: a cut one may
// name another file.
std::string source_file_problem(const std::string &path) {
  if (path.size() > max_source_path) return "the path is longer than 255 characters";
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return error_number_reason(errno);
  if (!S_ISREG(info.st_mode)) return input_file_reason(path);
  FILE *test = std::fopen(path.c_str(), "rb");
  if (!test) return error_number_reason(errno);
  std::fclose(test);
  return std::string();
}
}  // namespace

int read_starting_frame(const char *text) {
  char *end = nullptr;
  errno = 0;
  long long value = std::strtoll(text, &end, 10);
  // The largest int leaves the frame number and the image counter no
  // room to advance past the first frame.
  if (errno != 0 || value < INT32_MIN || value >= INT32_MAX) return 0;
  char printed[32];
  std::snprintf(printed, sizeof printed, "%d", int(value));
  return std::strcmp(printed, text) == 0 ? int(value) : 0;
}

void idle_loop(bool ran) { idle_stop(ran ? 0 : 1); }

bool parse_and_run() {
  console_printf("parsing...\n");
  ast_node *root = nullptr;
  if (parse_program(&root)) {
    console_printf("parsed ok\n");
    console_printf("running...\n");
    poll_runs_on_this_thread();
    interpret(root);
    return true;
  }
  console_printf("parse error\n");
  close_all_files();
  return false;
}

void driver_main(int argc, char **argv) {
  std::signal(SIGFPE, SIG_IGN);
  starting_frame = 0;
  source_path.clear();
  bool file_given = false;
  for (int i = 1; i < argc; i++) {
    const char *argument = argv[i];
    if (std::strcmp(argument, "-use_shm") == 0) continue;
    if (std::strcmp(argument, "-starting_frame") == 0) {
      if (i + 1 < argc) starting_frame = read_starting_frame(argv[++i]);
      continue;
    }
    if (std::strcmp(argument, "-depth") == 0) {
      if (i + 1 < argc) i++;
      continue;
    }
    source_path = argument;
    file_given = true;
  }
  if (!file_given) {
    console_printf("No KEPL file specified.\n");
    idle_loop(false);
  }
  image_counter = starting_frame;
  std::string folder;
  split_path(&folder, &picture_title, &source_path);
  std::string problem = source_file_problem(source_path);
  if (!problem.empty()) {
    console_printf("Unable to open file: %s\n", source_path.c_str());
    console_printf("%s", reason_line("", problem).c_str());
    idle_loop(false);
  }
  init_files();
  if (!Open_file(source_path)) {
    console_printf("error opening file: %s\n", source_path.c_str());
    console_printf("%s", open_failure_line(source_path).c_str());
    idle_loop(false);
  }
  idle_loop(parse_and_run());
}
