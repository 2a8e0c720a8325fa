// The error stops with the console window on a private Xvfb server: each
// keeps the console open until the user closes it, then ends with its own
// status.
#include <gtest/gtest.h>
// Xlib after gtest: its None and Bool macros clash with gtest's names.
#include "platform/console_window.h"
#include "platform/events.h"
#include "platform/frame_pump.h"
#include "platform/x_display.h"
#include "platform/x_display_x11.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "base/run_options.h"
#include "display/display.h"
#include "display_hooks.h"
#include "test_support.h"
#include "window_waits.h"
#include "x_requests.h"
#include "xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {
// The console's close box asks the run to end, as tsl's own console does.
bool close_ends_run(const platform_event &event) {
  if (event.kind == event_command && event.control == 2) quit_flag = 1;
  return true;
}

struct stop_case {
  const char *name;
  std::function<void()> stop;
  int status;
  std::string message;
};

TEST(StopHold, EveryStopWaitsForTheConsoleToCloseAndKeepsItsStatus) {
  if (!xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  const stop_case cases[] = {
      {"run-time error", [] { error_stop("Error - bad\n"); }, 255, "Error - bad\n"},
      {"table overflow", [] { table_stop("Error - opened too many windows\n"); }, 1,
       "Error - opened too many windows\n"},
      {"case not handled", [] { case_not_handled(12, "src/a.cpp"); }, 3,
       "Case value not handled on line 12 of file a.cpp\n"},
      {"failed allocation", [] { failed_malloc(7, "b.cpp"); }, 1,
       "Failed malloc on line 7 of file b.cpp\n"},
  };
  for (const stop_case &c : cases) {
    SCOPED_TRACE(c.name);
    stop_result r = run_to_stop([&] {
      setenv("DISPLAY", server.name().c_str(), 1);
      if (!platform_open_display()) std::_Exit(90);
      console_window_open(console_text, close_ends_run);
      unsigned long console = console_window_id();
      // The user reads the message once the console shows it (the stop
      // has written it out before), says so and closes the console.
      std::thread user([&] {
        Display *display = XOpenDisplay(server.name().c_str());
        wait_until([&] { return window_black_pixels(display, console) > 0; });
        (void)!write(1, "read\n", 5);
        send_close_request(display, console);
        XCloseDisplay(display);
      });
      user.detach();
      c.stop();
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.output, c.message + "read\n");
  }
}

TEST(StopHold, HeadlessStopsEndAtOnce) {
  stop_result r = run_to_stop([] {
    unsetenv("DISPLAY");
    platform_open_display();
    console_window_open(console_text, close_ends_run);
    case_not_handled(3, "c.cpp");
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.output, "Case value not handled on line 3 of file c.cpp\n");
}

// A held picture that was never flushed shows while the stop waits.
TEST(StopHold, HeldPicturesShowBeforeTheStopWaits) {
  if (!xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  stop_result r = run_to_stop([&] {
    setenv("DISPLAY", server.name().c_str(), 1);
    if (!platform_open_display()) std::_Exit(90);
    console_window_open(console_text, close_ends_run);
    unsigned long console = console_window_id();
    picture_title = "held.kepl";
    register_display_hooks();
    init_display();
    display_set_hold(1);
    display_open("held", 40, 30, 300, 300);
    unsigned long picture = current_picture_window_id;
    // The window is mapped and its first expose answered before the held
    // drawing.
    settle_windows();
    display_set_color(1, 0, 0);
    display_clear();
    display_update();  // held: nothing is shown yet
    std::thread user([&] {
      Display *display = XOpenDisplay(server.name().c_str());
      long shown = -1;
      wait_until([&] { return (shown = window_pixel_color(display, picture, 20, 15)) == 0xff0000; },
                 20);
      char line[32];
      int n = std::snprintf(line, sizeof line, "shown %06lx\n", shown);
      (void)!write(1, line, std::size_t(n));
      send_close_request(display, console);
      XCloseDisplay(display);
    });
    user.detach();
    error_stop("Error - stopped\n");
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.output, "Error - stopped\nshown ff0000\n");
}
}  // namespace
