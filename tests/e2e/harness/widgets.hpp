#pragma once
// The shell's GTK widgets as the test process sees them, found from the
// outside (the backend does not hand them out).
#include <string>

#include <gtk/gtk.h>

namespace lomir::e2e {

// The web view in the window titled `title`, or null.
GtkWidget* web_view_of(const std::string& title);

// The item labelled `text` in the menu bar of the window titled `title`, or
// null.
GtkWidget* menu_bar_item_of(const std::string& title, const std::string& text);

}  // namespace lomir::e2e
