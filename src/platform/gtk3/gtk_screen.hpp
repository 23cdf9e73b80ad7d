#pragma once
// Monitor and pointer facts from GDK, converted to physical pixels.
#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace lomir::platform::gtk3 {

// The monitor showing most of `window`; nothing when it lies on none.
std::optional<Monitor> monitor_of_window(GdkWindow* window);
std::vector<Monitor> list_monitors();
std::optional<Monitor> find_primary_monitor();
PhysicalPosition pointer_position();

}  // namespace lomir::platform::gtk3
