#include "harness/widgets.hpp"

#include <functional>
#include <string_view>

namespace lomir::e2e {

GtkWidget* web_view_of(const std::string& title) {
  GtkWidget* found = nullptr;
  std::function<void(GtkWidget*)> visit = [&](GtkWidget* widget) {
    if (std::string_view(G_OBJECT_TYPE_NAME(widget)) == "WebKitWebView") found = widget;
    if (found == nullptr && GTK_IS_CONTAINER(widget)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
      for (GList* at = children; at != nullptr; at = at->next) visit(GTK_WIDGET(at->data));
      g_list_free(children);
    }
  };
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at != nullptr; at = at->next) {
    const char* window_title = gtk_window_get_title(GTK_WINDOW(at->data));
    if (window_title != nullptr && title == window_title) visit(GTK_WIDGET(at->data));
  }
  g_list_free(windows);
  return found;
}

}  // namespace lomir::e2e
