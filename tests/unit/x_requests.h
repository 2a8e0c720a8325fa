// What a test's own client of an X server sends and reads: the close
// request a window manager sends when a window's close box is pressed,
// the colour of one pixel of a window, a walk over all its pixels and
// their count of black ones, and a top-level window found by its title.
// Header only, for the unit
// tests and the whole-program tests alike; include it after gtest (Xlib's
// None and Bool macros clash with gtest's names).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstring>

// Sends the window WM_DELETE_WINDOW, as its close box does, and flushes.
inline void send_close_request(Display *display, Window window) {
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

// The colour of a window's pixel as 0xRRGGBB, through the window's
// colormap; -1 when it can not be read.
inline long window_pixel_color(Display *display, Window window, int x, int y) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return -1;
  XImage *image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return -1;
  XColor color;
  color.pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  XQueryColor(display, attributes.colormap, &color);
  return long(color.red >> 8) << 16 | long(color.green >> 8) << 8 | long(color.blue >> 8);
}

// Calls each(x, y, pixel) for every pixel of the window, its attributes
// (the colormap among them) read into attributes first, until each gives
// false; false when the window can not be read or each stopped.
template <class Each>
bool each_window_pixel(Display *display, Window window, XWindowAttributes &attributes,
                       Each each) {
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                            unsigned(attributes.height), AllPlanes, ZPixmap);
  if (!image) return false;
  bool whole = true;
  for (int y = 0; y < attributes.height && whole; y++)
    for (int x = 0; x < attributes.width && whole; x++) whole = each(x, y, XGetPixel(image, x, y));
  XDestroyImage(image);
  return whole;
}

// The count of a window's black pixels (the console's text on its white);
// -1 when the window can not be read.
inline long window_black_pixels(Display *display, Window window) {
  XWindowAttributes attributes;
  long black = 0;
  if (!each_window_pixel(display, window, attributes, [&](int, int, unsigned long pixel) {
        black += (pixel & 0xffffff) == 0;
        return true;
      }))
    return -1;
  return black;
}

// The top-level window with that title; 0 when there is none (yet).
inline Window top_window_titled(Display *display, const char *title) {
  Window root_back, parent, *children = nullptr;
  unsigned count = 0;
  Window hit = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_back, &parent, &children, &count))
    return 0;
  for (unsigned i = 0; i < count && !hit; i++) {
    char *name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) hit = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return hit;
}
