#include "platform/gtk3/gtk_webview.hpp"

#include "platform/webkitgtk/web_sandbox.hpp"

namespace lomir::platform::gtk3 {

namespace {

// What the page area shows in place of a web view while the sandbox is refused.
GtkWidget* make_sandbox_notice(const std::string& refusal) {
  GtkWidget* label = gtk_label_new(refusal.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_widget_set_halign(label, GTK_ALIGN_CENTER);
  return label;
}

// Shows `widget` in what `parent` leaves (all of a box's free space).
void fill(GtkContainer* parent, GtkWidget* widget) {
  if (GTK_IS_BOX(parent)) {
    gtk_box_pack_end(GTK_BOX(parent), widget, TRUE, TRUE, 0);
  } else {
    gtk_container_add(parent, widget);
  }
  gtk_widget_show(widget);
}

}  // namespace

std::shared_ptr<WebViewImpl> WebViewImpl::create(std::shared_ptr<glib::PostQueue> queue, GtkContainer* parent,
                                                 WebViewDescription description) {
  auto impl = std::make_shared<WebViewImpl>(std::move(queue), std::move(description));
  impl->build(parent);
  return impl;
}

void WebViewImpl::build(GtkContainer* parent) {
  WebKitWebView* view = build_view();
  if (view == nullptr) {
    // No web process starts: the page area says why instead.
    GtkWidget* notice = make_sandbox_notice(*webkitgtk::sandbox_refusal());
    attach_to(notice);
    fill(parent, notice);
    return;
  }
  connect_input_signals();
  fill(parent, GTK_WIDGET(view));
  start();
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

void WebViewImpl::native_view_destroyed() {
  if (drag_.leave_source != 0) g_source_remove(drag_.leave_source);
  drag_ = {};
}

PhysicalPosition WebViewImpl::position() const {
  if (!alive()) return {};
  GtkWidget* widget = GTK_WIDGET(native_view());
  int x = 0;
  int y = 0;
  // Within the window's page area, which the view fills.
  GtkWidget* area = gtk_widget_get_parent(widget);
  gtk_widget_translate_coordinates(widget, area != nullptr ? area : widget, 0, 0, &x, &y);
  const double scale = gtk_widget_get_scale_factor(widget);
  return {to_physical(x, scale), to_physical(y, scale)};
}

PhysicalSize WebViewImpl::size() const {
  if (!alive()) return {};
  GtkWidget* widget = GTK_WIDGET(native_view());
  const double scale = gtk_widget_get_scale_factor(widget);
  return to_physical_size(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget),
                          scale);
}

}  // namespace lomir::platform::gtk3
