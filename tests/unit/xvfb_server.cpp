/*
 * Forks an Xvfb child that reports the display number it picked through a pipe, and keeps its pid
 * until stop() or the destructor ends and reaps it. The constructor raises no error: a missing
 * program, a failed pipe or a silent server leaves the name empty, so running() has to be asked
 * before the name is used.
 */
#include "xvfb_server.h"

#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

bool xvfb_installed() { return access("/usr/bin/Xvfb", X_OK) == 0; }

xvfb_server::xvfb_server(int depth, const std::string &size) {
  if (!xvfb_installed()) return;
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    std::string fd = std::to_string(ready[1]);
    std::string screen = size + "x" + std::to_string(depth);
    // -noreset: the server would otherwise reset when its last client
    // leaves, refusing a test's next connection while it does.
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
          "-screen", "0", screen.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  // With the parent's write end still open, a child that died early would give no end of file and
  // the loop below would wait out its timeout.
  close(ready[1]);
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd waiting = {ready[0], POLLIN, 0};
  while (poll(&waiting, 1, 20000) > 0) {
    char c;
    if (read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (number.empty())
    stop();
  else
    name_ = ":" + number;
}

xvfb_server::~xvfb_server() { stop(); }

void xvfb_server::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // Makes a second stop(), such as the destructor's, do nothing.
  pid_ = -1;
}

int run_with_display(const xvfb_server &server, const std::string &command) {
  std::string line = "DISPLAY=" + server.name() + " " + command;
  int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
