// The console window as a user works it on a private Xvfb server: the
// scroll bar, the wheel and the keys move the view, long lines wrap at
// blanks, selected text (dragged over, or a word double-clicked) reaches
// the primary selection and, with Ctrl+C, the clipboard.
#include <gtest/gtest.h>
// Xlib after gtest: its None and Bool macros clash with gtest's names.
#include "platform/console_window.h"
#include "platform/events.h"
#include "platform/process_exit.h"
#include "platform/x_display.h"
#include "base/console.h"
#include "test_support.h"
#include "window_waits.h"
#include "xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
bool ignore_event(const platform_event &) { return true; }

// What a test found, on standard output but not in the console's text.
void report(const char *format, ...) __attribute__((format(printf, 1, 2)));
void report(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

// The console of a child process, and a second client that works it as
// the user does and reads what it copies. Everything runs on the child's
// one thread: the console answers a selection request only while pumped.
struct console_user {
  const xvfb_server &server;
  Display *display = nullptr;
  Window console = 0;
  Window own = 0;  // the reader's window, where selections are delivered
  int line_height = 13;
  int char_width = 6;
  int width = 0, height = 0;

  explicit console_user(const xvfb_server &s) : server(s) {
    setenv("DISPLAY", server.name().c_str(), 1);
    if (!platform_open_display()) std::_Exit(90);
    reset_console();
    set_console_changed_hook(console_window_text_changed);
    console_window_open(console_text, ignore_event);
    console = console_window_id();
    display = XOpenDisplay(server.name().c_str());
    own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    if (XFontStruct *font = XLoadQueryFont(display, "fixed")) {
      line_height = font->ascent + font->descent;
      char_width = font->max_bounds.width;
      XFreeFont(display, font);
    }
    settle();
    XWindowAttributes attributes;
    XGetWindowAttributes(display, console, &attributes);
    width = attributes.width;
    height = attributes.height;
  }
  ~console_user() { XCloseDisplay(display); }

  // Pumps the console until what the user and the tools did has reached
  // it, its requests are answered and it has drawn.
  void settle() {
    XSync(display, False);
    settle_windows();
  }

  void xdotool(const std::string &arguments) {
    run_with_display(server, "xdotool " + arguments);
    settle();
  }

  // A key (xdotool's names) pressed with the pointer in the console.
  void key(const std::string &name) {
    xdotool("mousemove --window " + std::to_string(console) + " 40 40 key " + name);
  }

  // The middle of the shown row i (0 the top one); the text starts four
  // pixels in.
  int row_y(int i) const { return 4 + i * line_height + line_height / 2; }
  // The middle of column c.
  int column_x(int c) const { return 4 + c * char_width + char_width / 2; }

  // Drags the pointer over the whole of row i.
  void select_row(int i) {
    std::string w = std::to_string(console), y = std::to_string(row_y(i));
    xdotool("mousemove --window " + w + " 1 " + y + " mousedown 1 mousemove --window " + w +
            " " + std::to_string(width - 20) + " " + y + " mouseup 1");
  }

  // The text of a selection ("PRIMARY", "CLIPBOARD"); "<none>" when the
  // owner refuses or does not answer.
  std::string selection(const char *name) {
    Atom selection = XInternAtom(display, name, False);
    Atom property = XInternAtom(display, "TSL_TEST_SELECTION", False);
    XConvertSelection(display, selection, XInternAtom(display, "UTF8_STRING", False), property,
                      own, CurrentTime);
    XFlush(display);
    XEvent event;
    if (!pump_until([&] { return XCheckTypedWindowEvent(display, own, SelectionNotify, &event); }) ||
        event.xselection.property == 0)
      return "<none>";
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    XGetWindowProperty(display, own, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                       &count, &after, &data);
    std::string text(reinterpret_cast<char *>(data), count);
    if (data) XFree(data);
    return text;
  }

  // Row i as the user copies it: selected, then Ctrl+C.
  std::string copy_row(int i) {
    select_row(i);
    key("ctrl+c");
    return selection("CLIPBOARD");
  }

  // The scroll bar's colour near its top and near its bottom, as 0xRRGGBB.
  long bar_color(int y) {
    XImage *image = XGetImage(display, console, width - 7, y, 1, 1, AllPlanes, ZPixmap);
    long pixel = long(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return pixel;
  }
};

class ConsoleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "no xdotool";
  }
};

