/*
 * Routes X events and interrupts to the window procedures in a fixed table. A pump reads each
 * queued X event, looks up its window and either hands it over raw to an x_handler or turns it
 * into a platform_event for the window's proc. Signals take another path: the handler only sets a
 * flag and writes to a pipe, and the next pump delivers the close from ordinary code. A caller
 * that has nothing to do waits, which runs the hooks first, and then pumps to dispatch what
 * arrived.
 */
#include "platform/events.h"

#include "platform/keys.h"
#include "platform/process_exit.h"
#include "platform/x_display_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

volatile sig_atomic_t platform_interrupt_waiting = 0;

namespace {
struct window_entry {
  unsigned long window;
  platform_window_proc proc;
  void (*x_handler)(XEvent &);  // takes the X events untranslated when set
};

// Live entries fill slots 0 to window_count - 1 without gaps, in no lasting order.
window_entry window_table[max_platform_windows];
int window_count = 0;
constexpr int max_pump_hooks = 4;
void (*pump_hooks[max_pump_hooks])(bool);
int pump_hook_count = 0;

void run_pump_hooks(bool before_wait) {
  for (int i = 0; i < pump_hook_count; i++) pump_hooks[i](before_wait);
}

// Interrupts: the handler counts them and wakes a blocked wait through a
// pipe; the pump turns each into a close of the interrupt window.
volatile sig_atomic_t interrupt_delivered = 0;
volatile sig_atomic_t interrupt_signal = 0;  // the latest one caught
int wake_pipe[2] = {-1, -1};
unsigned long interrupt_window = 0;
platform_window_proc interrupt_proc = nullptr;

// What an interrupt ends tsl with: 128 + the signal, as a command ended by
// it reports, unless a stop's status already stands.
int interrupt_status(int signo) { return quit_status != 0 ? quit_status : 128 + signo; }

// Once interrupt_delivered is set it stays set, so a second signal ends the process here even
// after the first was pumped. Only async-signal-safe calls are made.
void on_interrupt(int signo) {
  if (platform_interrupt_waiting || interrupt_delivered) _exit(interrupt_status(signo) & 0xff);
  interrupt_signal = signo;
  platform_interrupt_waiting = 1;
  if (wake_pipe[1] >= 0) {
    // The signal may land between a failed call and its caller's look at errno, which write could
    // change.
    int saved = errno;
    (void)!write(wake_pipe[1], "", 1);
    errno = saved;
  }
}

// The pointer holds only until the next unregister, which may move another entry into the slot.
window_entry *find_window(unsigned long window) {
  for (int i = 0; i < window_count; i++)
    if (window_table[i].window == window) return &window_table[i];
  return nullptr;
}

void deliver_interrupts() {
  if (!platform_interrupt_waiting) return;
  platform_interrupt_waiting = 0;
  interrupt_delivered = 1;
  // Set before the procedure runs, so that an exit it starts already carries the status: SIGINT
  // (2) gives 130.
  quit_status = interrupt_status(interrupt_signal);
  if (wake_pipe[0] >= 0) {
    char drain[16];
    // Ends when the empty pipe makes the non-blocking read fail; a byte left behind would wake the
    // next wait for nothing.
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
  }
  if (interrupt_proc) interrupt_proc(platform_event{interrupt_window, event_command, 2, 0, 0, 0, 0});
}

void dispatch(XEvent &event) {
  window_entry *entry = find_window(event.xany.window);
  if (!entry) return;
  if (entry->x_handler) {
    entry->x_handler(event);
    return;
  }
  platform_event e{entry->window, event_paint, 0, 0, 0, 0, 0};
  switch (event.type) {
    case Expose:
      // count tells how many Expose events still follow, so a run of them paints once, at the
      // last.
      if (event.xexpose.count != 0) return;
      e.kind = event_paint;
      break;
    case ConfigureNotify:
      e.kind = event_size;
      e.x = event.xconfigure.width;
      e.y = event.xconfigure.height;
      break;
    case ClientMessage:
      if (Atom(event.xclient.data.l[0]) != platform_delete_atom()) return;
      e.kind = event_close;
      break;
    case DestroyNotify: e.kind = event_destroy; break;
    case EnterNotify:
    case LeaveNotify:
      // NotifyInferior means the pointer went to or came from a child window, so it never left
      // this one.
      if (event.xcrossing.detail != NotifyInferior)
        note_picture_window_focus(entry->window, true, event.type == EnterNotify);
      return;
    case FocusIn:
    case FocusOut:
      if (event.xfocus.detail != NotifyInferior)
        note_picture_window_focus(entry->window, false, event.type == FocusIn);
      return;
    case KeyPress:
    case KeyRelease: {
      // Index 0 takes the unshifted keysym, so a key has the same code with Shift held or not.
      int vk = x_keysym_to_vk(XLookupKeysym(&event.xkey, 0));
      if (vk == 0) return;
      bool down = event.type == KeyPress;
      note_key_state(vk, down);
      e.kind = down ? event_key_down : event_key_up;
      e.key = vk;
      break;
    }
    case MotionNotify:
      e.kind = event_mouse_move;
      e.x = event.xmotion.x;
      e.y = event.xmotion.y;
      break;
    case ButtonPress:
    case ButtonRelease: {
      // X buttons 1, 2, 3 are left, middle, right; the events number
      // them 1 left, 2 right, 3 middle.
      unsigned b = event.xbutton.button;
      e.button = b == 1 ? 1 : b == 3 ? 2 : b == 2 ? 3 : 0;
      // Wheel steps, X buttons 4 and 5, map to 0 and are dropped.
      if (e.button == 0) return;
      e.kind = event.type == ButtonPress ? event_button_down : event_button_up;
      e.x = event.xbutton.x;
      e.y = event.xbutton.y;
      break;
    }
    default: return;
  }
  entry->proc(e);
}
}  // namespace

