// The back and forward mouse buttons over a web view, which the engine
// never sees.
#include "platform/gtk4/gtk_webview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
  // This controller gets events of every kind in the capture phase, so FALSE here is what lets
  // them travel on to the engine.
  if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE) return FALSE;
  const guint button = gdk_button_event_get_button(event);
  if (button != kBackButton && button != kForwardButton) return FALSE;
  auto& impl = *static_cast<WebViewImpl*>(self);
  // The liveness test must come first, because the handler uses the native view.
  return impl.alive() && impl.handle_extra_button(event);
}

bool WebViewImpl::handle_extra_button(GdkEvent* event) {
  const bool press = gdk_event_get_event_type(event) == GDK_BUTTON_PRESS;
  const guint button = gdk_button_event_get_button(event);
  const bool back = button == kBackButton;
  const guint32 time = gdk_event_get_time(event);
  double x = 0;
  double y = 0;
  gdk_event_get_position(event, &x, &y);
  const LogicalPosition screen = on_screen(x, y);
  ExtraButtons& b = buttons_;
  if (press) {
    gint double_click_time = 400;
    gint double_click_distance = 5;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(native_view())), "gtk-double-click-time",
                 &double_click_time, "gtk-double-click-distance", &double_click_distance, nullptr);
    // The unsigned subtraction survives a wrap of the 32-bit event time: from 4294967200 to 100 it
    // gives 196, within a limit of 400. The initial last_button of 0 matches neither button, so
    // the first press counts as 1.
    const bool repeat = b.last_button == button &&
                        time - b.last_time <= static_cast<guint32>(double_click_time) &&
                        std::abs(screen.x - b.last_x) <= double_click_distance &&
                        std::abs(screen.y - b.last_y) <= double_click_distance;
    // Each press is compared with the one before it, and the count has no upper limit: a third
    // quick press reports 3.
    b.click_count = repeat ? b.click_count + 1 : 1;
    b.last_button = button;
    b.last_time = time;
    b.last_x = screen.x;
    b.last_y = screen.y;
  }
  (back ? b.back_down : b.forward_down) = press;

  // The state above is kept up to date and the event consumed even when nobody listens.
  if (!description().on_event) return true;
  const GdkModifierType state = gdk_event_get_modifier_state(event);
  const auto is_set = [state](guint mask) { return (state & mask) != 0; };
  ExtraButtonEvent reported;
  reported.pressed = press;
  reported.button = back ? ExtraButton::back : ExtraButton::forward;
  // A release carries the count of the latest press; it is 1 if no press was seen yet.
  reported.click_count = std::max(b.click_count, 1);
  // The back and forward states come from our own fields, already updated, so a press reports its
  // own button as held and a release does not.
  reported.held = {is_set(GDK_BUTTON1_MASK), is_set(GDK_BUTTON3_MASK), is_set(GDK_BUTTON2_MASK), b.back_down,
                   b.forward_down};
  reported.position = in_view(x, y);
  reported.screen_position = screen;
  reported.modifiers = {is_set(GDK_SHIFT_MASK), is_set(GDK_CONTROL_MASK), is_set(GDK_ALT_MASK),
                        is_set(GDK_META_MASK | GDK_SUPER_MASK)};
  report(reported);
  return true;  // the engine does not see these buttons at all
}

}  // namespace lomir::platform::gtk4
