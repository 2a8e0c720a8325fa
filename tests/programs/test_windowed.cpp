// tsl with a display: the console window under a private Xvfb server.
#include <gtest/gtest.h>
// Xlib after gtest: its None and Bool macros clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tsl_runner.h"

namespace {
class Windowed : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    for (int attempt = 0; attempt < 20 && !display; attempt++) {
      number = 70 + int((getpid() + attempt * 7) % 200);
      std::string name = ":" + std::to_string(number);
      if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) continue;
      server = fork();
      if (server == 0) {
        execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-nolisten", "tcp", "-screen", "0",
              "1024x768x24", static_cast<char *>(nullptr));
        _exit(127);
      }
      for (int wait = 0; wait < 100 && !display; wait++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        display = XOpenDisplay(name.c_str());
        int status;
        if (!display && waitpid(server, &status, WNOHANG) == server) {
          server = -1;
          break;
        }
      }
      if (!display) stop_server();
    }
    ASSERT_NE(display, nullptr) << "no Xvfb server could be started";
  }

  void TearDown() override {
    if (display) XCloseDisplay(display);
    stop_server();
  }

  void stop_server() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
      server = -1;
    }
  }

  // The top-level window with that title, 0 when none shows within 10 s.
  Window find_window(const char *title) {
    for (int wait = 0; wait < 200; wait++) {
      Window root_back, parent, *children = nullptr;
      unsigned count = 0;
      Window hit = 0;
      if (XQueryTree(display, DefaultRootWindow(display), &root_back, &parent, &children,
                     &count)) {
        for (unsigned i = 0; i < count && !hit; i++) {
          char *name = nullptr;
          if (XFetchName(display, children[i], &name) && name) {
            if (std::string(name) == title) hit = children[i];
            XFree(name);
          }
        }
        if (children) XFree(children);
      }
      if (hit) return hit;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  void close_window(Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
  }

  tsl_process start_tsl(const std::vector<std::string> &args, const scratch_folder &scratch) {
    tsl_run_options options;
    options.cwd = scratch.path();
    options.headless = false;
    options.env_set = {"DISPLAY=:" + std::to_string(number)};
    return start_program(args, options);
  }

  Display *display = nullptr;
  pid_t server = -1;
  int number = 0;
};

TEST_F(Windowed, ClosingTheConsoleEndsTheIdleLoopWithStatusZero) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = .\n");
  tsl_process process = start_tsl({}, scratch);
  Window console = find_window("Tessellon");
  ASSERT_NE(console, Window(0));
  ASSERT_TRUE(wait_for_output(process, "No KEPL file specified.\n", 60));
  close_window(console);
  tsl_result r = finish_program(process, 10);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "No KEPL file specified.\n");
}

TEST_F(Windowed, TerminateCountsAsClosingTheConsole) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  std::string program = scratch.write("p.kepl", "do main;\nprocedure main is\nend;\n");
  tsl_process process = start_tsl({program}, scratch);
  ASSERT_NE(find_window("Tessellon"), Window(0));
  // The run has ended and tsl waits in its idle loop.
  ASSERT_TRUE(wait_for_output(process, "running...\n", 60));
  kill(process.pid, SIGTERM);
  tsl_result r = finish_program(process, 10);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "parsing...\nreading " + program +
                          "\nreading kepl_prims\nparsed ok\nrunning...\n");
}
}  // namespace
