#include "platform/gtk4/gtk_screen.hpp"

#include <algorithm>
#include <string>

#include "platform/glib/glib_holders.hpp"
#include "platform/gtk4/gtk_x11.hpp"

// Last: Xlib's macros (None, Status ...) would clash with the names above.
#include <gdk/x11/gdkx.h>

namespace lomir::platform::gtk4 {

namespace {

PhysicalRect rect_to_physical(const GdkRectangle& rect, double scale) {
  return {{to_physical(rect.x, scale), to_physical(rect.y, scale)},
          to_physical_size(rect.width, rect.height, scale)};
}

using MonitorRef = glib::GObjectRef<GdkMonitor>;

std::vector<MonitorRef> display_monitors(GdkDisplay* display) {
  std::vector<MonitorRef> result;
  if (display == nullptr) return result;
  GListModel* list = gdk_display_get_monitors(display);
  const guint count = g_list_model_get_n_items(list);
  for (guint i = 0; i < count; ++i) {
    result.push_back(MonitorRef::adopt(GDK_MONITOR(g_list_model_get_item(list, i))));
  }
  return result;
}

// GDK's model string (the model a Wayland compositor reports), else the
// output's name (what GDK 3 called the model on X11); a monitor without
// either is "Monitor #" and its number in the display's list, counted from 1.
std::string monitor_name(GdkMonitor* monitor) {
  if (const char* model = gdk_monitor_get_model(monitor); model != nullptr && *model != '\0') return model;
  if (const char* connector = gdk_monitor_get_connector(monitor);
      connector != nullptr && *connector != '\0') {
    return connector;
  }
  const auto monitors = display_monitors(gdk_monitor_get_display(monitor));
  std::size_t number = 1;
  while (number <= monitors.size() && monitors[number - 1].get() != monitor) ++number;
  return "Monitor #" + std::to_string(number);
}

// GDK 4 knows a work area on X11 only; elsewhere it is the whole monitor.
GdkRectangle work_area_of(GdkMonitor* monitor) {
  GdkRectangle area;
  if (GDK_IS_X11_MONITOR(monitor)) {
    gdk_x11_monitor_get_workarea(monitor, &area);
  } else {
    gdk_monitor_get_geometry(monitor, &area);
  }
  return area;
}

Monitor describe_monitor(GdkMonitor* monitor) {
  const double scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  Monitor result;
  result.name = monitor_name(monitor);
  result.bounds = rect_to_physical(geometry, scale);
  result.work_area = rect_to_physical(work_area_of(monitor), scale);
  result.scale_factor = scale;
  return result;
}

GdkMonitor* monitor_at_point(const std::vector<MonitorRef>& monitors, int x, int y) {
  for (const auto& monitor : monitors) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor.get(), &geometry);
    if (x >= geometry.x && y >= geometry.y && x < geometry.x + geometry.width &&
        y < geometry.y + geometry.height) {
      return monitor.get();
    }
  }
  return nullptr;
}

}  // namespace

std::optional<Monitor> monitor_of_surface(GdkSurface* surface, const GdkRectangle& frame) {
  GdkDisplay* display = gdk_surface_get_display(surface);
  // GDK answers the nearest monitor for a surface on none.
  bool on_a_monitor = false;
  for (const auto& monitor : display_monitors(display)) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor.get(), &geometry);
    on_a_monitor = on_a_monitor || gdk_rectangle_intersect(&frame, &geometry, nullptr);
  }
  GdkMonitor* monitor = on_a_monitor ? gdk_display_get_monitor_at_surface(display, surface) : nullptr;
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

std::vector<Monitor> list_monitors() {
  std::vector<Monitor> result;
  for (const auto& monitor : display_monitors(gdk_display_get_default())) {
    result.push_back(describe_monitor(monitor.get()));
  }
  return result;
}

// GDK 4 has no primary monitor; X11 names one (XRandR's primary output),
// else the first in the display's list, as GDK 3 answered on Xvfb.
std::optional<Monitor> find_primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  if (GDK_IS_X11_DISPLAY(display)) {
    if (GdkMonitor* primary = gdk_x11_display_get_primary_monitor(display)) return describe_monitor(primary);
  }
  const auto monitors = display_monitors(display);
  if (monitors.empty()) return std::nullopt;
  return describe_monitor(monitors.front().get());
}

PhysicalPosition pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return {};
  const auto monitors = display_monitors(display);
  const auto scale_at = [&](int x, int y) {
    GdkMonitor* monitor = monitor_at_point(monitors, x, y);
    return monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  };
  // GDK 4 keeps no screen position of the pointer: X11 tells it in device
  // pixels, which GDK 3 gave in its own units (divided by the scale, which
  // is one for the whole X display).
  if (const auto at = x11::pointer(display)) {
    const int scale =
        monitors.empty() ? 1 : std::max(1, gdk_monitor_get_scale_factor(monitors.front().get()));
    return {to_physical(at->x / scale, scale), to_physical(at->y / scale, scale)};
  }
  GdkSeat* seat = gdk_display_get_default_seat(display);
  // A seat without a mouse (a compositor without input devices) has no
  // position to give; GDK would warn.
  if (seat == nullptr || (gdk_seat_get_capabilities(seat) & GDK_SEAT_CAPABILITY_POINTER) == 0) return {};
  GdkDevice* device = gdk_seat_get_pointer(seat);
  if (device == nullptr) return {};
  // Wayland: the last position over one of our surfaces, in its coordinates.
  double x = 0;
  double y = 0;
  gdk_device_get_surface_at_position(device, &x, &y);
  const double scale = scale_at(static_cast<int>(x), static_cast<int>(y));
  return {to_physical(static_cast<int>(x), scale), to_physical(static_cast<int>(y), scale)};
}

}  // namespace lomir::platform::gtk4
