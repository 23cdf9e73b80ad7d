#pragma once
// Monitor and pointer facts from GDK, converted to physical pixels.
#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace lomir::platform::gtk {

// GDK measures in logical pixels; the seam speaks physical ones.
std::int32_t to_physical(double logical, double scale);

Monitor describe_monitor(GdkMonitor* monitor);
std::vector<Monitor> list_monitors();
std::optional<Monitor> find_primary_monitor();
PhysicalPosition pointer_position();

}  // namespace lomir::platform::gtk
