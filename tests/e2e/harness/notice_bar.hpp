#pragma once
// The main window's foreign-page notice as GTK shows it.
#include <string>

#include <gtk/gtk.h>

#include "harness/full_app.hpp"

namespace lomir::e2e {

// The first widget of `type` under `root`, the toolkit's own parts included.
GtkWidget* find_widget(GtkWidget* root, GType type);

// The notice bar of the main window while it is shown, else null.
GtkWidget* shown_notice_bar(FullApp& app);

// The text of the shown notice bar's message, else empty.
std::string shown_notice_text(FullApp& app);

// What the main window's title bar says now.
std::string shown_window_title(FullApp& app);

}  // namespace lomir::e2e
