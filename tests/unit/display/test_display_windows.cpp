// Picture windows and the console window on a private Xvfb server.
//
// Each case runs in a child process that opens its own connection (the
// platform layer connects once per process) and prints what it found;
// the test compares that report.
#include <gtest/gtest.h>
// Xlib after gtest: its None and Bool macros clash with gtest's names.
#include "platform/console_window.h"
#include "platform/events.h"
#include "platform/frame_pump.h"
#include "platform/keys.h"
#include "platform/process_exit.h"
#include "platform/x_display.h"
#include "platform/x_display_x11.h"
#include "base/console.h"
#include "base/run_options.h"
#include "display/display.h"
#include "display/picture_geometry.h"
#include "display/video.h"
#include "display_hooks.h"
#include "test_support.h"
#include "window_waits.h"
#include "x_requests.h"
#include "xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {
// Connects tsl's layer to the server and starts the display state.
void start_windowed(const xvfb_server &server) {
  setenv("DISPLAY", server.name().c_str(), 1);
  picture_title = "scene.kepl";
  if (!platform_open_display()) {
    console_printf("no display\n");
    std::_Exit(90);
  }
  register_display_hooks();
  init_display();
  display_set_no_buffer(0);
}

// A second client of the server, as a user or a window manager is.
struct observer {
  Display *display;
  explicit observer(const xvfb_server &server) : display(XOpenDisplay(server.name().c_str())) {}
  ~observer() {
    if (display) XCloseDisplay(display);
  }

  // The pixels of the window that differ from what the picture window's
  // surface holds (through the window's colormap on an indexed visual);
  // -1 when the image can not be read. tolerance allows for visuals of
  // fewer bits a channel.
  long mismatches(unsigned long window, int picture_id, int tolerance) {
    XWindowAttributes attributes;
    long wrong = 0;
    if (!each_window_pixel(display, window, attributes, [&](int x, int y, unsigned long pixel) {
          XColor color;
          color.pixel = pixel;
          XQueryColor(display, attributes.colormap, &color);
          int r, g, b;
          if (!picture_surface_rgb(picture_id, x, y, &r, &g, &b)) return false;
          wrong += std::abs((color.red >> 8) - r) > tolerance ||
                   std::abs((color.green >> 8) - g) > tolerance ||
                   std::abs((color.blue >> 8) - b) > tolerance;
          return true;
        }))
      return -1;
    return wrong;
  }

  // The colour at one pixel of a window, as 0xRRGGBB.
  long color_at(unsigned long window, int x, int y) {
    return window_pixel_color(display, window, x, y);
  }

  void send_close(unsigned long window) { send_close_request(display, window); }
};

// Draws a picture with solid, dithered, line and point parts.
void draw_test_picture() {
  display_set_color(0, 0, 0);
  display_clear();
  display_set_color(1, 0.5f, 0.25f);
  display_rect(10, 10, 40, 30);
  display_set_color(0, 1, 0);
  display_line(0, 79, 119, 0);
  set_window_dither(1);
  display_set_color(0.5f, 0.5f, 0.5f);
  display_rect(60, 40, 100, 70);
  display_set_color(0.3f, 0.6f, 0.9f);
  display_span(5, 50, 60);
  display_plot(110, 75);
  set_window_dither(0);
  display_flush();
}

class PictureWindows : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
  }
};

