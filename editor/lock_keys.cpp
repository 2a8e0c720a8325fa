#include "editor/lock_keys.h"

#include <QGuiApplication>

// X's headers come last: their macros clash with Qt's names.
#include <X11/XKBlib.h>

bool lock_key_states(bool *caps, bool *num, bool *scroll) {
  auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display *display = x11 ? x11->display() : nullptr;
  if (!display) return false;
  unsigned int state = 0;
  if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success) return false;
  // The core keyboard's usual indicator bits: Caps 0, Num 1, Scroll 2.
  *caps = state & 1;
  *num = state & 2;
  *scroll = state & 4;
  return true;
}
