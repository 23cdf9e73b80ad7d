// The back and forward mouse buttons over a web view, which the engine
// never sees.
#include "platform/gtk4/gtk_webview.hpp"

#include <algorithm>
#include <cmath>

#include "platform/gtk4/gtk_x11.hpp"

namespace lomir::platform::gtk4 {

namespace {

// X11 numbers the back and forward buttons 8 and 9.
bool is_extra_button(guint button) { return button == 8 || button == 9; }

}  // namespace

// GDK 4 gives positions within the widget only: the screen position is
// the view's place in its surface plus the surface's place on the screen
// (X11), or in the surface on Wayland, as GDK 3 gave it there.
LogicalPosition WebViewImpl::screen_position_of(double x, double y) const {
  GtkWidget* widget = GTK_WIDGET(native_view());
  GtkNative* native = gtk_widget_get_native(widget);
  if (native == nullptr) return {x, y};
  double in_native_x = 0;
  double in_native_y = 0;
  gtk_widget_translate_coordinates(widget, GTK_WIDGET(native), x, y, &in_native_x, &in_native_y);
  double shadow_x = 0;
  double shadow_y = 0;
  gtk_native_get_surface_transform(native, &shadow_x, &shadow_y);
  double origin_x = 0;
  double origin_y = 0;
  GdkSurface* surface = gtk_native_get_surface(native);
  if (const auto origin = x11::root_origin(surface)) {
    const int scale = std::max(1, gdk_surface_get_scale_factor(surface));
    origin_x = origin->x / scale;
    origin_y = origin->y / scale;
  }
  return {origin_x + shadow_x + in_native_x, origin_y + shadow_y + in_native_y};
}

void WebViewImpl::on_button_pressed(GtkGestureClick* gesture, int n_press, double x, double y,
                                    gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  if (!is_extra_button(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture))) || !impl.alive()) {
    // Any other button is the engine's.
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
    return;
  }
  // The engine does not see these buttons at all.
  gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
  impl.report_extra_button(gesture, true, n_press, x, y);
}

void WebViewImpl::on_button_released(GtkGestureClick* gesture, int n_press, double x, double y,
                                     gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  if (!is_extra_button(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture))) || !impl.alive())
    return;
  impl.report_extra_button(gesture, false, n_press, x, y);
}

void WebViewImpl::report_extra_button(GtkGestureClick* gesture, bool pressed, int click_count, double x,
                                      double y) {
  const bool back = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)) == 8;
  ExtraButtons& b = buttons_;
  (back ? b.back_down : b.forward_down) = pressed;
  if (!description().on_event) return;
  const GdkModifierType state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(gesture));
  const auto is_set = [state](guint mask) { return (state & mask) != 0; };
  ExtraButtonEvent reported;
  reported.pressed = pressed;
  reported.button = back ? ExtraButton::back : ExtraButton::forward;
  reported.click_count = std::max(click_count, 1);
  reported.held = {is_set(GDK_BUTTON1_MASK), is_set(GDK_BUTTON3_MASK), is_set(GDK_BUTTON2_MASK), b.back_down,
                   b.forward_down};
  reported.position = {std::floor(x), std::floor(y)};
  reported.screen_position = screen_position_of(x, y);
  reported.modifiers = {is_set(GDK_SHIFT_MASK), is_set(GDK_CONTROL_MASK), is_set(GDK_ALT_MASK),
                        is_set(GDK_META_MASK | GDK_SUPER_MASK)};
  report(reported);
}

}  // namespace lomir::platform::gtk4