TEST_F(ConsoleWindow, LongLinesWrapAtBlanksAndTheSelectionIsCopied) {
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  stop_result r = run_to_stop([&] {
    console_user user(server);
    // Words of ten characters: a row holds whole words only.
    std::string line;
    for (char c = 'a'; c <= 'p'; c++) line += std::string(9, c) + char('0' + (c - 'a') % 10) + " ";
    console_printf("%s\nlast\n", line.c_str());
    user.settle();
    std::string second = user.copy_row(1);
    report("second row [%s]\n", second.c_str());
    report("primary [%s]\n", user.selection("PRIMARY").c_str());
    // Across a wrap and a line end the copy is the text as written.
    std::string w = std::to_string(user.console);
    user.xdotool("mousemove --window " + w + " 1 " + std::to_string(user.row_y(1)) +
                 " mousedown 1 mousemove --window " + w + " 1 " + std::to_string(user.row_y(5)) +
                 " mouseup 1");
    user.key("ctrl+c");
    report("across [%s]\n", user.selection("CLIPBOARD").c_str());
    tsl_exit(0);
  });
  EXPECT_EQ(r.status, 0);
  const std::string words = "eeeeeeeee4 fffffffff5 ggggggggg6 hhhhhhhhh7";
  std::size_t second = r.output.find("second row");
  ASSERT_NE(second, std::string::npos) << r.output;
  std::string rows = r.output.substr(second);
  EXPECT_NE(rows.find("second row [" + words + "]\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("primary [" + words + "]\n"), std::string::npos) << rows;
  // Rows 1 to 4 and the start of row 5: the rest of the long line, its end
  // and "last".
  EXPECT_NE(rows.find("across [eeeeeeeee4 fffffffff5 ggggggggg6 hhhhhhhhh7 iiiiiiiii8 "
                      "jjjjjjjjj9 kkkkkkkkk0 lllllllll1 mmmmmmmmm2 nnnnnnnnn3 ooooooooo4 "
                      "ppppppppp5 \nlast\n]"),
            std::string::npos)
      << rows;
}

TEST_F(ConsoleWindow, TheScrollBarTheWheelAndTheKeysMoveTheView) {
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  stop_result r = run_to_stop([&] {
    console_user user(server);
    // More than enough text to pass any cut of the oldest lines.
    for (int i = 1; i <= 600; i++) console_printf("line %d\n", i);
    user.settle();
    long thumb_at_end = user.bar_color(user.height - 3);
    long trough_at_top = user.bar_color(2);
    report("following: bar differs %d\n", thumb_at_end != trough_at_top);
    int last_text_row = (user.height - 8) / user.line_height - 2;
    report("newest [%s]\n", user.copy_row(last_text_row).c_str());
    user.key("ctrl+Home");
    report("top [%s] thumb at top %d\n", user.copy_row(0).c_str(),
                   user.bar_color(2) == thumb_at_end);
    user.key("Page_Down");
    report("page down [%s]\n", user.copy_row(0).c_str());
    user.key("Down");
    report("down [%s]\n", user.copy_row(0).c_str());
    user.xdotool("mousemove --window " + std::to_string(user.console) + " 40 40 click 5");
    report("wheel [%s]\n", user.copy_row(0).c_str());
    user.xdotool("mousemove --window " + std::to_string(user.console) + " 40 40 click 4");
    user.key("Page_Up");
    report("page up [%s]\n", user.copy_row(0).c_str());
    // A click in the trough below the thumb pages down.
    user.xdotool("mousemove --window " + std::to_string(user.console) + " " +
                 std::to_string(user.width - 7) + " " + std::to_string(user.height - 20) +
                 " click 1");
    report("trough [%s]\n", user.copy_row(0).c_str());
    // Scrolled back, the view stays while text arrives...
    console_printf("more 1\n");
    user.settle();
    report("stays [%s]\n", user.copy_row(0).c_str());
    // ... and at the end it follows the newest text again.
    user.key("End");
    console_printf("more 2\n");
    user.settle();
    report("follows [%s]\n", user.copy_row(last_text_row).c_str());
    tsl_exit(0);
  });
  EXPECT_EQ(r.status, 0);
  std::size_t from = r.output.find("following:");
  ASSERT_NE(from, std::string::npos) << r.output;
  // The rows shown, one a row: 19 rows a page.
  EXPECT_EQ(r.output.substr(from),
            "following: bar differs 1\n"
            "newest [line 600]\n"
            "top [line 1] thumb at top 1\n"
            "page down [line 20]\n"
            "down [line 21]\n"
            "wheel [line 24]\n"
            "page up [line 2]\n"
            "trough [line 21]\n"
            "more 1\n"  // the console's own text goes to standard output too
            "stays [line 21]\n"
            "more 2\n"
            "follows [more 2]\n");
}

TEST_F(ConsoleWindow, ADoubleClickSelectsTheWordUnderThePointer) {
  // Clicks (xdotool's words after the pointer is put at a row and column)
  // and the primary selection after them; "" is nothing selected.
  struct click_case {
    int row, column;
    const char *clicks;
    const char *selected;
  };
  const click_case cases[] = {
      {0, 7, "click --repeat 2 --delay 1 1", "beta  "},   // a word and its blanks
      {0, 0, "click --repeat 2 --delay 1 1", "alpha "},   // at the start of a line
      {0, 16, "click --repeat 2 --delay 1 1", "gamma"},   // its last character
      {0, 30, "click --repeat 2 --delay 1 1", "gamma"},   // past the end of the line
      {0, 11, "click --repeat 2 --delay 1 1", "beta  "},  // a blank: the word before
      {1, 0, "click --repeat 2 --delay 1 1", "  "},       // blanks that begin a line
      {1, 13, "click --repeat 2 --delay 1 1", "trail  "}, // blanks that end one
      {3, 2, "click --repeat 2 --delay 1 1", "x.y,z"},    // punctuation is no blank
      {2, 5, "click --repeat 2 --delay 1 1", ""},         // an empty line
      // Shift+click extends a double-clicked word; a drag still selects.
      {0, 7, "click --repeat 2 --delay 1 1 mousemove_relative 60 0 keydown shift click 1 keyup shift",
       "beta  gamma"},
      {0, 5, "mousedown 1 mousemove_relative 30 0 mouseup 1", "beta "},
      // A press after a drag from the same place, two presses apart, slow
      // ones and a third press are single clicks (each case's first press is
      // far from the last case's last).
      {0, 5, "mousedown 1 mousemove_relative 30 0 mouseup 1 mousemove_relative -- -30 0 click 1", ""},
      {0, 7, "click 1 mousemove_relative 4 0 click 1", ""},
      {0, 7, "click 1 sleep 0.6 click 1", ""},
      {1, 3, "click --repeat 3 --delay 1 1", ""},
  };
  xvfb_server server(24);
  ASSERT_TRUE(server.running());
  stop_result r = run_to_stop([&] {
    console_user user(server);
    console_printf("alpha beta  gamma\n  lead trail  \n\nw x.y,z\n");
    user.settle();
    for (const click_case &c : cases) {
      user.xdotool("mousemove --window " + std::to_string(user.console) + " " +
                   std::to_string(user.column_x(c.column)) + " " + std::to_string(user.row_y(c.row)) +
                   " " + c.clicks);
      std::string selected = user.selection("PRIMARY");
      report("[%s]\n", selected == "<none>" ? "" : selected.c_str());
    }
    tsl_exit(0);
  });
  EXPECT_EQ(r.status, 0);
  std::string expected;
  for (const click_case &c : cases) expected += std::string("[") + c.selected + "]\n";
  std::size_t from = r.output.find("w x.y,z\n");
  ASSERT_NE(from, std::string::npos) << r.output;
  EXPECT_EQ(r.output.substr(from + 8), expected);
}
}  // namespace
