// tsl with a display, as a user meets it: loops that wait for a key, the
// cost and the responsiveness of a windowed trace, and the status a
// failed run ends with once its windows are closed. Under a private Xvfb
// server; keys come from xdotool.
#include <gtest/gtest.h>
// Xlib after gtest: its None and Bool macros clash with gtest's names.
#include "tsl_runner.h"
#include "unit/wait_until.h"
#include "unit/x_requests.h"
#include "unit/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace {
using std::chrono::milliseconds;
using std::chrono::steady_clock;

class WindowedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "no xdotool";
    server = std::make_unique<xvfb_server>(24);
    ASSERT_TRUE(server->running());
    display = XOpenDisplay(server->name().c_str());
    ASSERT_NE(display, nullptr);
    // A request on a window that tsl has just closed fails: the test reads
    // that as no pixel, and goes on.
    previous_handler = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
  }

  void TearDown() override {
    if (display) XCloseDisplay(display);
    XSetErrorHandler(previous_handler);
  }

  // Starts tsl windowed on the program, written as p.kepl in the scratch
  // folder beside a tslrc that finds the KEPL prims.
  tsl_process start_kepl(const scratch_folder &scratch, const std::string &source,
                         const std::vector<std::string> &env = {}) {
    scratch.write("tslrc", "search_path = " + source_dir() + "\n");
    scratch.write("p.kepl", source);
    tsl_run_options options;
    options.cwd = scratch.path();
    options.headless = false;
    options.env_set = env;
    options.env_set.push_back("DISPLAY=" + server->name());
    return start_program({"p.kepl"}, options);
  }

  // True once the condition holds; false when it still fails after the
  // time given.
  static bool within(int limit_ms, const std::function<bool()> &condition) {
    return wait_until(condition, milliseconds(limit_ms));
  }

  // The top-level window with that title, 0 when none shows within 20 s.
  Window find_window(const char *title) {
    Window hit = 0;
    within(20000, [&] { return (hit = top_window_titled(display, title)) != 0; });
    return hit;
  }

  // Starts tsl on a program that writes "waiting" once it waits for input
  // after its picture; the picture window goes to *picture.
  tsl_process start_waiting(const scratch_folder &scratch, const std::string &source,
                            Window *picture) {
    tsl_process process = start_kepl(scratch, source);
    EXPECT_TRUE(wait_for_output(process, "waiting\n", 60)) << process.output_so_far;
    *picture = find_window("p.kepl");
    EXPECT_NE(*picture, Window(0));
    return process;
  }

  int xdotool(const std::string &arguments) {
    return run_with_display(*server, "xdotool " + arguments);
  }

  // A key (xdotool's name) pressed and released with the pointer in the
  // window.
  void key_in(Window window, const std::string &key) {
    xdotool("mousemove --window " + std::to_string(window) + " 5 5 key " + key);
  }

  long pixel(Window window, int x, int y) { return window_pixel_color(display, window, x, y); }

  // The ways a user ends a run: closes, Escape, interrupts.
  enum end_kind { close_console, close_picture, escape, interrupt, terminate };
  void end_run(end_kind end, const tsl_process &process, Window picture) {
    switch (end) {
      case close_console: send_close_request(display, find_window("Tessellon")); break;
      case close_picture: send_close_request(display, picture); break;
      case escape: key_in(picture, "Escape"); break;
      case interrupt: kill(process.pid, SIGINT); break;
      case terminate: kill(process.pid, SIGTERM); break;
    }
  }

  // Puts a white window over the 64 x 48 picture window until the screen
  // shows it (the covered window's own pixels are undefined meanwhile),
  // then takes it away.
  void cover_and_uncover(Window picture) {
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(display, picture, DefaultRootWindow(display), 0, 0, &left, &top,
                          &child);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    Window cover = XCreateWindow(display, DefaultRootWindow(display), left, top, 64, 48, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    Window root = DefaultRootWindow(display);
    EXPECT_TRUE(within(20000, [&] { return pixel(root, left + 32, top + 24) == 0xffffff; }));
    XDestroyWindow(display, cover);
    XSync(display, False);
  }

  std::unique_ptr<xvfb_server> server;
  Display *display = nullptr;
  int (*previous_handler)(Display *, XErrorEvent *) = nullptr;
};

