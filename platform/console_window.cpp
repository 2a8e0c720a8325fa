#include "platform/console_window.h"

#include "platform/x_display_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
// The dialog's 144 x 134 dialog units at two pixels a unit.
constexpr int initial_width = 288;
constexpr int initial_height = 268;
constexpr int margin = 4;
constexpr int bar_width = 14;  // the vertical scroll bar at the right edge
constexpr int min_thumb = 12;
constexpr int wheel_rows = 3;
// A second press of the left button makes a double-click when it comes
// within this many milliseconds of the first and this many pixels of it
// either way (the platform's defaults: half a second, a 4 x 4 box).
constexpr unsigned long double_click_time = 500;
constexpr int double_click_reach = 2;

// A display row: length characters of the text from start. Rows break at
// line ends and, where a line is wider than the window, after the last
// blank that fits (or, in a word longer than a row, at the row's end).
struct text_row {
  std::size_t start;
  std::size_t length;
};

Window window = 0;
GC gc = nullptr;
XFontStruct *font = nullptr;
Pixmap canvas = 0;  // the window's picture, drawn whole and then copied
int canvas_width = 0, canvas_height = 0;
int width = initial_width;
int height = initial_height;
bool dirty = false;
bool hidden = false;
const std::string &(*text_source)() = nullptr;
platform_window_proc dialog_proc = nullptr;
unsigned long ink = 0, paper = 0, trough_pixel = 0, thumb_pixel = 0;
int char_width = 6, line_height = 13, ascent = 10;

// The wrapped text. The last row is open: new text re-wraps from its
// start, so appending costs what the new text costs, however long the
// text already is; a new width wraps everything again.
std::vector<text_row> rows{{0, 0}};
std::size_t wrapped_length = 0;
int wrapped_columns = 0;
std::string row_scratch;

// The view: its first row, and whether it follows the newest text (it
// does until the user scrolls back, and again once back at the end).
std::size_t top_row = 0;
bool following = true;

// The selection runs between anchor and caret (text offsets); empty when
// they are equal. The clipboard keeps what was copied last.
std::size_t anchor = 0, caret = 0;
enum class drag_kind { none, text, thumb } dragging = drag_kind::none;
int thumb_grab = 0;  // where in the thumb the pointer took it
// The last press in the text that a second one would make a double-click.
bool click_pending = false;
Time click_time = 0;
int click_x = 0, click_y = 0;
bool own_primary = false;
std::string clipboard_text;
Atom clipboard_atom = 0, targets_atom = 0, utf8_atom = 0, text_atom = 0;

const std::string &text() { return text_source(); }

bool line_end(char c) { return c == '\r' || c == '\n'; }
bool blank(char c) { return c == ' ' || c == '\t'; }

int text_right() { return width - bar_width - margin; }
int columns() { return std::max(1, (text_right() - margin) / char_width); }
int visible_rows() { return std::max(1, (height - 2 * margin) / line_height); }
std::size_t last_top() {
  std::size_t shown = std::size_t(visible_rows());
  return rows.size() > shown ? rows.size() - shown : 0;
}

// Wraps the text again from the start of row first.
void wrap_from(std::size_t first) {
  const std::string &t = text();
  std::size_t n = t.size(), pos = rows[first].start;
  std::size_t cols = std::size_t(columns());
  rows.resize(first);
  for (;;) {
    std::size_t end = pos;
    while (end < n && !line_end(t[end])) end++;
    while (end - pos > cols) {
      std::size_t limit = pos + cols;  // the first character that does not fit
      std::size_t blank = limit;
      while (blank > pos && t[blank] != ' ') blank--;
      if (blank > pos) {
        rows.push_back({pos, blank - pos});
        pos = blank + 1;
      } else {
        rows.push_back({pos, cols});
        pos = limit;
      }
    }
    rows.push_back({pos, end - pos});
    if (end == n) break;
    pos = end + 1;
    if (t[end] == '\r' && pos < n && t[pos] == '\n') pos++;
  }
  wrapped_length = n;
  wrapped_columns = int(cols);
}

