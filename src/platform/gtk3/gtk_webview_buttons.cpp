// The back and forward mouse buttons over a web view, which the engine
// never sees.
#include "platform/gtk3/gtk_webview.hpp"

#include <cmath>

namespace lomir::platform::gtk3 {

// Converts root coordinates to the view's own by subtracting where the view starts. A widget
// without its own GdkWindow draws in its parent's, so its allocation offset is added to the
// origin. Flooring keeps the step even across the edge: with the view at 100, 150.7 gives 50 and
// 99.5 gives -1, not 0. Callers must make sure the view is alive.
LogicalPosition WebViewImpl::pointer_in_view(double x_root, double y_root) const {
  GtkWidget* widget = GTK_WIDGET(native_view());
  int x = 0;
  int y = 0;
  if (GdkWindow* native = gtk_widget_get_window(widget)) gdk_window_get_origin(native, &x, &y);
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    x += allocation.x;
    y += allocation.y;
  }
  return {std::floor(x_root - x), std::floor(y_root - y)};
}

gboolean WebViewImpl::on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->button != webkitgtk::kBackButton && event->button != webkitgtk::kForwardButton) return FALSE;
  auto& impl = *static_cast<WebViewImpl*>(self);
  return impl.alive() && impl.handle_extra_button(event);
}

bool WebViewImpl::handle_extra_button(GdkEventButton* event) {
  // GTK adds 2BUTTON/3BUTTON events after the plain press; the click count
  // below already covers them.
  if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) return true;
  webkitgtk::ExtraButtonPress press;
  press.pressed = event->type == GDK_BUTTON_PRESS;
  press.button = event->button;
  press.time = event->time;
  press.state = GdkModifierType(event->state);
  press.position = pointer_in_view(event->x_root, event->y_root);
  press.screen_position = {event->x_root, event->y_root};
  report(buttons_.note(press, GTK_WIDGET(native_view())));
  return true;  // the engine does not see these buttons at all
}

}  // namespace lomir::platform::gtk3
