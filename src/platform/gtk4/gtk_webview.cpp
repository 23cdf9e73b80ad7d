#include "platform/gtk4/gtk_webview.hpp"

namespace lomir::platform::gtk4 {

void WebViewImpl::place_view(GtkWidget* area) {
  GtkWidget* shield = new_drop_shield();
  GtkWidget* overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(overlay), GTK_WIDGET(native_view()));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), shield);
  connect_input_controllers(shield);
  fill(area, overlay);
}

void WebViewImpl::fill(GtkWidget* area, GtkWidget* widget) {
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_vexpand(widget, TRUE);
  gtk_box_append(GTK_BOX(area), widget);
}

void WebViewImpl::connect_input_controllers(GtkWidget* shield) {
  GtkWidget* view = GTK_WIDGET(native_view());
  // In the capture phase, ahead of the engine's own controllers, which
  // these may keep an event from.
  // The back and forward buttons as plain events: a gesture claiming them
  // would cancel the engine's gesture for a button held meanwhile (a mouse
  // has one event sequence for all its buttons).
  GtkEventController* buttons = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(buttons, GTK_PHASE_CAPTURE);
  g_signal_connect(buttons, "event", G_CALLBACK(on_button_event), this);
  gtk_widget_add_controller(view, buttons);

  GtkDropTarget* drop = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  gtk_drop_target_set_preload(drop, TRUE);  // the paths come with enter
  g_signal_connect(drop, "accept", G_CALLBACK(on_drop_accept), this);
  g_signal_connect(drop, "enter", G_CALLBACK(on_drop_enter), this);
  g_signal_connect(drop, "motion", G_CALLBACK(on_drop_motion), this);
  g_signal_connect(drop, "notify::value", G_CALLBACK(on_drop_value), this);
  g_signal_connect(drop, "leave", G_CALLBACK(on_drop_leave), this);
  g_signal_connect(drop, "drop", G_CALLBACK(on_drop), this);
  gtk_widget_add_controller(shield, GTK_EVENT_CONTROLLER(drop));
}

void WebViewImpl::native_view_destroyed() { reset_drag(); }

LogicalPosition WebViewImpl::place_in_page_area() const {
  GtkWidget* widget = GTK_WIDGET(native_view());
  double x = 0;
  double y = 0;
  // Within the window's page area, which the view fills (in its overlay).
  GtkWidget* overlay = gtk_widget_get_parent(widget);
  GtkWidget* area = overlay != nullptr ? gtk_widget_get_parent(overlay) : nullptr;
  gtk_widget_translate_coordinates(widget, area != nullptr ? area : widget, 0, 0, &x, &y);
  return {x, y};
}

std::pair<int, int> WebViewImpl::shown_size() const {
  GtkWidget* widget = GTK_WIDGET(native_view());
  return {gtk_widget_get_width(widget), gtk_widget_get_height(widget)};
}

}  // namespace lomir::platform::gtk4