// The row that holds text offset at.
std::size_t row_of(std::size_t at) {
  auto after = std::upper_bound(rows.begin(), rows.end(), at,
                                [](std::size_t a, const text_row &r) { return a < r.start; });
  return after == rows.begin() ? 0 : std::size_t(after - rows.begin()) - 1;
}

// Brings the rows up to the text and the window's width.
void sync_rows() {
  if (!text_source) return;
  std::size_t n = text().size();
  if (n < wrapped_length || columns() != wrapped_columns) {
    std::size_t top_text = top_row < rows.size() ? rows[top_row].start : 0;
    rows.assign(1, text_row{0, 0});
    if (anchor > n || caret > n) anchor = caret = 0;
    wrap_from(0);
    if (!following) top_row = std::min(row_of(std::min(top_text, n)), last_top());
  } else if (n > wrapped_length) {
    wrap_from(rows.size() - 1);
  }
  if (following) top_row = last_top();
}

void scroll_to(long long row) {
  sync_rows();
  long long last = (long long)last_top();
  top_row = std::size_t(std::clamp(row, 0LL, last));
  following = top_row == std::size_t(last);
  dirty = true;
}

void scroll_by(long long rows_down) { scroll_to((long long)top_row + rows_down); }

// The scroll bar's thumb: its top and height within the trough.
void thumb_place(int *top, int *size) {
  int trough = height;
  std::size_t total = rows.size(), shown = std::size_t(visible_rows());
  if (total <= shown) {
    *top = 0;
    *size = trough;
    return;
  }
  *size = std::max(min_thumb, int((long long)trough * (long long)shown / (long long)total));
  *top = int((long long)(trough - *size) * (long long)top_row / (long long)last_top());
}

void draw_chars(Drawable d, int x, int y, std::size_t from, std::size_t count) {
  if (!font || count == 0) return;
  row_scratch.assign(text(), from, count);
  for (char &c : row_scratch)
    if (c == '\t') c = ' ';
  XDrawString(platform_display(), d, gc, x, y, row_scratch.data(), int(row_scratch.size()));
}

void redraw() {
  Display *display = platform_display();
  if (!display || !window) return;
  dirty = false;
  sync_rows();
  if (!canvas || canvas_width != width || canvas_height != height) {
    if (canvas) XFreePixmap(display, canvas);
    canvas = XCreatePixmap(display, window, unsigned(std::max(1, width)),
                           unsigned(std::max(1, height)),
                           unsigned(DefaultDepth(display, DefaultScreen(display))));
    canvas_width = width;
    canvas_height = height;
  }
  XSetForeground(display, gc, paper);
  XFillRectangle(display, canvas, gc, 0, 0, unsigned(width), unsigned(height));
  std::size_t lo = std::min(anchor, caret), hi = std::max(anchor, caret);
  int shown = visible_rows();
  for (int i = 0; i < shown && top_row + std::size_t(i) < rows.size(); i++) {
    const text_row &r = rows[top_row + std::size_t(i)];
    int y = margin + i * line_height;
    int base = y + ascent;
    XSetForeground(display, gc, ink);
    draw_chars(canvas, margin, base, r.start, r.length);
    std::size_t a = std::max(lo, r.start), b = std::min(hi, r.start + r.length);
    if (a < b) {  // the selected part, in reverse
      int x = margin + int(a - r.start) * char_width;
      XFillRectangle(display, canvas, gc, x, y, unsigned(int(b - a) * char_width),
                     unsigned(line_height));
      XSetForeground(display, gc, paper);
      draw_chars(canvas, x, base, a, b - a);
    }
  }
  int bar = width - bar_width;
  XSetForeground(display, gc, trough_pixel);
  XFillRectangle(display, canvas, gc, bar, 0, unsigned(bar_width), unsigned(height));
  int thumb_top, thumb_size;
  thumb_place(&thumb_top, &thumb_size);
  XSetForeground(display, gc, thumb_pixel);
  XFillRectangle(display, canvas, gc, bar + 2, thumb_top, unsigned(bar_width - 4),
                 unsigned(thumb_size));
  XCopyArea(display, canvas, window, gc, 0, 0, unsigned(width), unsigned(height), 0, 0);
  XFlush(display);
}