TEST_P(PictureWindows, WindowOfTheAskedSizeAndTitleShowsWhatIsDrawn) {
  int depth = GetParam();
  xvfb_server server(depth, "1280x1024");
  ASSERT_TRUE(server.running());
  stop_result r = run_to_stop([&] {
    start_windowed(server);
    int id = display_open("ZEPHYRINE", 120, 80, 400, 300);
    int picture = find_display_window(id)->picture_window_id;
    unsigned long window = current_picture_window_id;
    draw_test_picture();
    settle_windows();
    observer user(server);
    char *name = nullptr;
    XFetchName(user.display, window, &name);
    XWindowAttributes attributes;
    XGetWindowAttributes(user.display, window, &attributes);
    XSizeHints hints;
    long supplied;
    XGetWMNormalHints(user.display, window, &hints, &supplied);
    int tolerance = depth == 16 ? 8 : 0;
    int left, top;
    Window child;
    XTranslateCoordinates(user.display, window, DefaultRootWindow(user.display), 0, 0, &left,
                          &top, &child);
    console_printf("title %s\nat %d %d\nsize %d %d\nfixed %d\nscreen %d %d\nmismatches %ld\n",
                   name ? name : "", left, top, attributes.width, attributes.height,
                   hints.min_width == 120 && hints.max_width == 120 && hints.min_height == 80 &&
                       hints.max_height == 80,
                   desktop_width, desktop_height, user.mismatches(window, picture, tolerance));
    if (name) XFree(name);
    // The colours drawn are there (not a black window that matches a
    // black surface).
    console_printf("orange %06lx\n", user.color_at(window, 20, 20));
    tsl_exit(0);
  });
  EXPECT_EQ(r.status, 0);
  // On a palette display the orange (255, 127, 63) is plotted with the
  // plain writers: the cube level below, (255, 102, 51).
  std::string orange = depth == 8 ? "ff6633" : depth == 16 ? "ff7d39" : "ff7f3f";
  // Centred at (400, 300); the screen is the server's.
  EXPECT_EQ(r.output, "title scene.kepl\nat 340 260\nsize 120 80\nfixed 1\nscreen 1280 1024\n"
                      "mismatches 0\n"
                      "orange " + orange + "\n");
}

INSTANTIATE_TEST_SUITE_P(Depths, PictureWindows, ::testing::Values(24, 8, 16));

class Windowed : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "no xdotool";
  }
};