// The processor time (user, system) that a running process has taken, in
// milliseconds, from /proc.
std::pair<long, long> cpu_ms(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis: state is the 3rd
  // field, utime the 14th and stime the 15th.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; i++) {
    if (i == 14) user = std::stol(field);
    if (i == 15) system = std::stol(field);
  }
  long tick = sysconf(_SC_CLK_TCK);
  return {user * 1000 / tick, system * 1000 / tick};
}

// A picture, then a loop that waits for q with get_key and writes nothing
// (a write would poll the windows itself).
const std::string key_loop =
    "do pic, wait_for_q;\n"
    "picture pic with width = 64; height = 48; background = 1 0 0; is\nend;\n"
    "procedure wait_for_q is\n"
    "  integer k = 0;\n"
    "  writeln 'waiting';\n"
    "  while k <> char_to_key 'q' do\n    k = get_key;\n  end;\n"
    "  writeln 'last key ' get_key;\n"
    "end;\n";

// get_key in a loop sees the keys pressed in the picture window, and gives
// the last one.
TEST_F(WindowedInput, AKeyLoopGetsTheKeysPressed) {
  scratch_folder scratch;
  Window picture;
  tsl_process process = start_waiting(scratch, key_loop, &picture);
  ASSERT_NE(picture, Window(0));
  key_in(picture, "a");
  key_in(picture, "q");
  EXPECT_TRUE(wait_for_output(process, "last key 81\n", 20)) << process.output_so_far;
  send_close_request(display, find_window("Tessellon"));
  tsl_result r = finish_program(process, 20);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.errors;
}

// key_down in a loop sees a key held down in the picture window.
TEST_F(WindowedInput, AKeyDownLoopSeesTheKeyHeld) {
  scratch_folder scratch;
  Window picture;
  tsl_process process = start_waiting(
      scratch, "do pic, wait_for_q;\n"
               "picture pic with width = 64; height = 48; is\nend;\n"
               "procedure wait_for_q is\n"
               "  writeln 'waiting';\n"
               "  while not (key_down (char_to_key 'q')) do\n  end;\n"
               "  writeln 'q is down';\n"
               "end;\n",
      &picture);
  ASSERT_NE(picture, Window(0));
  xdotool("mousemove --window " + std::to_string(picture) + " 5 5 keydown q");
  EXPECT_TRUE(wait_for_output(process, "q is down\n", 20)) << process.output_so_far;
  xdotool("keyup q");
  send_close_request(display, find_window("Tessellon"));
  tsl_result r = finish_program(process, 20);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.errors;
}

// A picture, then a loop that reads no input and writes nothing: only
// the loop's own polls see the windows.
const std::string busy_loop =
    "do pic, spin;\n"
    "picture pic with width = 64; height = 48; background = 1 0 0; is\nend;\n"
    "procedure spin is\n"
    "  integer i = 0;\n"
    "  writeln 'waiting';\n"
    "  while true do\n    i = i + 1;\n  end;\n"
    "end;\n";

// The same with recursion alone: calls, no loop.
const std::string busy_calls =
    "do pic, spin;\n"
    "picture pic with width = 64; height = 48; background = 1 0 0; is\nend;\n"
    "function f integer n; return integer r = 0; is\n"
    "  if n > 0 then\n    r = (f (n - 1)) + (f (n - 1));\n  end;\nend;\n"
    "procedure spin is\n"
    "  writeln 'waiting';\n"
    "  writeln f 62;\n"
    "end;\n";

// While a key loop waits, and while a loop runs that polls nothing itself,
// the console shows the text written before the loop, and a close of
// either window or Escape in the picture ends the run with status 0, an
// interrupt with 128 + the signal.
TEST_F(WindowedInput, ALoopEndsAtACloseEscapeOrAnInterrupt) {
  const struct {
    const char *name;
    const std::string &program;
    end_kind end;
    int status;
  } cases[] = {
      {"key loop, close of the console", key_loop, close_console, 0},
      {"key loop, close of the picture", key_loop, close_picture, 0},
      {"key loop, Escape in the picture", key_loop, escape, 0},
      {"key loop, SIGINT", key_loop, interrupt, 130},
      {"busy loop, close of the console", busy_loop, close_console, 0},
      {"busy loop, close of the picture", busy_loop, close_picture, 0},
      {"busy loop, Escape in the picture", busy_loop, escape, 0},
      {"busy loop, SIGINT", busy_loop, interrupt, 130},
      {"busy loop, SIGTERM", busy_loop, terminate, 143},
      {"recursion, close of the console", busy_calls, close_console, 0},
      {"recursion, Escape in the picture", busy_calls, escape, 0},
      {"recursion, SIGTERM", busy_calls, terminate, 143},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_folder scratch;
    Window picture;
    tsl_process process = start_waiting(scratch, c.program, &picture);
    ASSERT_NE(picture, Window(0));
    Window console = find_window("Tessellon");
    EXPECT_NE(console, Window(0));
    // The console's text is drawn: black pixels on its white.
    EXPECT_TRUE(within(20000, [&] { return window_black_pixels(display, console) > 0; }))
        << "the console stayed blank";
    EXPECT_FALSE(process_ended(process));
    end_run(c.end, process, picture);
    tsl_result r = finish_program(process, 20);
    EXPECT_FALSE(r.timed_out) << "the loop went on";
    EXPECT_EQ(r.status, c.status) << r.errors;
    EXPECT_EQ(r.output.find("last key"), std::string::npos);
  }
}

