// Waiting on this process's windows in the windowed unit tests, with the
// window events pumped meanwhile. Include it after gtest (Xlib's None and
// Bool macros clash with gtest's names).
#pragma once

#include "platform/events.h"
#include "platform/x_display_x11.h"
#include "wait_until.h"

#include <X11/Xlib.h>

// Pumps until the server has nothing more for this process: every
// request it made has been carried out and every event that brought
// (maps, exposes, input a user's tool sent before) has been answered.
inline void settle_windows() {
  Display *display = platform_display();
  do {
    platform_dispatch_pending_events();
    XSync(display, False);
  } while (XPending(display) > 0);
}

// Pumps until the condition holds; false when it does not within a
// minute.
template <class Condition>
bool pump_until(Condition condition) {
  return wait_until([&] {
    platform_dispatch_pending_events();
    return condition();
  });
}
