/*
 * Talks to the X server through Xlib about one GdkSurface: reads its place and frame, moves it,
 * and asks the window manager for states and limits. Each function that takes a surface first
 * checks is_x11, so on another backend a query gives nullopt and a request does nothing.
 * Coordinates go in and out as X's own pixels; WindowImpl multiplies or divides by the surface's
 * scale. The hint functions read a property, change their own fields and write it back, because
 * GTK and GDK write the same properties. classify closes the loop: it tells the window when its
 * size hints were rewritten, so keep_size_hints can run again.
 */
#include "platform/gtk4/gtk_x11.hpp"

#include <array>

// Last: Xlib's macros (None, Status ...) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

namespace lomir::platform::gtk4::x11 {

namespace {

::Display* xdisplay_of(GdkSurface* surface) {
  return gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
}

Atom atom(GdkSurface* surface, const char* name) {
  return gdk_x11_get_xatom_by_name_for_display(gdk_surface_get_display(surface), name);
}

// Motif window-manager hints: flags, functions, decorations, input mode, status.
constexpr long kMotifFunctions = 1L << 0;
constexpr long kFuncResize = 1L << 1, kFuncMove = 1L << 2, kFuncMinimize = 1L << 3, kFuncMaximize = 1L << 4,
               kFuncClose = 1L << 5;

}  // namespace

bool is_x11(GdkSurface* surface) { return surface != nullptr && GDK_IS_X11_SURFACE(surface); }

// Translates the surface's own (0, 0) to the root window, which holds even when a window manager
// has put the surface inside a frame window.
std::optional<Point> root_origin(GdkSurface* surface) {
  if (!is_x11(surface)) return std::nullopt;
  ::Display* display = xdisplay_of(surface);
  ::Window child = 0;
  Point origin;
  if (!XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display), 0, 0,
                             &origin.x, &origin.y, &child)) {
    return std::nullopt;
  }
  return origin;
}

std::optional<Extents> frame_extents(GdkSurface* surface) {
  if (!is_x11(surface)) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(xdisplay_of(surface), gdk_x11_surface_get_xid(surface),
                                        atom(surface, "_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &type,
                                        &format, &count, &after, &data);
  std::optional<Extents> extents;
  // A missing property still returns Success, but with type 0 and no data, so the type, format and
  // count checks are what detect it.
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
    // Xlib hands over format 32 items as C longs, even where a long has 64 bits. The property's
    // order is left, right, top, bottom.
    const auto* values = reinterpret_cast<const long*>(data);
    extents = Extents{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                      static_cast<int>(values[3])};
  }
  if (data != nullptr) XFree(data);
  return extents;
}

void move(GdkSurface* surface, Point to) {
  if (!is_x11(surface)) return;
  XMoveWindow(xdisplay_of(surface), gdk_x11_surface_get_xid(surface), to.x, to.y);
}

// A mapped window's state belongs to the window manager, so the change is requested by a message
// to the root window instead of written to the property.
void set_wm_state(GdkSurface* surface, const char* state, bool on) {
  if (!is_x11(surface)) return;
  ::Display* display = xdisplay_of(surface);
  XClientMessageEvent message{};
  message.type = ClientMessage;
  message.window = gdk_x11_surface_get_xid(surface);
  message.message_type = atom(surface, "_NET_WM_STATE");
  message.format = 32;
  message.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  message.data.l[1] = static_cast<long>(atom(surface, state));
  message.data.l[3] = 1;  // from an application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             reinterpret_cast<XEvent*>(&message));
}

void set_accepts_focus(GdkSurface* surface, bool accepts) {
  if (!is_x11(surface)) return;
  ::Display* display = xdisplay_of(surface);
  const ::Window window = gdk_x11_surface_get_xid(surface);
  // Null when the window has no hints yet; the zeroed `fresh` then stands in, with the input field
  // alone flagged as valid.
  XWMHints* hints = XGetWMHints(display, window);
  XWMHints fresh{};
  XWMHints* target = hints != nullptr ? hints : &fresh;
  target->flags |= InputHint;
  target->input = accepts ? True : False;
  XSetWMHints(display, window, target);
  if (hints != nullptr) XFree(hints);
}

void set_functions(GdkSurface* surface, bool resizable, bool closable, bool minimizable, bool maximizable) {
  if (!is_x11(surface)) return;
  // Moving is allowed in every case. A window that is only resizable and closable gets 4 | 2 | 32
  // = 38.
  std::array<long, 5> hints{kMotifFunctions, kFuncMove, 0, 0, 0};
  if (resizable) hints[1] |= kFuncResize;
  if (closable) hints[1] |= kFuncClose;
  if (minimizable) hints[1] |= kFuncMinimize;
  if (maximizable) hints[1] |= kFuncMaximize;
  // GTK keeps the decorations field in the same property: merge with it.
  ::Display* display = xdisplay_of(surface);
  const ::Window window = gdk_x11_surface_get_xid(surface);
  const Atom motif = atom(surface, "_MOTIF_WM_HINTS");
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, motif, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      type == motif && format == 32 && count >= 3) {
    const auto* old = reinterpret_cast<const long*>(data);
    // Other flags survive: an old value of 2 becomes 1 | 2 = 3, so the decorations copied below
    // still count.
    hints[0] |= old[0] & ~kMotifFunctions;
    hints[2] = old[2];
  }
  if (data != nullptr) XFree(data);
  XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints.data()), static_cast<int>(hints.size()));
}

void keep_size_hints(GdkSurface* surface, std::optional<Point> maximum, bool positioned) {
  if (!is_x11(surface) || (!maximum && !positioned)) return;
  ::Display* display = xdisplay_of(surface);
  const ::Window window = gdk_x11_surface_get_xid(surface);
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(display, window, &hints, &supplied)) hints = {};
  // A limit that wasn't asked for counts as already met, so it never causes a write.
  const bool has_maximum = !maximum || ((hints.flags & PMaxSize) != 0 && hints.max_width == maximum->x &&
                                        hints.max_height == maximum->y);
  const bool has_position =
      !positioned || (hints.flags & (PPosition | USPosition)) == (PPosition | USPosition);
  if (has_maximum && has_position) return;  // also ends the round our own change starts
  if (maximum) {
    hints.flags |= PMaxSize;
    hints.max_width = maximum->x;
    hints.max_height = maximum->y;
  }
  // Both flags only mark the position as deliberately chosen; the coordinates themselves come from
  // move().
  if (positioned) hints.flags |= PPosition | USPosition;
  XSetWMNormalHints(display, window, &hints);
}

EventKind classify(GdkSurface* surface, const void* xevent) {
  if (!is_x11(surface)) return EventKind::other;
  const auto* event = static_cast<const XEvent*>(xevent);
  // The display's signal delivers events for its other windows too.
  if (event->xany.window != gdk_x11_surface_get_xid(surface)) return EventKind::other;
  if (event->type == ConfigureNotify) return EventKind::configured;
  if (event->type == PropertyNotify && event->xproperty.atom == XA_WM_NORMAL_HINTS) {
    return EventKind::size_hints_changed;
  }
  return EventKind::other;
}

std::optional<Point> pointer(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  ::Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  ::Window root = 0;
  ::Window child = 0;
  Point at;
  int window_x = 0;
  int window_y = 0;
  unsigned int mask = 0;
  // Fails when the pointer is on another screen than this root window. Xlib fills every output,
  // though only the root coordinates are used.
  if (!XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &at.x, &at.y, &window_x, &window_y,
                     &mask)) {
    return std::nullopt;
  }
  return at;
}

}  // namespace lomir::platform::gtk4::x11
