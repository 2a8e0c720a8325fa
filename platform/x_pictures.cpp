/*
 * Shows client-side surfaces in fixed-size X windows and keeps a colormap of its own for 8-bit
 * palette screens. Opening a window enters it in a table of live windows; presents, focus notes
 * and destruction look it up there first, so a call on a forgotten window draws nothing. A present
 * clips its rectangle, then sends the surface's own bytes when their layout suits the visual, and
 * otherwise converts them through one shared scratch buffer. The palette has to be set before a
 * window opens for that window to be given the colormap.
 */
#include "platform/x_pictures.h"

#include "platform/x_display_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {
constexpr int max_live_windows = 64;

GC picture_gc = nullptr;
Colormap palette_colormap = 0;
unsigned long live_windows[max_live_windows];
// The first live_count entries of live_windows are in use, in no lasting order, because a removal
// moves the last entry into the gap.
int live_count = 0;

// Conversion of 0x00RRGGBB words for a TrueColor visual whose masks are
// not the usual 8-bit ones (depth 15 or 16); rows go through a scratch
// buffer of the visual's own layout.
std::vector<unsigned char> scratch;

bool is_live(unsigned long window) {
  for (int i = 0; i < live_count; i++)
    if (live_windows[i] == window) return true;
  return false;
}

// The picture windows that have the pointer and the focus (0: none), and
// whether tsl installed the palette colormap itself.
unsigned long pointer_window = 0;
unsigned long focus_window = 0;
// Records what was last asked of the server, so that install and uninstall requests go out only on
// a change.
bool palette_installed = false;

// A window manager owns the WM_S<screen> selection; it installs the
// colormap of the window the user works in.
bool window_manager_runs(Display *display) {
  char name[32];
  std::snprintf(name, sizeof name, "WM_S%d", DefaultScreen(display));
  // XInternAtom makes the atom if it does not exist yet, so a missing manager shows as a selection
  // without an owner (0). On screen 0 the name is WM_S0.
  return XGetSelectionOwner(display, XInternAtom(display, name, False)) != 0;
}

// Without a window manager nobody installs the palette colormap, and the
// screen shows the palette indices through the default one: tsl installs
// it while a picture window has the pointer or the focus.
void update_palette_installation(Display *display) {
  // Either holder may still name a window that has since been forgotten; the is_live tests keep
  // such a window from holding the colormap installed.
  bool wanted = (pointer_window && is_live(pointer_window)) ||
                (focus_window && is_live(focus_window));
  if (wanted == palette_installed) return;
  // Returning here leaves palette_installed false, so the manager is looked for again at the next
  // change. Only installing asks: a colormap installed here is also taken out here, even if a
  // manager has started since.
  if (wanted && window_manager_runs(display)) return;
  if (wanted)
    XInstallColormap(display, palette_colormap);
  else
    XUninstallColormap(display, palette_colormap);
  palette_installed = wanted;
  XFlush(display);
}

Visual *default_visual(Display *display) { return DefaultVisual(display, DefaultScreen(display)); }
int default_depth(Display *display) { return DefaultDepth(display, DefaultScreen(display)); }

bool standard_true_color(const Visual *visual, int depth) {
  return (depth == 24 || depth == 32) && visual->red_mask == 0xff0000 &&
         visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
}

// The shift that puts the top bit of an 8-bit channel on the top bit of
// the mask, negative for a right shift, and the mask itself.
int mask_shift(unsigned long mask) {
  // For the mask 0xf800 the top bit is 15 and the shift 8; for 0x1f it is 4 and the shift -3. An
  // empty mask ends at bit 0, and place_channel then yields 0 through the mask.
  int top = 63;
  while (top > 0 && !(mask & (1ul << top))) top--;
  return top - 7;
}
unsigned long place_channel(unsigned long byte, unsigned long mask, int shift) {
  // The mask cuts off the low bits that the channel has no room for: green 0xff with mask 0x7e0
  // and shift 3 gives 0x7f8, then 0x7e0.
  unsigned long placed = shift >= 0 ? byte << shift : byte >> -shift;
  return placed & mask;
}

GC gc_for(Display *display, Window window) {
  // One graphics context serves every picture window. X allows that only for drawables of the same
  // root and depth, which holds because all of them are created on the default screen at its
  // default depth.
  if (!picture_gc) picture_gc = XCreateGC(display, window, 0, nullptr);
  return picture_gc;
}

void put(Display *display, Window window, char *data, int bits, int depth, int pitch, int x,
         int y, int width, int height) {
  XImage *image = XCreateImage(display, default_visual(display), unsigned(depth), ZPixmap, 0,
                               data, unsigned(width), unsigned(height), bits, pitch);
  if (!image) return;
  // XCreateImage fills in the server's byte order; naming the data's own order instead lets
  // XPutImage swap the bytes for a server that differs.
  image->byte_order = LSBFirst;  // the surface is in this machine's order
  XPutImage(display, window, gc_for(display, window), image, 0, 0, x, y, unsigned(width),
            unsigned(height));
  // XDestroyImage would free the data along with the image, and the data is the caller's surface
  // or the scratch buffer.
  image->data = nullptr;  // the pixels are not the image's
  XDestroyImage(image);
}
}  // namespace

