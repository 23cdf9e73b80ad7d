#pragma once
// The shell's widget tree as the harness walks it: what the readers of
// shown_widgets.hpp share (harness/shown_widgets.cpp) and the toolkit's own
// ways through the tree (harness/<backend>/shown_widgets.cpp).
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "harness/full_app.hpp"

namespace lomir::e2e {

// ---- the toolkit's own: harness/<backend>/ ------------------------------------

// The first widget under `root` (itself included) that `wanted` picks, the
// toolkit's own parts (and GTK 4's popovers) included.
GtkWidget* find_under(GtkWidget* root, const std::function<bool(GtkWidget*)>& wanted);
// The process's toplevel windows, the shell's and any panel it opened.
std::vector<GtkWindow*> toplevels();

// ---- the same on every toolkit: harness/shown_widgets.cpp ------------------

// The first widget of the window titled `title` that `wanted` picks.
GtkWidget* widget_of(const std::string& title, const std::function<bool(GtkWidget*)>& wanted);
// The main window's native window, or null.
GtkWindow* main_gtk_window(FullApp& app);
// The main window's notice bar while it is shown, else null.
GtkWidget* shown_notice_bar(FullApp& app);

}  // namespace lomir::e2e
