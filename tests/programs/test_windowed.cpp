// tsl with a display: the console window under a private Xvfb server.
#include <gtest/gtest.h>
// Xlib after gtest: its None and Bool macros clash with gtest's names.
#include "tsl_runner.h"
#include "unit/wait_until.h"
#include "unit/x_requests.h"
#include "unit/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {
class Windowed : public ::testing::Test {
 protected:
  void SetUp() override { start_server(24, "1024x768"); }

  // Starts a private server with one screen of that depth and size, and
  // connects.
  void start_server(int depth, const char *size) {
    if (!xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    server = std::make_unique<xvfb_server>(depth, size);
    ASSERT_TRUE(server->running()) << "no Xvfb server could be started";
    display = XOpenDisplay(server->name().c_str());
    ASSERT_NE(display, nullptr) << "no connection to the Xvfb server";
  }

  void TearDown() override {
    if (display) XCloseDisplay(display);
    server.reset();
  }

  // The top-level window with that title, 0 when none shows within a
  // minute.
  Window find_window(const char *title) {
    Window hit = 0;
    wait_until([&] { return (hit = top_window_titled(display, title)) != 0; });
    return hit;
  }

  void close_window(Window window) { send_close_request(display, window); }

  // True when the process ends within the time given; it is not reaped.
  static bool ends_within(const tsl_process &process, int milliseconds) {
    return wait_until([&] { return process_ended(process); },
                      std::chrono::milliseconds(milliseconds));
  }

  // Runs xdotool on the server; its exit status.
  int xdotool(const std::string &arguments) {
    std::string line = "DISPLAY=" + server->name() + " xdotool " + arguments;
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The window's top left corner on the screen.
  std::pair<int, int> place_of(Window window) {
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top,
                          &child);
    return {left, top};
  }

  tsl_process start_tsl(const std::vector<std::string> &args, const scratch_folder &scratch) {
    tsl_run_options options;
    options.cwd = scratch.path();
    options.headless = false;
    options.env_set = {"DISPLAY=" + server->name()};
    return start_program(args, options);
  }

  // Writes the program as p.kepl in the scratch folder beside a tslrc
  // that finds the KEPL prims, and starts tsl on it; the program's path
  // goes to *program when asked for.
  tsl_process start_kepl(scratch_folder &scratch, const std::string &source,
                         std::string *program = nullptr) {
    scratch.write("tslrc", "search_path = " + source_dir() + "\n");
    std::string path = scratch.write("p.kepl", source);
    if (program) *program = path;
    return start_tsl({path}, scratch);
  }

  std::unique_ptr<xvfb_server> server;
  Display *display = nullptr;
};

// Nothing ran: a failure, which the idle loop keeps on screen until a
// close and then reports as headless does, with status 1.
TEST_F(Windowed, ClosingTheConsoleAfterNoFileEndsWithStatusOne) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = .\n");
  tsl_process process = start_tsl({}, scratch);
  Window console = find_window("Tessellon");
  ASSERT_NE(console, Window(0));
  ASSERT_TRUE(wait_for_output(process, "No KEPL file specified.\n", 60));
  close_window(console);
  tsl_result r = finish_program(process, 10);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "No KEPL file specified.\n");
}

// SIGTERM ends tsl as a close of the console does, with 143 (128 + the
// signal) for its status.
TEST_F(Windowed, TerminateEndsTheIdleLoopWithStatus143) {
  scratch_folder scratch;
  std::string program;
  tsl_process process = start_kepl(scratch, "do main;\nprocedure main is\nend;\n", &program);
  ASSERT_NE(find_window("Tessellon"), Window(0));
  // The run has ended and tsl waits in its idle loop.
  ASSERT_TRUE(wait_for_output(process, "running...\n", 60));
  kill(process.pid, SIGTERM);
  tsl_result r = finish_program(process, 10);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 143);
  EXPECT_EQ(r.output, "parsing...\nreading " + program +
                          "\nreading kepl_prims\nparsed ok\nrunning...\n");
}

