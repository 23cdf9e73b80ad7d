#pragma once
// Monitor and pointer facts from GDK 4, converted to physical pixels.
#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace lomir::platform::gtk4 {

// The monitor showing most of `surface`, whose frame is `frame` (logical);
// nothing when it lies on none.
std::optional<Monitor> monitor_of_surface(GdkSurface* surface, const GdkRectangle& frame);
std::vector<Monitor> list_monitors();
std::optional<Monitor> find_primary_monitor();
PhysicalPosition pointer_position();

}  // namespace lomir::platform::gtk4
