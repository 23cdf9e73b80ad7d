/*
 * Puts the engine's view into a container, routes its mouse button and drag signals to the static
 * handlers, and answers where the view lies and how large it is, in logical pixels.
 */
#include "platform/gtk3/gtk_webview.hpp"

namespace lomir::platform::gtk3 {

void WebViewImpl::place_view(GtkWidget* area) {
  connect_input_signals();
  fill(area, GTK_WIDGET(native_view()));
}

void WebViewImpl::fill(GtkWidget* area, GtkWidget* widget) {
  if (GTK_IS_BOX(area)) {
    // Packed from the end, the view stays below a notice bar packed from the start and takes all
    // the height left over.
    gtk_box_pack_end(GTK_BOX(area), widget, TRUE, TRUE, 0);
  } else {
    gtk_container_add(GTK_CONTAINER(area), widget);
  }
  gtk_widget_show(widget);
}

void WebViewImpl::connect_input_signals() {
  GObject* view = G_OBJECT(native_view());
  // These run before WebKit's own class handlers, which they may stop.
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), this);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), this);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), this);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
}

// A leave still waiting for the loop to settle holds a raw pointer to this object, so it is
// cancelled here.
void WebViewImpl::native_view_destroyed() { reset_drag(); }

LogicalPosition WebViewImpl::place_in_page_area() const {
  GtkWidget* widget = GTK_WIDGET(native_view());
  int x = 0;
  int y = 0;
  // Within the window's page area, which the view fills.
  GtkWidget* area = gtk_widget_get_parent(widget);
  // With a notice bar 40 high above the view, this gives {0, 40}; a view without a parent is
  // measured against itself and gives {0, 0}.
  gtk_widget_translate_coordinates(widget, area != nullptr ? area : widget, 0, 0, &x, &y);
  return {static_cast<double>(x), static_cast<double>(y)};
}

// The size from the last layout, so a resize shows here only once GTK has allocated the view
// again.
std::pair<int, int> WebViewImpl::shown_size() const {
  GtkWidget* widget = GTK_WIDGET(native_view());
  return {gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
}

}  // namespace lomir::platform::gtk3
