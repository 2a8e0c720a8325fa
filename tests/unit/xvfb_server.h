// A private Xvfb server for windowed unit tests.
#pragma once

#include <string>
#include <sys/types.h>

class xvfb_server {
 public:
  // Starts Xvfb with one screen of the size ("1024x768") and depth given;
  // the server picks a free display number.
  explicit xvfb_server(int depth, const std::string &size = "1024x768");
  ~xvfb_server();
  xvfb_server(const xvfb_server &) = delete;
  xvfb_server &operator=(const xvfb_server &) = delete;

  bool running() const { return pid_ > 0 && !name_.empty(); }
  const std::string &name() const { return name_; }  // ":N"
  pid_t pid() const { return pid_; }
  void stop();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// True when the Xvfb program is installed.
bool xvfb_installed();

// Runs a command with DISPLAY set to the server's name; its exit status.
int run_with_display(const xvfb_server &server, const std::string &command);