void note_picture_window_focus(Window window, bool pointer, bool gained) {
  Display *display = platform_display();
  if (!display || !palette_colormap || !is_live(window)) return;
  // A loss clears the holder only if it still names the same window. When the pointer goes from A
  // to B and B's gain is noted first, A's late loss leaves B in place.
  unsigned long &holder = pointer ? pointer_window : focus_window;
  if (gained)
    holder = window;
  else if (holder == window)
    holder = 0;
  update_palette_installation(display);
}

bool platform_screen_size(int *width, int *height) {
  Display *display = platform_display();
  if (!display) return false;
  *width = DisplayWidth(display, DefaultScreen(display));
  *height = DisplayHeight(display, DefaultScreen(display));
  return true;
}

bool platform_palette_visual() {
  Display *display = platform_display();
  if (!display) return false;
  Visual *visual = default_visual(display);
  // The depth must be 8 as well, since index surfaces are sent as one byte per pixel.
  return visual->c_class == PseudoColor && visual->map_entries == 256 &&
         default_depth(display) == 8;
}

void platform_set_palette(const unsigned char rgb[256][3]) {
  Display *display = platform_display();
  if (!display || !platform_palette_visual()) return;
  // AllocAll makes all entries writable, which XStoreColors needs. The colormap is created once;
  // later calls store into the same one, so windows already using it change colour too.
  if (!palette_colormap)
    palette_colormap = XCreateColormap(display, DefaultRootWindow(display),
                                       default_visual(display), AllocAll);
  XColor colors[256];
  for (int i = 0; i < 256; i++) {
    colors[i].pixel = static_cast<unsigned long>(i);
    // Multiplying by 257 spreads a byte over the full 16-bit range: 0 stays 0, 128 becomes 32896
    // and 255 becomes 65535.
    colors[i].red = static_cast<unsigned short>(rgb[i][0] * 257);
    colors[i].green = static_cast<unsigned short>(rgb[i][1] * 257);
    colors[i].blue = static_cast<unsigned short>(rgb[i][2] * 257);
    colors[i].flags = DoRed | DoGreen | DoBlue;
  }
  XStoreColors(display, palette_colormap, colors, 256);
}

unsigned long platform_open_picture_window(const std::string &title, int left, int top,
                                           int width, int height, platform_window_proc proc) {
  Display *display = platform_display();
  // Testing for a full table before anything is created keeps the append to live_windows below
  // within its bounds.
  if (!display || live_count == max_live_windows) return 0;
  int screen = DefaultScreen(display);
  XSetWindowAttributes attributes = {};
  unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask;
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.border_pixel = BlackPixel(display, screen);
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | PointerMotionMask |
                          ButtonPressMask | ButtonReleaseMask | StructureNotifyMask |
                          EnterWindowMask | LeaveWindowMask | FocusChangeMask;
  if (palette_colormap) {
    attributes.colormap = palette_colormap;
    attributes.background_pixel = 0;  // palette entry 0 is black
    attributes.border_pixel = 0;
    mask |= CWColormap;
  }
  Window window = XCreateWindow(display, RootWindow(display, screen), left, top, unsigned(width),
                                unsigned(height), 0, default_depth(display), InputOutput,
                                default_visual(display), mask, &attributes);
  if (!window) return 0;
  // Registered before it is mapped, so that its first expose event finds proc. If there is no
  // room, the window is destroyed again and the caller gets 0 with nothing left behind.
  if (!platform_register_window(window, proc)) {
    XDestroyWindow(display, window);
    return 0;
  }
  live_windows[live_count++] = window;
  XStoreName(display, window, title.c_str());
  // The hints are optional: if the allocation fails, the window opens without them. Setting them
  // copies them to the server, so the structure can be freed at once.
  XClassHint *hint = XAllocClassHint();
  if (hint) {
    hint->res_name = const_cast<char *>("tsl");
    hint->res_class = const_cast<char *>("Tessellon");
    XSetClassHint(display, window, hint);
    XFree(hint);
  }
  XSizeHints *size = XAllocSizeHints();
  if (size) {
    // The US flags present the position and size as the user's own choice, which managers tend to
    // respect; equal minimum and maximum sizes rule out resizing. They are set before mapping
    // because a manager reads them then.
    size->flags = USPosition | USSize | PMinSize | PMaxSize;
    size->x = left;
    size->y = top;
    size->width = size->min_width = size->max_width = width;
    size->height = size->min_height = size->max_height = height;
    XSetWMNormalHints(display, window, size);
    XFree(size);
  }
  // With this protocol set, a manager sends a message when the user closes the window instead of
  // cutting the client's connection.
  Atom protocols[] = {platform_delete_atom()};
  XSetWMProtocols(display, window, protocols, 1);
  XMapWindow(display, window);
  XFlush(display);
  return window;
}

