/*
 * Runs code that may end the process in a forked child, whose standard output comes back through a
 * pipe, and gives tests scratch folders, vector comparison and case names. A child whose code
 * simply returns leaves with status 200, which the parent reads as "returned". The parent empties
 * the pipe before it waits, since a child blocked on a full pipe would never exit.
 */
#include "platform/process_exit.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "test_support.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

stop_result run_to_stop(const std::function<void()> &code) {
  stop_result result;
  int out[2];
  if (pipe(out) != 0) return result;
  // Text still buffered here would be copied by fork and appear in the captured output.
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    dup2(out[1], 1);
    close(out[1]);
    set_exit_flush(console_flush);
    set_exit_hold(hold_for_reading);
    code();
    std::fflush(stdout);
    _exit(200);  // returned without stopping
  }
  // While the parent keeps this write end open, read never sees the end of the output.
  close(out[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
    result.returned = result.status == 200;
  }
  return result;
}

#include <cctype>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

temp_folder::temp_folder() {
  std::string pattern = (fs::temp_directory_path() / "tsl_unit_XXXXXX").string();
  root = mkdtemp(pattern.data()) ? pattern : std::string();
}

temp_folder::~temp_folder() {
  std::error_code ignored;
  if (!root.empty()) fs::remove_all(root, ignored);
}

std::string temp_folder::write(const std::string &relative, const std::string &text) const {
  fs::path full = fs::path(root) / relative;
  fs::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << text;
  return full.string();
}

#include <gtest/gtest.h>

void expect_near(vec3 a, vec3 b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

std::string case_name_of(const char *what) {
  std::string name;
  for (const char *t = what; *t; t++)
    name += std::isalnum(static_cast<unsigned char>(*t)) ? *t : '_';
  return name;
}