// The text offset under the window point (x, y): the nearest place
// between two characters, or (cell) the character whose cell holds the
// point; past the end of a row's text, the row's end.
std::size_t offset_at(int x, int y, bool cell = false) {
  sync_rows();
  long long row = (long long)top_row + (y - margin) / line_height;
  if (y < margin) row = (long long)top_row - 1;
  if (row < 0) return 0;
  if (std::size_t(row) >= rows.size()) return text().size();
  const text_row &r = rows[std::size_t(row)];
  int column = std::max(0, (x - margin + (cell ? 0 : char_width / 2)) / char_width);
  return r.start + std::min(std::size_t(column), r.length);
}

// The word at text offset at, as a double-click selects it: a run of
// non-blank characters and the blanks after it on its line. Blanks go
// with the word before them (those that begin a line, with none); at a
// line's end the word is the line's last. An empty line gives none.
void word_around(std::size_t at, std::size_t *from, std::size_t *to) {
  const std::string &t = text();
  std::size_t n = t.size();
  at = std::min(at, n);
  std::size_t start = at, end = at;
  while (start > 0 && !line_end(t[start - 1])) start--;
  while (end < n && !line_end(t[end])) end++;
  if (at == end) {
    if (at == start) {
      *from = *to = at;
      return;
    }
    at--;
  }
  std::size_t lo = at + 1, hi = at;
  while (lo > start && blank(t[lo - 1])) lo--;
  while (lo > start && !blank(t[lo - 1])) lo--;
  while (hi < end && !blank(t[hi])) hi++;
  while (hi < end && blank(t[hi])) hi++;
  *from = lo;
  *to = hi;
}

// The selection as plain text: line ends are "\n".
std::string selected_text() {
  std::size_t lo = std::min(anchor, caret), hi = std::max(anchor, caret);
  std::string out;
  const std::string &t = text();
  for (std::size_t i = lo; i < hi && i < t.size(); i++)
    if (t[i] != '\r') out += t[i];
  return out;
}

std::string latin1_to_utf8(const std::string &in) {
  std::string out;
  for (unsigned char c : in) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xc0 | (c >> 6));
      out += char(0x80 | (c & 0x3f));
    }
  }
  return out;
}

void take_selection(Atom selection, Time time) {
  XSetSelectionOwner(platform_display(), selection, window, time);
  bool owner = XGetSelectionOwner(platform_display(), selection) == window;
  if (selection == XA_PRIMARY) own_primary = owner;
}

// Another client asks for the selection or the clipboard.
void answer_request(const XSelectionRequestEvent &request) {
  Display *display = platform_display();
  XSelectionEvent reply = {};
  reply.type = SelectionNotify;
  reply.display = display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = 0;
  Atom property = request.property ? request.property : request.target;
  std::string data;
  bool have = false;
  if (request.selection == clipboard_atom) {
    data = clipboard_text;
    have = true;
  } else if (request.selection == XA_PRIMARY && own_primary) {
    data = selected_text();
    have = true;
  }
  // A text too long for one request is refused rather than sent in parts.
  long room = XExtendedMaxRequestSize(display);
  if (room == 0) room = XMaxRequestSize(display);
  room = room * 4 - 256;
  if (have && request.target == targets_atom) {
    Atom targets[] = {targets_atom, utf8_atom, XA_STRING, text_atom};
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(targets), 4);
    reply.property = property;
  } else if (have && (request.target == utf8_atom || request.target == XA_STRING ||
                      request.target == text_atom)) {
    Atom type = request.target == utf8_atom ? utf8_atom : XA_STRING;
    if (type == utf8_atom) data = latin1_to_utf8(data);
    if (long(data.size()) <= room) {
      XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(data.data()), int(data.size()));
      reply.property = property;
    }
  }
  XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
  XFlush(display);
}

