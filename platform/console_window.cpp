#include "platform/console_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "platform/x_display_x11.h"

namespace {
// The dialog's 144 x 134 dialog units at two pixels a unit.
constexpr int initial_width = 288;
constexpr int initial_height = 268;
constexpr int margin = 4;

Window window = 0;
GC gc = nullptr;
XFontStruct *font = nullptr;
int width = initial_width;
int height = initial_height;
bool dirty = false;
bool hidden = false;
const std::string &(*text_source)() = nullptr;
platform_window_proc dialog_proc = nullptr;

// The text as display lines: "\r\n" breaks a line, and a line wider than
// the window wraps at the last character that fits.
std::vector<std::string> display_lines(const std::string &text, int columns) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.emplace_back();
      continue;
    }
    if (int(lines.back().size()) >= columns) lines.emplace_back();
    lines.back() += (c == '\t') ? ' ' : c;
  }
  return lines;
}

void redraw() {
  Display *display = platform_display();
  if (!display || !window) return;
  dirty = false;
  XClearWindow(display, window);
  if (!text_source || !font) return;
  int char_width = font->max_bounds.width > 0 ? font->max_bounds.width : 6;
  int line_height = font->ascent + font->descent;
  int columns = (width - 2 * margin) / char_width;
  if (columns < 1) columns = 1;
  int rows = (height - 2 * margin) / line_height;
  if (rows < 1) rows = 1;
  std::vector<std::string> lines = display_lines(text_source(), columns);
  // Scrolled to the end: the last rows that fit; a final empty line (after
  // a line end) counts, so the caret's line is in view.
  int first = int(lines.size()) > rows ? int(lines.size()) - rows : 0;
  for (int i = first; i < int(lines.size()); i++) {
    int y = margin + font->ascent + (i - first) * line_height;
    XDrawString(display, window, gc, margin, y, lines[i].data(), int(lines[i].size()));
  }
  XFlush(display);
}

bool window_proc(const platform_event &event) {
  switch (event.kind) {
    case event_paint:
      redraw();
      return true;
    case event_size:
      width = event.x;
      height = event.y;
      dirty = true;
      return true;
    case event_close: {
      if (!dialog_proc) return false;
      platform_event command = event;
      command.kind = event_command;
      command.control = 2;
      return dialog_proc(command);
    }
    default: return dialog_proc ? dialog_proc(event) : false;
  }
}

void pump_hook(bool) {
  if (dirty) redraw();
}
}  // namespace

bool console_window_open(const std::string &(*text)(), platform_window_proc proc) {
  text_source = text;
  dialog_proc = proc;
  Display *display = platform_display();
  if (!display) return false;
  int screen = DefaultScreen(display);
  window = XCreateSimpleWindow(display, RootWindow(display, screen), 44, 34, initial_width,
                               initial_height, 1, BlackPixel(display, screen),
                               WhitePixel(display, screen));
  XStoreName(display, window, "Tessellon");
  XClassHint *hint = XAllocClassHint();
  if (hint) {
    hint->res_name = const_cast<char *>("tsl");
    hint->res_class = const_cast<char *>("Tessellon");
    XSetClassHint(display, window, hint);
    XFree(hint);
  }
  Atom protocols[] = {platform_delete_atom()};
  XSetWMProtocols(display, window, protocols, 1);
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  gc = XCreateGC(display, window, 0, nullptr);
  font = XLoadQueryFont(display, "fixed");
  if (font) XSetFont(display, gc, font->fid);
  XSetForeground(display, gc, BlackPixel(display, screen));
  platform_register_window(window, window_proc);
  platform_add_pump_hook(pump_hook);
  XMapWindow(display, window);
  XFlush(display);
  if (dialog_proc) dialog_proc(platform_event{window, event_init_dialog, 0, 0, 0, 0, 0});
  return true;
}

void console_window_text_changed() { dirty = true; }

void console_window_hide() {
  Display *display = platform_display();
  hidden = true;
  if (display && window) {
    XUnmapWindow(display, window);
    XFlush(display);
  }
}

bool console_window_shown() { return platform_display() && window && !hidden; }

unsigned long console_window_id() { return window; }
