/*
 * Inspects and drives windows as a separate X client would. The Xlib functions open their own
 * display connection, which closes on return, and give false or nullopt when no display can be
 * opened; clicks and key presses are left to the xdotool command. A true result from the calls
 * that change a window means the request went out, not that the window manager or application has
 * followed it.
 */
#include "harness/x11_tools.hpp"

#include <cstdlib>
#include <memory>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lomir::e2e {

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A null name makes XOpenDisplay() use the DISPLAY variable.
DisplayPtr open_display(const char* name = nullptr) { return DisplayPtr(XOpenDisplay(name)); }

std::string title_of(Display* display, Window window) {
  // _NET_WM_NAME carries UTF-8; WM_NAME is the fallback.
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length is counted in 32-bit units, so up to 4096 bytes are read; `count` is in bytes for
  // this 8-bit property.
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

// Depth-first search for a viewable window with this exact title. A window that is unmapped or
// titled otherwise is still descended into while `depth` lasts: with 2, children, grandchildren
// and great-grandchildren of the first parent are checked.
std::optional<Window> search(Display* display, Window parent, std::string_view title, int depth) {
  Window root = 0;
  Window parent_of = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &parent_of, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        title_of(display, children[i]) == title) {
      found = children[i];
    } else if (depth > 0) {
      found = search(display, children[i], title, depth - 1);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

std::optional<XWindowId> find_window(std::string_view title) {
  auto display = open_display();
  if (!display) return std::nullopt;
  // Top-level client windows sit at most two levels below the root
  // (a window manager's frame adds one).
  return search(display.get(), DefaultRootWindow(display.get()), title, 2);
}

std::optional<XGeometry> window_geometry(XWindowId window) {
  auto display = open_display();
  if (!display) return std::nullopt;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display.get(), window, &attributes)) return std::nullopt;
  Window child = 0;
  XGeometry geometry{0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height)};
  // The attributes give a position relative to the parent, which may be a window manager's frame,
  // so the window's own corner is translated to root coordinates: a client at (4, 24) in a
  // borderless frame at (100, 50) gives (104, 74).
  XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &geometry.x,
                        &geometry.y, &child);
  return geometry;
}

bool send_close_request(XWindowId window) {
  auto display = open_display();
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window, which can then close it or refuse.
  const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
  // Flushes the request and waits for the server to process it before the connection closes.
  XSync(display.get(), False);
  return sent;
}

bool click_button(XWindowId window, int button, int x, int y) {
  // For window 42, button 1 and (10, 20) this runs `xdotool mousemove --window 42 10 20 click 1`;
  // the coordinates are relative to the window.
  const std::string command = "xdotool mousemove --window " + std::to_string(window) + " " +
                              std::to_string(x) + " " + std::to_string(y) + " click " +
                              std::to_string(button);
  return std::system(command.c_str()) == 0;
}

bool press_keys(XWindowId window, const std::string& keys) {
  // --sync waits for the focus change, so the keys don't go to the window focused before.
  const std::string command =
      "xdotool windowfocus --sync " + std::to_string(window) + " key --clearmodifiers " + keys;
  return std::system(command.c_str()) == 0;
}

bool resize_window(XWindowId window, unsigned width, unsigned height) {
  auto display = open_display();
  if (!display) return false;
  XResizeWindow(display.get(), window, width, height);
  XSync(display.get(), False);
  return true;
}

bool move_window(XWindowId window, int x, int y) {
  auto display = open_display();
  if (!display) return false;
  XMoveWindow(display.get(), window, x, y);
  XSync(display.get(), False);
  return true;
}

bool set_input_focus(std::optional<XWindowId> window) {
  auto display = open_display();
  if (!display) return false;
  // Without a window the focus is set to None, and the server discards key presses until a new
  // focus is set.
  XSetInputFocus(display.get(), window.value_or(None), RevertToNone, CurrentTime);
  XSync(display.get(), False);
  return true;
}

std::optional<XGeometry> minimum_size_hint(XWindowId window) {
  auto display = open_display();
  if (!display) return std::nullopt;
  XSizeHints hints{};
  long supplied = 0;
  // min_width and min_height mean something only when PMinSize is set.
  if (!XGetWMNormalHints(display.get(), window, &hints, &supplied) || (hints.flags & PMinSize) == 0)
    return std::nullopt;
  return XGeometry{0, 0, static_cast<unsigned>(hints.min_width), static_cast<unsigned>(hints.min_height)};
}

bool window_manager_running(const char* display_name) {
  auto display = open_display(display_name);
  if (!display) return false;
  // True asks only for an existing atom: None means that the name is unknown to the server, so no
  // window manager has announced itself with it.
  const Atom check = XInternAtom(display.get(), "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                     count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace lomir::e2e
