/*
 * Finds widgets by window title and a predicate, without help from the shell. widget_of() searches
 * depth first through GTK's list of top-level windows, and both lookups only supply the test; the
 * returned pointer is borrowed, with no reference added.
 */
#include "harness/widgets.hpp"

#include <functional>
#include <string_view>

namespace lomir::e2e {
namespace {

// The first widget of the window titled `title` that `wanted` picks, looked
// for through the containers.
GtkWidget* widget_of(const std::string& title, const std::function<bool(GtkWidget*)>& wanted) {
  GtkWidget* found = nullptr;
  // A std::function captured by reference, because the lambda has to call itself.
  std::function<void(GtkWidget*)> visit = [&](GtkWidget* widget) {
    if (wanted(widget)) found = widget;
    if (found == nullptr && GTK_IS_CONTAINER(widget)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
      for (GList* at = children; at != nullptr && found == nullptr; at = at->next)
        visit(GTK_WIDGET(at->data));
      g_list_free(children);
    }
  };
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at != nullptr && found == nullptr; at = at->next) {
    const char* window_title = gtk_window_get_title(GTK_WINDOW(at->data));
    if (window_title != nullptr && title == window_title) visit(GTK_WIDGET(at->data));
  }
  g_list_free(windows);
  return found;
}

}  // namespace

GtkWidget* web_view_of(const std::string& title) {
  return widget_of(title, [](GtkWidget* widget) {
    // Comparing the type name needs no WebKit header; a subclass would not match.
    return std::string_view(G_OBJECT_TYPE_NAME(widget)) == "WebKitWebView";
  });
}

GtkWidget* menu_bar_item_of(const std::string& title, const std::string& text) {
  return widget_of(title, [&](GtkWidget* widget) {
    // The parent check leaves out items of submenus, which sit in a menu rather than in the bar.
    if (!GTK_IS_MENU_ITEM(widget) || !GTK_IS_MENU_BAR(gtk_widget_get_parent(widget))) return false;
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
    return label != nullptr && text == label;
  });
}

}  // namespace lomir::e2e
