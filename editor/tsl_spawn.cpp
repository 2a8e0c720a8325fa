/*
 * Starts programs with posix_spawn and keeps their ids in a static list until waitpid has
 * collected them. Each start first reaps the children that have ended. The reset reaps once, then
 * forgets those still running without ending them.
 */
#include "editor/tsl_spawn.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

static std::vector<pid_t> children;  // started and not yet reaped

int spawn_tsl(const std::string &program, const std::string &document_path,
              std::string *error) {
  reap_children();
  std::string arg0 = program, arg1 = document_path;
  char *argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = -1;
  int status = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  // posix_spawn returns the error number itself, so errno is not read.
  if (status != 0) {
    if (error) *error = std::strerror(status);
    return -1;
  }
  children.push_back(pid);
  return pid;
}

int reap_children() {
  std::vector<pid_t> running;
  for (pid_t pid : children) {
    int status;
    pid_t done = waitpid(pid, &status, WNOHANG);
    // 0 means still running; other errors, such as ECHILD, drop the id.
    if (done == 0 || (done < 0 && errno == EINTR)) running.push_back(pid);
  }
  children = running;
  return (int)children.size();
}

void reset_tsl_spawn() {
  reap_children();
  children.clear();
}