void close_box() {
  if (dialog_proc) dialog_proc(platform_event{window, event_command, 2, 0, 0, 0, 0});
}

void key_press(XKeyEvent &key) {
  KeySym symbol = XLookupKeysym(&key, 0);
  bool control = key.state & ControlMask;
  long long page = std::max(1, visible_rows() - 1);
  if (control && (symbol == XK_c || symbol == XK_Insert)) {
    if (anchor != caret) {
      clipboard_text = selected_text();
      take_selection(clipboard_atom, key.time);
    }
    return;
  }
  if (control && symbol == XK_a) {
    anchor = 0;
    caret = text().size();
    take_selection(XA_PRIMARY, key.time);
    dirty = true;
    return;
  }
  switch (symbol) {
    case XK_Prior: case XK_KP_Prior: scroll_by(-page); break;
    case XK_Next: case XK_KP_Next: scroll_by(page); break;
    case XK_Up: case XK_KP_Up: scroll_by(-1); break;
    case XK_Down: case XK_KP_Down: scroll_by(1); break;
    case XK_Home: case XK_KP_Home: scroll_to(0); break;
    case XK_End: case XK_KP_End: scroll_to((long long)last_top()); break;
    default: break;
  }
}

void button_press(XButtonEvent &button) {
  if (button.button == Button4) return scroll_by(-wheel_rows);
  if (button.button == Button5) return scroll_by(wheel_rows);
  if (button.button != Button1) return;
  // A second press close to the first in time and place selects the word
  // under the pointer; a third begins again. Shift+click extends as ever.
  bool in_text = button.x < width - bar_width, shift = button.state & ShiftMask;
  bool twice = in_text && !shift && click_pending &&
               std::uint32_t(button.time - click_time) <= double_click_time &&
               std::abs(button.x - click_x) <= double_click_reach &&
               std::abs(button.y - click_y) <= double_click_reach;
  click_pending = in_text && !shift && !twice;
  click_time = button.time;
  click_x = button.x;
  click_y = button.y;
  if (twice) {
    // The word stays selected until the button goes up, however the
    // pointer moves.
    word_around(offset_at(button.x, button.y, true), &anchor, &caret);
    dragging = drag_kind::none;
    if (anchor != caret) take_selection(XA_PRIMARY, button.time);
    dirty = true;
    return;
  }
  if (!in_text) {
    int thumb_top, thumb_size;
    thumb_place(&thumb_top, &thumb_size);
    long long page = std::max(1, visible_rows() - 1);
    if (button.y < thumb_top) {
      scroll_by(-page);
    } else if (button.y >= thumb_top + thumb_size) {
      scroll_by(page);
    } else {
      dragging = drag_kind::thumb;
      thumb_grab = button.y - thumb_top;
    }
    return;
  }
  dragging = drag_kind::text;
  caret = offset_at(button.x, button.y);
  if (!shift) anchor = caret;
  dirty = true;
}

void pointer_motion(int x, int y) {
  if (dragging == drag_kind::thumb) {
    int thumb_top, thumb_size;
    thumb_place(&thumb_top, &thumb_size);
    int room = height - thumb_size;
    if (room > 0)
      scroll_to((long long)(y - thumb_grab) * (long long)last_top() / room);
  } else if (dragging == drag_kind::text) {
    // A press that the pointer drags away from is no click.
    if (std::abs(x - click_x) > double_click_reach || std::abs(y - click_y) > double_click_reach)
      click_pending = false;
    // Past the top or the bottom the view scrolls on with the selection.
    if (y < 0) scroll_by(-1);
    if (y >= height) scroll_by(1);
    caret = offset_at(x, y);
    dirty = true;
  }
}

