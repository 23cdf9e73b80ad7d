/*
 * Reads the notice and the title from the live GTK widgets of the main window. The window is
 * reached by casting the app's window to the GTK 3 backend class, and find_widget() then walks
 * down from it; a failed step gives null or an empty string.
 */
#include "harness/notice_bar.hpp"

#include "platform/gtk3/gtk_window.hpp"

namespace lomir::e2e {

namespace {

GtkWindow* main_gtk_window(FullApp& app) {
  const auto window = std::dynamic_pointer_cast<platform::gtk3::WindowImpl>(app.main_window());
  return window ? window->native_window() : nullptr;
}

}  // namespace

GtkWidget* find_widget(GtkWidget* root, GType type) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  struct Search {
    GType type;
    GtkWidget* found = nullptr;
  } search{type};
  gtk_container_forall(
      GTK_CONTAINER(root),
      [](GtkWidget* child, gpointer data) {
        auto& s = *static_cast<Search*>(data);
        // gtk_container_forall() can't be stopped early, so later children are skipped once
        // something is found, which keeps the first match.
        if (s.found == nullptr) s.found = find_widget(child, s.type);
      },
      &search);
  return search.found;
}

GtkWidget* shown_notice_bar(FullApp& app) {
  GtkWindow* window = main_gtk_window(app);
  if (window == nullptr) return nullptr;
  GtkWidget* bar = find_widget(GTK_WIDGET(window), GTK_TYPE_INFO_BAR);
  // gtk_widget_is_visible() also requires the bar's parents to be visible.
  return bar != nullptr && gtk_widget_is_visible(bar) ? bar : nullptr;
}

std::string shown_notice_text(FullApp& app) {
  GtkWidget* bar = shown_notice_bar(app);
  GtkWidget* label = bar != nullptr ? find_widget(bar, GTK_TYPE_LABEL) : nullptr;
  return label != nullptr ? gtk_label_get_text(GTK_LABEL(label)) : "";
}

std::string shown_window_title(FullApp& app) {
  GtkWindow* window = main_gtk_window(app);
  const char* title = window != nullptr ? gtk_window_get_title(window) : nullptr;
  return title != nullptr ? title : "";
}

}  // namespace lomir::e2e