bool platform_register_window(unsigned long window, platform_window_proc proc) {
  if (window_entry *entry = find_window(window)) {
    *entry = {window, proc, nullptr};
    return true;
  }
  if (window_count == max_platform_windows) return false;
  window_table[window_count++] = {window, proc, nullptr};
  return true;
}

bool platform_register_x_window(Window window, void (*handler)(XEvent &event)) {
  if (!platform_register_window(window, nullptr)) return false;
  find_window(window)->x_handler = handler;
  return true;
}

void platform_unregister_window(unsigned long window) {
  for (int i = 0; i < window_count; i++) {
    if (window_table[i].window == window) {
      // The last entry fills the hole; an unknown window changes nothing.
      window_table[i] = window_table[--window_count];
      return;
    }
  }
}

void platform_add_pump_hook(void (*hook)(bool before_wait)) {
  for (int i = 0; i < pump_hook_count; i++)
    if (pump_hooks[i] == hook) return;
  if (pump_hook_count < max_pump_hooks) pump_hooks[pump_hook_count++] = hook;
}

void platform_catch_interrupts(unsigned long window, platform_window_proc proc) {
  interrupt_window = window;
  interrupt_proc = proc;
  // A later call swaps the window and procedure but keeps the pipe. Both ends are non-blocking, so
  // neither the handler nor the drain can hang.
  if (wake_pipe[0] < 0 && pipe(wake_pipe) == 0) {
    for (int fd : wake_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  struct sigaction action = {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void platform_dispatch_pending_events() {
  deliver_interrupts();
  Display *display = platform_display();
  if (!display) return;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    dispatch(event);
    // Checked after each event, so an interrupt need not wait for a long queue to empty.
    deliver_interrupts();
  }
  run_pump_hooks(false);
}

bool platform_events_waiting() {
  if (platform_interrupt_waiting) return true;
  Display *display = platform_display();
  return display && XQLength(display) > 0;
}

bool platform_wait_for_event() {
  Display *display = platform_display();
  if (!display) return false;
  // What changed since the last pump shows before tsl sleeps.
  run_pump_hooks(true);
  XFlush(display);
  while (XPending(display) == 0 && !platform_interrupt_waiting) {
    // A signal that comes after the loop's test but before poll leaves a byte in the pipe, so poll
    // returns at once instead of sleeping through it.
    struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    int count = wake_pipe[0] >= 0 ? 2 : 1;
    if (poll(fds, nfds_t(count), -1) < 0 && errno != EINTR) break;
    if (fds[0].revents & (POLLERR | POLLHUP)) break;
  }
  return true;
}