// A stop after a message keeps the console (and the pictures, held ones
// shown) open until the user closes it or presses Escape; tsl then ends
// with the stop's own status.
TEST_F(Windowed, AStopKeepsTheWindowsOpenUntilTheUserClosesThem) {
  if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "no xdotool";
  struct stop_case {
    const char *name;
    std::string program;
    std::string message;
    int status;
    enum { close_console, escape_in_picture, interrupt } end;
  };
  const std::string nest =
      "object nest integer n; is if n > 0 then nest (n - 1); end; end;\n"
      "picture pic with width = 64; height = 48; double_buffer = true; is\n"
      "  nest 31;\nend;\n";
  const stop_case cases[] = {
      {"run-time error", "do main;\nprocedure main is\n  integer a[1..3];\n  integer i = 4;\n"
                         "  a[i] = 1;\nend;\n",
       "Error - array index out of range\n", 255, stop_case::close_console},
      {"table overflow in a picture", "do pic;\n" + nest,
       "Error - transformation stack overflow\n", 1, stop_case::escape_in_picture},
      {"end of input", "do main;\nprocedure main is\n  integer i;\n  read i;\nend;\n",
       "Error - unexpected end of file\n", 1, stop_case::interrupt},
  };
  for (const stop_case &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_folder scratch;
    tsl_process process = start_kepl(scratch, c.program);
    ASSERT_TRUE(wait_for_output(process, c.message, 60));
    Window console = find_window("Tessellon");
    ASSERT_NE(console, Window(0));
    EXPECT_FALSE(ends_within(process, 500)) << "the stop did not wait for the user";
    if (c.end == stop_case::escape_in_picture) {
      Window picture = find_window("p.kepl");
      ASSERT_NE(picture, Window(0));
      xdotool("mousemove --window " + std::to_string(picture) + " 5 5 key Escape");
    } else if (c.end == stop_case::close_console) {
      close_window(console);
    } else {
      kill(process.pid, SIGINT);
    }
    tsl_result r = finish_program(process, 10);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.output.substr(r.output.find("running...\n")), "running...\n" + c.message);
  }
}

class WindowedLargeScreen : public Windowed {
 protected:
  void SetUp() override { start_server(24, "1280x1024"); }
};

// A picture window keeps the centre it is given where it fits the screen;
// one that would cross an edge is moved inside, one larger than the
// screen keeps its top left corner on it. Any centre is taken.
TEST_F(WindowedLargeScreen, PictureWindowsOpenOnTheScreen) {
  struct place_case {
    int width, height;
    std::string centre;  // assignments in the with list
    int left, top;
  };
  const place_case cases[] = {
      {64, 48, "", 480, 360},
      {1280, 960, "", 0, 0},
      {200, 100, "h_center = 1200; v_center = 1000;", 1080, 924},
      {1400, 100, "", 0, 334},
      {64, 48, "h_center = -2147483647; v_center = 2147483647;", 0, 976},
      {64, 48, "h_center = 2147483647; v_center = -2147483647;", 1216, 0},
  };
  for (const place_case &c : cases) {
    std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
    SCOPED_TRACE(size + " " + c.centre);
    scratch_folder scratch;
    tsl_process process = start_kepl(
        scratch, "do pic;\npicture pic with width = " + std::to_string(c.width) +
                     "; height = " + std::to_string(c.height) + "; " + c.centre +
                     " is\n  writeln 'drawn';\nend;\n");
    ASSERT_TRUE(wait_for_output(process, "drawn\n", 60));
    Window picture = find_window("p.kepl");
    ASSERT_NE(picture, Window(0));
    EXPECT_EQ(place_of(picture), std::make_pair(c.left, c.top));
    close_window(find_window("Tessellon"));
    tsl_result r = finish_program(process, 10);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.errors;
  }
}

class WindowedPaletteScreen : public Windowed {
 protected:
  void SetUp() override { start_server(8, "1024x768"); }

  // The first colormap the server has installed.
  Colormap installed_colormap() {
    int count = 0;
    Colormap *maps = XListInstalledColormaps(display, DefaultRootWindow(display), &count);
    Colormap first = count > 0 ? maps[0] : 0;
    if (maps) XFree(maps);
    return first;
  }

  // The colours that the screen shows for the window's pixels, as 0xRRGGBB
  // counts: each pixel value looked up in the installed colormap.
  std::map<long, long> shown_colors(Window window) {
    std::map<long, long> counts;
    Colormap shown = installed_colormap();
    XWindowAttributes attributes;
    each_window_pixel(display, window, attributes, [&](int, int, unsigned long pixel) {
      XColor color;
      color.pixel = pixel;
      XQueryColor(display, shown, &color);
      counts[long(color.red >> 8) << 16 | long(color.green >> 8) << 8 | long(color.blue >> 8)]++;
      return true;
    });
    return counts;
  }
};

// With no window manager, the picture window's own colormap is installed
// while the window has the pointer: the screen shows the picture's colours.
TEST_F(WindowedPaletteScreen, PicturesShowTheirColoursWithoutAWindowManager) {
  if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "no xdotool";
  scratch_folder scratch;
  // Colours of the palette's colour cube, shown exactly.
  tsl_process process = start_kepl(
      scratch, "do pic;\npicture pic with width = 64; height = 48;\n"
               "  background = 0.2 0.4 1; is\n  writeln 'drawn';\nend;\n");
  ASSERT_TRUE(wait_for_output(process, "drawn\n", 60));
  Window picture = find_window("p.kepl");
  ASSERT_NE(picture, Window(0));
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, picture, &attributes));
  xdotool("mousemove --window " + std::to_string(picture) + " 10 10");
  EXPECT_TRUE(wait_until([&] { return installed_colormap() == attributes.colormap; }));
  EXPECT_EQ(shown_colors(picture), (std::map<long, long>{{0x3366ff, 64 * 48}}));
  // Away from the window the screen's own colormap comes back.
  xdotool("mousemove 1000 700");
  EXPECT_TRUE(wait_until(
      [&] { return installed_colormap() == DefaultColormap(display, DefaultScreen(display)); }));
  close_window(find_window("Tessellon"));
  tsl_result r = finish_program(process, 10);
  EXPECT_EQ(r.status, 0);
}

