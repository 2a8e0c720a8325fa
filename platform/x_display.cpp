#include "platform/x_display.h"

#include "platform/process_exit.h"
#include "platform/x_display_x11.h"

#include <X11/Xproto.h>
#include <cstdio>
#include <cstdlib>

bool platform_display_open = false;

namespace {
Display *display = nullptr;
bool tried = false;
Atom delete_atom = 0;
void (*message_printer)(const char *) = nullptr;

void print_message(const char *text) {
  if (message_printer)
    message_printer(text);
  else
    std::fputs(text, stderr);
}

// A request on a window that is already gone (closed by the user, or
// destroyed by another client) fails harmlessly: tsl forgets the window
// when it hears of its end. Other errors are reported and the run goes on.
int on_x_error(Display *, XErrorEvent *error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  char text[96];
  std::snprintf(text, sizeof text, "X error %d on request %d\n", int(error->error_code),
                int(error->request_code));
  print_message(text);
  return 0;
}

// The server went away: nothing more can be shown or closed.
int on_x_io_error(Display *) {
  display = nullptr;  // tsl is headless from here: nothing waits on the server
  platform_display_open = false;
  print_message("Error - lost the connection to the X server\n");
  tsl_exit(1);
}
}  // namespace

bool platform_open_display() {
  if (tried) return display != nullptr;
  tried = true;
  const char *name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  display = XOpenDisplay(name);
  if (!display) return false;
  platform_display_open = true;
  XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_x_io_error);
  delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  return true;
}

Display *platform_display() { return display; }

Atom platform_delete_atom() { return delete_atom; }

void platform_set_message_printer(void (*print)(const char *text)) { message_printer = print; }

void platform_close_display() {
  if (display) XCloseDisplay(display);
  display = nullptr;
  platform_display_open = false;
}