TEST_F(Windowed, KeysMouseMovesAndButtonsReachTheInputState) {
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  stop_result r = run_to_stop([&] {
    start_windowed(server);
    display_open("input", 200, 150, 300, 300);
    unsigned long window = current_picture_window_id;
    draw_test_picture();
    settle_windows();
    std::string w = std::to_string(window);
    run_with_display(server, "xdotool mousemove --window " + w + " 10 20");
    bool moved = pump_until([&] { return mouse_window == window && mouse_x == 10 && mouse_y == 20; });
    console_printf("moved %d at %g %g\n", moved, double(mouse_x), double(mouse_y));
    input_seen = 0;
    run_with_display(server, "xdotool mousedown 3");
    console_printf("right down %d\n", pump_until([] { return mouse_buttons[2] == 1; }));
    console_printf("input seen %d\n", input_seen);
    run_with_display(server, "xdotool mouseup 3");
    pump_until([] { return mouse_buttons[2] == 0; });
    console_printf("right up %d\n", mouse_buttons[2]);
    run_with_display(server, "xdotool mousedown 1");
    console_printf("left down %d\n", pump_until([] { return mouse_buttons[1] == 1; }));
    run_with_display(server, "xdotool mouseup 1");
    pump_until([] { return mouse_buttons[1] == 0; });
    run_with_display(server, "xdotool keydown b");
    console_printf("b held %d\n", pump_until([] { return platform_vk_down('B'); }));
    run_with_display(server, "xdotool keyup b");
    pump_until([] { return !platform_vk_down('B'); });
    run_with_display(server, "xdotool key F1");
    console_printf("key %d\n", pump_until([] { return last_key == 112; }) ? last_key : -1);
    tsl_exit(0);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "moved 1 at 10 20\nright down 1\ninput seen 1\nright up 0\nleft down 1\nb held 1\nkey 112\n");
}

// Opens a small window, draws the test picture in it and has a user
// press its close box.
void draw_and_close(const xvfb_server &server) {
  start_windowed(server);
  display_open("close", 64, 48, 300, 300);
  unsigned long window = current_picture_window_id;
  draw_test_picture();
  settle_windows();
  observer user(server);
  user.send_close(window);
}

TEST_F(Windowed, CloseBoxEndsTheIdleLoopWithStatusZero) {
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  stop_result r = run_to_stop([&] {
    draw_and_close(server);
    console_printf("idle\n");
    for (;;) wait_and_poll_events();
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "idle\n");
}

TEST_F(Windowed, DrawingGoesOnAfterTheWindowIsClosed) {
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  stop_result r = run_to_stop([&] {
    draw_and_close(server);
    if (!pump_until([] { return quit_flag == 1; })) return;
    // Nothing is presented to the closed window, and its picture stays.
    display_set_color(1, 1, 1);
    display_rect(0, 0, 10, 10);
    display_flush();
    display_refresh_all();
    XSync(platform_display(), False);
    settle_windows();
    int r8, g8, b8;
    display_pixel_rgb(5, 5, &r8, &g8, &b8);
    console_printf("drawn after close %d %d\n", r8, current_picture_window_id == 0);
    poll_events();  // the run ends at the next poll
    console_printf("not ended\n");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "drawn after close 255 1\n");
}

TEST_F(Windowed, ExposeRepaintsTheExposedWindow) {
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  stop_result r = run_to_stop([&] {
    start_windowed(server);
    int a = display_open("a", 80, 60, 200, 200);
    unsigned long window_a = current_picture_window_id;
    display_set_color(1, 1, 1);
    display_clear();
    display_flush();
    display_open("b", 80, 60, 500, 200);  // the current window from here on
    display_set_color(1, 0, 0);
    display_clear();
    display_flush();
    settle_windows();
    observer user(server);
    console_printf("before %06lx\n", user.color_at(window_a, 40, 30));
    // Cover window a and uncover it again.
    XSetWindowAttributes cover_attributes = {};
    cover_attributes.override_redirect = True;
    cover_attributes.background_pixel = BlackPixel(user.display, 0);
    Window cover = XCreateWindow(user.display, DefaultRootWindow(user.display), 150, 160, 100,
                                 80, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &cover_attributes);
    XMapRaised(user.display, cover);
    XSync(user.display, False);
    XDestroyWindow(user.display, cover);
    XSync(user.display, False);
    settle_windows();
    console_printf("after %06lx\n", user.color_at(window_a, 40, 30));
    console_printf("current %d\n", display_current_id() != a);
    tsl_exit(0);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "before ffffff\nafter ffffff\ncurrent 1\n");
}

TEST_F(Windowed, ALostConnectionEndsWithStatusOne) {
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  pid_t server_pid = server.pid();
  stop_result r = run_to_stop([&] {
    start_windowed(server);
    display_open("lost", 64, 48, 300, 300);
    draw_test_picture();
    settle_windows();
    kill(server_pid, SIGKILL);
    // Drawing and polling go on until the layer finds the connection
    // gone; the limit only ends a run that never does.
    int i = 0;
    wait_until([&] {
      display_plot(i++ % 60, 3);
      display_flush();
      poll_events();
      return false;
    });
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "Error - lost the connection to the X server\n");
}

// The console text, as the console window paints it.
std::string console_shown;
const std::string &shown_text() { return console_shown; }
bool ignore_console_event(const platform_event &) { return true; }

TEST_F(Windowed, ConsoleRepaintsWhenTextIsAddedWithoutAnyEvent) {
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  stop_result r = run_to_stop([&] {
    start_windowed(server);
    console_window_open(shown_text, ignore_console_event);
    settle_windows();
    unsigned long console = console_window_id();
    observer user(server);
    auto ink = [&] { return window_black_pixels(user.display, console); };
    console_printf("ink before %d\n", ink() > 0);
    // Text arrives after the last pump; tsl then waits for events. The
    // observer looks until the text shows (it never does when the console
    // paints only at an event), then wakes it.
    console_shown = "Hello from KEPL\r\n";
    console_window_text_changed();
    long seen = -1;
    std::thread look([&] {
      wait_until([&] { return (seen = ink()) > 0; }, 20);
      XEvent wake = {};
      wake.xclient.type = ClientMessage;
      wake.xclient.window = console;
      wake.xclient.message_type = XInternAtom(user.display, "TSL_TEST_WAKE", False);
      wake.xclient.format = 32;
      XSendEvent(user.display, console, False, NoEventMask, &wake);
      XFlush(user.display);
    });
    platform_wait_for_event();
    look.join();
    console_printf("ink while waiting %d\n", seen > 0);
    tsl_exit(0);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "ink before 0\nink while waiting 1\n");
}
}  // namespace