void x_event(XEvent &event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) redraw();
      break;
    case ConfigureNotify:
      if (event.xconfigure.width != width || event.xconfigure.height != height) {
        width = event.xconfigure.width;
        height = event.xconfigure.height;
        dirty = true;
      }
      break;
    case ClientMessage:
      if (Atom(event.xclient.data.l[0]) == platform_delete_atom()) close_box();
      break;
    case KeyPress: key_press(event.xkey); break;
    case ButtonPress: button_press(event.xbutton); break;
    case MotionNotify: pointer_motion(event.xmotion.x, event.xmotion.y); break;
    case ButtonRelease:
      if (event.xbutton.button != Button1) break;
      if (dragging == drag_kind::text) {
        caret = offset_at(event.xbutton.x, event.xbutton.y);
        if (anchor != caret) take_selection(XA_PRIMARY, event.xbutton.time);
        dirty = true;
      }
      dragging = drag_kind::none;
      break;
    case SelectionRequest: answer_request(event.xselectionrequest); break;
    case SelectionClear:
      if (event.xselectionclear.selection == XA_PRIMARY) {
        own_primary = false;
        anchor = caret;
        dirty = true;
      } else if (event.xselectionclear.selection == clipboard_atom) {
        clipboard_text.clear();
      }
      break;
    default: break;
  }
}

void pump_hook(bool) {
  if (dirty) redraw();
}

// A shade of grey of the default colormap; fallback when none is left.
unsigned long grey(Display *display, const char *name, unsigned long fallback) {
  XColor color, exact;
  Colormap map = DefaultColormap(display, DefaultScreen(display));
  if (XAllocNamedColor(display, map, name, &color, &exact)) return color.pixel;
  return fallback;
}
}  // namespace

bool console_window_open(const std::string &(*text)(), platform_window_proc proc) {
  text_source = text;
  dialog_proc = proc;
  click_pending = false;
  Display *display = platform_display();
  if (!display) return false;
  int screen = DefaultScreen(display);
  ink = BlackPixel(display, screen);
  paper = WhitePixel(display, screen);
  trough_pixel = grey(display, "gray88", paper);
  thumb_pixel = grey(display, "gray55", ink);
  clipboard_atom = XInternAtom(display, "CLIPBOARD", False);
  targets_atom = XInternAtom(display, "TARGETS", False);
  utf8_atom = XInternAtom(display, "UTF8_STRING", False);
  text_atom = XInternAtom(display, "TEXT", False);
  window = XCreateSimpleWindow(display, RootWindow(display, screen), 44, 34, initial_width,
                               initial_height, 1, ink, paper);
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
  XSelectInput(display, window,
               ExposureMask | StructureNotifyMask | KeyPressMask | ButtonPressMask |
                   ButtonReleaseMask | Button1MotionMask);
  gc = XCreateGC(display, window, 0, nullptr);
  font = XLoadQueryFont(display, "fixed");
  if (font) {
    XSetFont(display, gc, font->fid);
    if (font->max_bounds.width > 0) char_width = font->max_bounds.width;
    line_height = std::max(1, font->ascent + font->descent);
    ascent = font->ascent;
  }
  platform_register_x_window(window, x_event);
  platform_add_pump_hook(pump_hook);
  XMapWindow(display, window);
  XFlush(display);
  if (dialog_proc) dialog_proc(platform_event{window, event_init_dialog, 0, 0, 0, 0, 0});
  return true;
}

void console_window_text_changed() { dirty = true; }

void console_window_hide() {
  hidden = true;
  Display *display = platform_display();
  if (display && window) {
    XUnmapWindow(display, window);
    XFlush(display);
  }
}

bool console_window_shown() { return platform_display() && window && !hidden; }

unsigned long console_window_id() { return window; }