// The console keeps all of a long run's text: scrolled to the top, its
// first line is there to select and copy to the clipboard.
TEST_F(Windowed, TheConsoleKeepsAndCopiesAllItsText) {
  if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "no xdotool";
  scratch_folder scratch;
  tsl_process process = start_kepl(
      scratch, "do main;\nprocedure main is\n  integer i;\n"
               "  for i = 1 .. 600 do writeln 'line ' i; end;\nend;\n");
  ASSERT_TRUE(wait_for_output(process, "line 600\n", 60));
  Window console = find_window("Tessellon");
  ASSERT_NE(console, Window(0));
  std::string w = std::to_string(console);
  xdotool("mousemove --window " + w + " 40 40 key ctrl+Home");
  // The top row: "parsing...", dragged over and copied.
  xdotool("mousemove --window " + w + " 1 8 mousedown 1 mousemove --window " + w +
          " 200 8 mouseup 1 key ctrl+c");
  Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  Atom property = XInternAtom(display, "TSL_TEST_SELECTION", False);
  std::string copied = "<none>";
  XEvent event;
  if (wait_until([&] { return XGetSelectionOwner(display, clipboard) == console; })) {
    XConvertSelection(display, clipboard, XInternAtom(display, "UTF8_STRING", False), property,
                      own, CurrentTime);
    if (wait_until([&] { return XCheckTypedWindowEvent(display, own, SelectionNotify, &event); }) &&
        event.xselection.property != 0) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char *data = nullptr;
      XGetWindowProperty(display, own, property, 0, 1 << 16, True, AnyPropertyType, &type,
                         &format, &count, &after, &data);
      copied.assign(reinterpret_cast<char *>(data), count);
      if (data) XFree(data);
    }
  }
  EXPECT_EQ(copied, "parsing...");
  close_window(console);
  tsl_result r = finish_program(process, 10);
  EXPECT_EQ(r.status, 0);
}

// Escape in the picture window, or closing it, ends a ray-traced render
// of many seconds at once, on worker threads as on one thread. The scan
// runs in rows from the top, and the picture's top rows are sky: once the
// window shows the background colour in its top left corner (black
// before), the scan is under way, and the time runs from the Escape or
// the close.
TEST_F(Windowed, EscapeOrACloseEndsATracedRenderAtOnce) {
  const std::string program =
      "do pic;\n"
      "object field is integer i, j; for i = 0 .. 59 do for j = 0 .. 59 do\n"
      "  sphere at (i * 2) (j * 2) 0 radius 0.8; end; end; end;\n"
      "picture pic with width = 1600; height = 1200; background = 0.2 0.3 0.5;\n"
      "  render_mode = shaded; facets = 0; save_pictures = false; shadows = true;\n"
      "  antialiasing = true; supersampling = 16; eye = 59 -30 30; lookat = 59 59 0;\n"
      "is\n  writeln 'tracing';\n  distant_light direction 1 -1 2;\n"
      "  field with color = 0.8 0.3 0.2; end;\nend;\n";
  const long sky = 0x334c7f;  // the background, 0.2 0.3 0.5
  for (const char *threads : {"1", "4"}) {
    for (bool escape : {true, false}) {
      SCOPED_TRACE(std::string(threads) + (escape ? " threads, Escape" : " threads, a close"));
      scratch_folder scratch;
      scratch.write("tslrc", "search_path = " + source_dir() + "\n");
      scratch.write("p.kepl", program);
      tsl_run_options options;
      options.cwd = scratch.path();
      options.headless = false;
      options.env_set = {"DISPLAY=" + server->name(), std::string("TSL_THREADS=") + threads};
      tsl_process process = start_program({"p.kepl"}, options);
      ASSERT_TRUE(wait_for_output(process, "tracing\n", 60));
      Window picture = find_window("p.kepl");
      ASSERT_NE(picture, Window(0));
      ASSERT_TRUE(wait_until([&] { return window_pixel_color(display, picture, 0, 0) == sky; }))
          << "the scan never showed its first row";
      if (escape)
        xdotool("mousemove --window " + std::to_string(picture) + " 5 5 key Escape");
      else
        close_window(picture);
      EXPECT_TRUE(ends_within(process, 500)) << "the render went on";
      tsl_result r = finish_program(process, 10);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.status, 0) << r.errors;
      EXPECT_EQ(r.output.find("supersampling"), std::string::npos) << r.output;
    }
  }
}
}  // namespace
