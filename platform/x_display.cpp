#include "platform/x_display.h"
#include "platform/x_display_x11.h"

#include <cstdlib>

namespace {
Display *display = nullptr;
bool tried = false;
Atom delete_atom = 0;
Atom protocols_atom = 0;
}  // namespace

bool platform_open_display() {
  if (tried) return display != nullptr;
  tried = true;
  const char *name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  display = XOpenDisplay(name);
  if (!display) return false;
  delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
  return true;
}

Display *platform_display() { return display; }

bool platform_windowed() { return display != nullptr; }

Atom platform_delete_atom() { return delete_atom; }
Atom platform_protocols_atom() { return protocols_atom; }

void platform_close_display() {
  if (display) {
    XCloseDisplay(display);
    display = nullptr;
  }
}