void platform_forget_picture_window(unsigned long window) {
  for (int i = 0; i < live_count; i++) {
    if (live_windows[i] == window) {
      // The last entry fills the gap: removing the first of three windows moves the third to index
      // 0 and leaves a count of 2.
      live_windows[i] = live_windows[--live_count];
      break;
    }
  }
  platform_unregister_window(window);
  Display *display = platform_display();
  // Comes after the removal from the table, so that a window which held the pointer or the focus
  // no longer counts and the colormap can be uninstalled.
  if (display && palette_colormap) update_palette_installation(display);
}

void platform_destroy_picture_window(unsigned long window) {
  Display *display = platform_display();
  if (!display || !is_live(window)) return;
  // Forgotten before the destroy request goes out, so no later present names a dead window; a
  // second destroy stops at the is_live test.
  platform_forget_picture_window(window);
  XDestroyWindow(display, window);
  XFlush(display);
}

void platform_present(unsigned long window, const platform_surface &surface, int x0, int y0,
                      int x1, int y1) {
  Display *display = platform_display();
  if (!display || !is_live(window) || !surface.pixels) return;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > surface.width - 1) x1 = surface.width - 1;
  if (y1 > surface.height - 1) y1 = surface.height - 1;
  // Clipping leaves the range reversed when the rectangle lies wholly outside the surface, or when
  // the surface has no width or height.
  if (x1 < x0 || y1 < y0) return;
  int width = x1 - x0 + 1, height = y1 - y0 + 1;
  const unsigned char *base = static_cast<const unsigned char *>(surface.pixels);
  Visual *visual = default_visual(display);
  int depth = default_depth(display);
  if (surface.format == surface_index8) {
    if (depth != 8) return;
    // The cast drops const only because XImage takes a plain char pointer; XPutImage just reads
    // the pixels.
    char *first = const_cast<char *>(reinterpret_cast<const char *>(base)) +
                  std::size_t(y0) * std::size_t(surface.pitch) + std::size_t(x0);
    put(display, window, first, 8, 8, surface.pitch, x0, y0, width, height);
    return;
  }
  if (standard_true_color(visual, depth)) {
    // Points at the rectangle's first pixel but keeps the surface's pitch, so each row step skips
    // the pixels outside it. With a pitch of 2560, x0 3 and y0 2 the offset is 5120 + 12 = 5132.
    char *first = const_cast<char *>(reinterpret_cast<const char *>(base)) +
                  std::size_t(y0) * std::size_t(surface.pitch) + std::size_t(x0) * 4;
    put(display, window, first, 32, depth, surface.pitch, x0, y0, width, height);
    return;
  }
  // Other visual classes have no channel masks to build a pixel from, so nothing is drawn.
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) return;
  // Another TrueColor layout: convert the rectangle into 16 or 32-bit
  // words of the visual's masks.
  int bits = depth <= 16 ? 16 : 32;
  int pitch = width * (bits / 8);
  // The buffer keeps its capacity from one present to the next, and can be reused because
  // XPutImage has taken the pixels by the time it returns.
  scratch.resize(std::size_t(pitch) * std::size_t(height));
  int rs = mask_shift(visual->red_mask), gs = mask_shift(visual->green_mask),
      bs = mask_shift(visual->blue_mask);
  for (int y = 0; y < height; y++) {
    // x0 is added after the cast and so counts pixels, not bytes.
    const uint32_t *row = reinterpret_cast<const uint32_t *>(
        base + std::size_t(y0 + y) * std::size_t(surface.pitch)) + x0;
    unsigned char *out = scratch.data() + std::size_t(y) * std::size_t(pitch);
    for (int x = 0; x < width; x++) {
      uint32_t c = row[x];
      // With masks 0xf800, 0x7e0 and 0x1f, the colour 0xff8000 gives 0xf800 | 0x400 | 0 = 0xfc00.
      unsigned long word = place_channel((c >> 16) & 0xff, visual->red_mask, rs) |
                           place_channel((c >> 8) & 0xff, visual->green_mask, gs) |
                           place_channel(c & 0xff, visual->blue_mask, bs);
      if (bits == 16) {
        // Written low byte first by hand, which matches the LSBFirst order that put declares.
        out[2 * x] = static_cast<unsigned char>(word & 0xff);
        out[2 * x + 1] = static_cast<unsigned char>((word >> 8) & 0xff);
      } else {
        for (int k = 0; k < 4; k++)
          out[4 * x + k] = static_cast<unsigned char>((word >> (8 * k)) & 0xff);
      }
    }
  }
  put(display, window, reinterpret_cast<char *>(scratch.data()), bits, depth, pitch, x0, y0,
      width, height);
}
