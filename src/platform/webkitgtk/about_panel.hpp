#pragma once
// The About panel a menu's About entry opens, on either GTK version.
#include <optional>

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace lomir::platform::webkitgtk {

// What the panel shows: the record's fields, with the application's own
// name, version and icon where it leaves them out.
AboutInfo about_to_show(const std::optional<AboutInfo>& record, const AboutInfo& defaults);

// Opens a non-modal About panel showing `info` over `parent` (or alone).
void show_about_panel(GtkWindow* parent, const AboutInfo& info);

}  // namespace lomir::platform::webkitgtk
