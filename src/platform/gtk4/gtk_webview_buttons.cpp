// The back and forward mouse buttons over a web view, which the engine
// never sees.
#include "platform/gtk4/gtk_webview.hpp"

#include <algorithm>
#include <cmath>

#include "platform/gtk4/gtk_x11.hpp"

namespace lomir::platform::gtk4 {

// GDK 4 gives an event's position in its surface only.
LogicalPosition WebViewImpl::in_view(double surface_x, double surface_y) const {
  // The surface position is first made relative to the window widget by taking off the surface
  // transform, then translated into the view and floored. With a transform of 20 and a view at the
  // window's left edge, a surface x of 120.5 becomes 100.5 and then 100.
  GtkWidget* widget = GTK_WIDGET(native_view());
  GtkNative* native = gtk_widget_get_native(widget);
  if (native == nullptr) return {std::floor(surface_x), std::floor(surface_y)};
  double shadow_x = 0;
  double shadow_y = 0;
  gtk_native_get_surface_transform(native, &shadow_x, &shadow_y);
  double x = 0;
  double y = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(native), widget, surface_x - shadow_x, surface_y - shadow_y, &x,
                                   &y);
  return {std::floor(x), std::floor(y)};
}

// The surface's place on the screen on X11; in the surface on Wayland, as
// GDK 3 gave it there.
LogicalPosition WebViewImpl::on_screen(double surface_x, double surface_y) const {
  GtkNative* native = gtk_widget_get_native(GTK_WIDGET(native_view()));
  GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
  if (const auto origin = x11::root_origin(surface)) {
    // Only the origin is divided, as the event position is already in logical units: an origin of
    // 300 at scale 2 plus a surface x of 10.5 gives 160.5. The lower bound of 1 rules out a
    // division by zero.
    const int scale = std::max(1, gdk_surface_get_scale_factor(surface));
    return {origin->x / scale + surface_x, origin->y / scale + surface_y};
  }
  return {surface_x, surface_y};
}

gboolean WebViewImpl::on_button_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer self) {
  const GdkEventType type = gdk_event_get_event_type(event);
  if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE) return FALSE;
  const guint button = gdk_button_event_get_button(event);
  if (button != webkitgtk::kBackButton && button != webkitgtk::kForwardButton) return FALSE;
  auto& impl = *static_cast<WebViewImpl*>(self);
  return impl.alive() && impl.handle_extra_button(event);
}

bool WebViewImpl::handle_extra_button(GdkEvent* event) {
  double x = 0;
  double y = 0;
  gdk_event_get_position(event, &x, &y);
  webkitgtk::ExtraButtonPress press;
  press.pressed = gdk_event_get_event_type(event) == GDK_BUTTON_PRESS;
  press.button = gdk_button_event_get_button(event);
  press.time = gdk_event_get_time(event);
  press.state = gdk_event_get_modifier_state(event);
  press.position = in_view(x, y);
  press.screen_position = on_screen(x, y);
  report(buttons_.note(press, GTK_WIDGET(native_view())));
  return true;  // the engine does not see these buttons at all
}

}  // namespace lomir::platform::gtk4