// While a loop runs that polls nothing itself, a picture window that is
// covered and uncovered shows its picture again.
TEST_F(WindowedInput, ABusyLoopRepaintsItsWindows) {
  scratch_folder scratch;
  Window picture;
  tsl_process process = start_waiting(scratch, busy_loop, &picture);
  ASSERT_NE(picture, Window(0));
  ASSERT_TRUE(within(20000, [&] { return pixel(picture, 32, 24) == 0xff0000; }));
  cover_and_uncover(picture);
  EXPECT_TRUE(within(20000, [&] { return pixel(picture, 32, 24) == 0xff0000; }))
      << "the picture was not repainted";
  send_close_request(display, picture);
  tsl_result r = finish_program(process, 20);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.errors;
}

// While a key loop waits, a picture window that is covered and uncovered
// shows its picture again.
TEST_F(WindowedInput, AKeyLoopRepaintsItsWindows) {
  scratch_folder scratch;
  Window picture;
  tsl_process process = start_waiting(scratch, key_loop, &picture);
  ASSERT_NE(picture, Window(0));
  ASSERT_TRUE(within(20000, [&] { return pixel(picture, 32, 24) == 0xff0000; }));
  cover_and_uncover(picture);
  EXPECT_TRUE(within(20000, [&] { return pixel(picture, 32, 24) == 0xff0000; }))
      << "the picture was not repainted";
  key_in(picture, "q");
  EXPECT_TRUE(wait_for_output(process, "last key 81\n", 20));
  send_close_request(display, picture);
  tsl_result r = finish_program(process, 20);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.errors;
}

// A ray-traced plane that fills a large picture in green, its shader
// looping as often as given for each pixel, and a line after it.
std::string traced_plane(int width, int height, int loops) {
  return "do pic, finish;\n"
         "shader green\n  return vector c = 0 0 0;\nis\n  integer i;\n  scalar s = 0;\n"
         "  for i = 1 .. " + std::to_string(loops) + " do s = s + 1; end;\n"
         "  c = (0 1 0) * ((s + 1) / (" + std::to_string(loops) + " + 1));\nend;\n"
         "picture pic with width = " + std::to_string(width) + "; height = " +
         std::to_string(height) + ";\n"
         "  background = 0 0 1; render_mode = shaded; facets = 0; save_pictures = false;\n"
         "  eye = 0 0 10; lookat = 0 0 0;\n"
         "is\n  writeln 'tracing';\n  distant_light direction 0 0 1;\n"
         "  green plane at 0 0 0;\nend;\n"
         "procedure finish is writeln 'traced'; end;\n";
}

// A windowed trace reads the X connection every few milliseconds, not at
// every pixel: a picture of 1.2 million pixels takes little more system
// time than the same trace headless (one read of the connection per pixel
// took 300 ms and more). The first touches of the picture's pages cost
// both runs alike, tens of milliseconds here and several times that on a
// loaded machine or in a sanitizer build, so the headless run's time is
// what the windowed one is measured against.
TEST_F(WindowedInput, AWindowedTraceTakesLittleSystemTime) {
  const std::string program = traced_plane(1280, 960, 0);
  scratch_folder quiet;
  quiet.write("tslrc", "search_path = " + source_dir() + "\n");
  quiet.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = quiet.path();
  options.env_set = {"TSL_THREADS=1"};
  tsl_process headless = start_program({"p.kepl"}, options);
  ASSERT_TRUE(wait_for_output(headless, "traced\n", 120));
  // Ended and not yet reaped, its times stay readable.
  ASSERT_TRUE(within(20000, [&] { return process_ended(headless); }));
  const long headless_system = cpu_ms(headless.pid).second;
  tsl_result quiet_run = finish_program(headless, 20);
  EXPECT_EQ(quiet_run.status, 0) << quiet_run.errors;

  scratch_folder scratch;
  tsl_process process = start_kepl(scratch, program, {"TSL_THREADS=1"});
  ASSERT_TRUE(wait_for_output(process, "traced\n", 120));
  // Idle now: the processor time is that of the run.
  auto [user, system] = cpu_ms(process.pid);
  EXPECT_LT(system - headless_system, 100)
      << "windowed " << system << " ms, headless " << headless_system << " ms, user " << user
      << " ms";
  send_close_request(display, find_window("Tessellon"));
  tsl_result r = finish_program(process, 20);
  EXPECT_EQ(r.status, 0) << r.errors;
}

