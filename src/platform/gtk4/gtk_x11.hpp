#pragma once
// What GTK 4 no longer offers for a window on X11, asked of the X server
// and the window manager directly (EWMH and ICCCM): positions, frame
// extents, moves, window-manager states and hints. Every call does nothing
// (or answers nothing) for a surface that is not on X11. Device pixels.
#include <optional>

#include <gtk/gtk.h>

namespace lomir::platform::gtk4::x11 {

struct Point {
  int x = 0, y = 0;
};
struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

bool is_x11(GdkSurface* surface);
// The surface's top-left corner on the root window.
std::optional<Point> root_origin(GdkSurface* surface);
// The window manager's frame around the surface (_NET_FRAME_EXTENTS);
// nothing without a window manager that says.
std::optional<Extents> frame_extents(GdkSurface* surface);
// Asks for the frame's top-left corner at `to` (ICCCM north-west gravity).
void move(GdkSurface* surface, Point to);
// Adds or removes a _NET_WM_STATE_<state> of a mapped window.
void set_wm_state(GdkSurface* surface, const char* state, bool on);
// Whether the window manager gives the window the keyboard focus.
void set_accepts_focus(GdkSurface* surface, bool accepts);
// The title-bar functions the window manager offers (Motif hints).
void set_functions(GdkSurface* surface, bool resizable, bool closable, bool minimizable, bool maximizable);
// Adds to the window's size hints, which GTK 4 rewrites without them, a
// largest size and that the position was asked for (so the window manager
// keeps it).
void keep_size_hints(GdkSurface* surface, std::optional<Point> maximum, bool positioned);
// Whether an X event concerns `surface`: its geometry, or its size hints.
enum class EventKind { other, configured, size_hints_changed };
EventKind classify(GdkSurface* surface, const void* xevent);
// The pointer on the root window of `display`.
std::optional<Point> pointer(GdkDisplay* display);

}  // namespace lomir::platform::gtk4::x11
