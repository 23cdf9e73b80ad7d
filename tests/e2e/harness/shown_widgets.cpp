// What the shell's widgets show that every toolkit holds the same way: the
// windows and their titles, the web view, the About panel, the notice bar.
// The rest is the toolkit's (harness/<backend>/shown_widgets.cpp).
#include "harness/shown_widgets.hpp"

#include <memory>
#include <string_view>

#include "harness/widget_tree.hpp"
#include "platform/webkitgtk/toolkit_window.hpp"

namespace lomir::e2e {

// Looks the widgets up afresh on every call and keeps no state, so a result holds only for that
// moment. Searches start either from a window title through toplevels() or from the app through
// main_gtk_window(), then descend with find_under(). A title match without the wanted widget
// doesn't end the search, so windows may share a title. Whatever is absent comes back as null,
// nullopt or empty text.
GtkWidget* widget_of(const std::string& title, const std::function<bool(GtkWidget*)>& wanted) {
  for (GtkWindow* window : toplevels()) {
    const char* window_title = gtk_window_get_title(window);
    if (window_title == nullptr || title != window_title) continue;
    if (GtkWidget* found = find_under(GTK_WIDGET(window), wanted)) return found;
  }
  return nullptr;
}

GtkWindow* main_gtk_window(FullApp& app) {
  // The cast gives null both for no main window and for one of another backend.
  const auto window = std::dynamic_pointer_cast<platform::webkitgtk::ToolkitWindow>(app.main_window());
  return window ? window->native_window() : nullptr;
}

GtkWidget* shown_notice_bar(FullApp& app) {
  GtkWindow* window = main_gtk_window(app);
  if (window == nullptr) return nullptr;
  GtkWidget* bar = find_under(GTK_WIDGET(window), [](GtkWidget* w) { return GTK_IS_INFO_BAR(w); });
  // A bar counts as shown only if its parents are visible too.
  return bar != nullptr && gtk_widget_is_visible(bar) ? bar : nullptr;
}

GtkWidget* web_view_of(const std::string& title) {
  return widget_of(title, [](GtkWidget* widget) {
    // Matches the exact runtime type name, so a subclass would not be found.
    return std::string_view(G_OBJECT_TYPE_NAME(widget)) == "WebKitWebView";
  });
}

std::optional<AboutPanel> shown_about_panel() {
  for (GtkWindow* window : toplevels()) {
    if (!GTK_IS_ABOUT_DIALOG(window)) continue;
    GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(window);
    // GTK returns null for unset texts, from which std::string must not be built.
    const auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
    GtkWindow* parent = gtk_window_get_transient_for(window);
    return AboutPanel{text(gtk_about_dialog_get_program_name(dialog)),
                      text(gtk_about_dialog_get_version(dialog)), text(gtk_about_dialog_get_comments(dialog)),
                      text(parent != nullptr ? gtk_window_get_title(parent) : nullptr),
                      gtk_window_get_modal(window) != FALSE};
  }
  return std::nullopt;
}

void set_prefer_dark(bool dark) {
  // Applies to the whole process and lasts until set again.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

bool notice_bar_shown(FullApp& app) { return shown_notice_bar(app) != nullptr; }

std::string shown_notice_text(FullApp& app) {
  GtkWidget* bar = shown_notice_bar(app);
  // The first label wins, so the message must precede any button's label in search order.
  GtkWidget* label = bar != nullptr ? find_under(bar, [](GtkWidget* w) { return GTK_IS_LABEL(w); }) : nullptr;
  return label != nullptr ? gtk_label_get_text(GTK_LABEL(label)) : "";
}

std::string shown_window_title(FullApp& app) {
  GtkWindow* window = main_gtk_window(app);
  const char* title = window != nullptr ? gtk_window_get_title(window) : nullptr;
  return title != nullptr ? title : "";
}

}  // namespace lomir::e2e
