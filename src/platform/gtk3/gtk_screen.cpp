#include "platform/gtk3/gtk_screen.hpp"

#include <string>

namespace lomir::platform::gtk3 {

namespace {
PhysicalRect rect_to_physical(const GdkRectangle& rect, double scale) {
  return {{to_physical(rect.x, scale), to_physical(rect.y, scale)},
          to_physical_size(rect.width, rect.height, scale)};
}

// GDK's model string (the output's name on X11, the model a Wayland
// compositor reports); a monitor without one is "Monitor #" and its number in
// the display's list, counted from 1.
std::string monitor_name(GdkMonitor* monitor) {
  if (const char* model = gdk_monitor_get_model(monitor); model != nullptr && *model != '\0') return model;
  GdkDisplay* display = gdk_monitor_get_display(monitor);
  const int count = gdk_display_get_n_monitors(display);
  int number = 1;
  while (number <= count && gdk_display_get_monitor(display, number - 1) != monitor) ++number;
  return "Monitor #" + std::to_string(number);
}

Monitor describe_monitor(GdkMonitor* monitor) {
  const double scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  Monitor result;
  result.name = monitor_name(monitor);
  result.bounds = rect_to_physical(geometry, scale);
  result.work_area = rect_to_physical(work_area, scale);
  result.scale_factor = scale;
  return result;
}
}  // namespace

std::optional<Monitor> monitor_of_window(GdkWindow* window) {
  GdkDisplay* display = gdk_window_get_display(window);
  GdkRectangle frame;
  gdk_window_get_frame_extents(window, &frame);
  // GDK answers the nearest monitor for a window on none.
  bool on_a_monitor = false;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count && !on_a_monitor; ++i) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
    on_a_monitor = gdk_rectangle_intersect(&frame, &geometry, nullptr);
  }
  GdkMonitor* monitor = on_a_monitor ? gdk_display_get_monitor_at_window(display, window) : nullptr;
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

std::vector<Monitor> list_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  std::vector<Monitor> result;
  if (display == nullptr) return result;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
      result.push_back(describe_monitor(monitor));
    }
  }
  return result;
}

std::optional<Monitor> find_primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // X servers without a primary output (Xvfb) name none: take the first.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

PhysicalPosition pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  // A seat without a mouse (a compositor without input devices) has no
  // position to give; GDK would warn.
  if (seat == nullptr || (gdk_seat_get_capabilities(seat) & GDK_SEAT_CAPABILITY_POINTER) == 0) return {};
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  if (pointer == nullptr) return {};
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const double scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1.0;
  return {to_physical(x, scale), to_physical(y, scale)};
}

}  // namespace lomir::platform::gtk3
