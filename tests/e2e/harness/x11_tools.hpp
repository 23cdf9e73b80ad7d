#pragma once
// Native input from outside the toolkit, as a user or window manager would
// send it. Uses its own X connection to $DISPLAY.
#include <optional>
#include <string_view>

namespace lomir::e2e {

using XWindowId = unsigned long;

// The viewable top-level X window titled `title`, or nothing.
std::optional<XWindowId> find_window(std::string_view title);

struct XGeometry {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
};
std::optional<XGeometry> window_geometry(XWindowId window);

// The ICCCM close request (WM_PROTOCOLS / WM_DELETE_WINDOW) that a window
// manager's close button sends; the client decides what to do with it.
bool send_close_request(XWindowId window);

// Moves the pointer to (x, y) inside `window` and presses and releases
// `button` there (xdotool, through the XTEST extension).
bool click_button(XWindowId window, int button, int x, int y);
// Gives `window` the keyboard focus and types `keys` (xdotool syntax, e.g. "ctrl+q").
bool press_keys(XWindowId window, const std::string& keys);

// Resizes `window` as a user dragging its border would (without a window
// manager the X server applies it at once; the client sees ConfigureNotify).
bool resize_window(XWindowId window, unsigned width, unsigned height);

// Moves `window` as a user dragging its title bar would (without a window
// manager the X server applies it at once; the client sees ConfigureNotify).
bool move_window(XWindowId window, int x, int y);

// Gives the keyboard focus to `window`, or to no window at all.
bool set_input_focus(std::optional<XWindowId> window);

// The minimum size the client asks the window manager to keep
// (WM_NORMAL_HINTS), or nothing when it sets none.
std::optional<XGeometry> minimum_size_hint(XWindowId window);

// True when a window manager announces itself on the root window
// (_NET_SUPPORTING_WM_CHECK) on `display_name` (null: $DISPLAY); maximising
// needs one.
bool window_manager_running(const char* display_name = nullptr);

}  // namespace lomir::e2e