// A long trace shows its picture as it goes (the top rows traced while
// the bottom ones are not yet), and Escape or a close of the picture ends
// it promptly, on one thread and on four.
TEST_F(WindowedInput, ALongTraceShowsItsPictureAndEndsPromptly) {
  // The shader makes the trace last many seconds.
  const std::string program = traced_plane(1000, 700, 3000);
  for (const char *threads : {"1", "4"}) {
    for (bool by_escape : {true, false}) {
      SCOPED_TRACE(std::string(threads) + (by_escape ? " threads, Escape" : " threads, a close"));
      scratch_folder scratch;
      tsl_process process =
          start_kepl(scratch, program, {std::string("TSL_THREADS=") + threads});
      ASSERT_TRUE(wait_for_output(process, "tracing\n", 60));
      Window picture = find_window("p.kepl");
      ASSERT_NE(picture, Window(0));
      // The plane is green: the top row shows it once the scan has drawn
      // it there, the bottom row is still unshown.
      ASSERT_TRUE(within(60000, [&] { return (pixel(picture, 500, 0) & 0x00ff00) != 0; }))
          << "the traced rows were not shown";
      EXPECT_EQ(pixel(picture, 500, 699) & 0x00ff00, 0) << "the trace was over at once";
      EXPECT_FALSE(process_ended(process));
      auto asked = steady_clock::now();
      if (by_escape)
        key_in(picture, "Escape");
      else
        send_close_request(display, picture);
      EXPECT_TRUE(within(3000, [&] { return process_ended(process); })) << "the trace went on";
      long took = long(std::chrono::duration_cast<milliseconds>(steady_clock::now() - asked).count());
      tsl_result r = finish_program(process, 20);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.status, 0) << r.errors;
      EXPECT_EQ(r.output.find("traced"), std::string::npos) << "ended after " << took << " ms";
    }
  }
}

// A failed parse and a load_image of a missing file keep the windows open
// until the user closes them, and tsl then ends with status 1, as it does
// headless; however the user ends it.
TEST_F(WindowedInput, AFailedRunEndsWithStatusOneOnceClosed) {
  enum end_kind { close_console, close_picture, escape, interrupt };
  const std::string missing_image =
      "do pic;\npicture pic with width = 64; height = 48; is\n"
      "  integer i = load_image 'missing.tga';\nend;\n";
  const struct {
    const char *name;
    std::string program;
    std::string message;
    end_kind end;
  } cases[] = {
      {"parse error, console closed", "do main;\nprocedure main is\n  integer;\nend;\n",
       "parse error\n", close_console},
      {"parse error, interrupt", "do main;\nprocedure main is\n  integer;\nend;\n",
       "parse error\n", interrupt},
      {"missing image, console closed", missing_image, "Unable to open file: missing.tga\n",
       close_console},
      {"missing image, picture closed", missing_image, "Unable to open file: missing.tga\n",
       close_picture},
      {"missing image, Escape", missing_image, "Unable to open file: missing.tga\n", escape},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_folder scratch;
    tsl_process process = start_kepl(scratch, c.program);
    ASSERT_TRUE(wait_for_output(process, c.message, 60)) << process.output_so_far;
    Window console = find_window("Tessellon");
    ASSERT_NE(console, Window(0));
    EXPECT_FALSE(within(300, [&] { return process_ended(process); }))
        << "tsl did not wait for the user";
    switch (c.end) {
      case close_console: send_close_request(display, console); break;
      case close_picture: send_close_request(display, find_window("p.kepl")); break;
      case escape: key_in(find_window("p.kepl"), "Escape"); break;
      case interrupt: kill(process.pid, SIGINT); break;
    }
    tsl_result r = finish_program(process, 20);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << r.output;
  }
}
}  // namespace
