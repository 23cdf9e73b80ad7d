// The back and forward mouse buttons over a web view, which the engine
// never sees.
#include "platform/gtk3/gtk_webview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
  // X11 numbers the back and forward buttons 8 and 9.
  if (event->button != 8 && event->button != 9) return FALSE;
  // Once the view is gone this answers FALSE and the event goes on.
  auto& impl = *static_cast<WebViewImpl*>(self);
  return impl.alive() && impl.handle_extra_button(event);
}

bool WebViewImpl::handle_extra_button(GdkEventButton* event) {
  // GTK adds 2BUTTON/3BUTTON events after the plain press; the click count
  // below already covers them.
  if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) return true;
  const bool press = event->type == GDK_BUTTON_PRESS;
  const bool back = event->button == 8;
  ExtraButtons& b = buttons_;
  if (press) {
    gint double_click_time = 400;
    gint double_click_distance = 5;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(native_view())), "gtk-double-click-time",
                 &double_click_time, "gtk-double-click-distance", &double_click_distance, nullptr);
    // The unsigned subtraction survives a wrap of the 32-bit millisecond clock: from 4294967290 to
    // 10 counts as 16 ms. The very first press never repeats, as last_button starts at 0.
    const bool repeat = b.last_button == event->button &&
                        event->time - b.last_time <= static_cast<guint32>(double_click_time) &&
                        std::abs(event->x_root - b.last_x) <= double_click_distance &&
                        std::abs(event->y_root - b.last_y) <= double_click_distance;
    b.click_count = repeat ? b.click_count + 1 : 1;
    b.last_button = event->button;
    b.last_time = event->time;
    b.last_x = event->x_root;
    b.last_y = event->y_root;
  }
  (back ? b.back_down : b.forward_down) = press;

  // The pressed state above is kept even when no one listens, and the event is still swallowed.
  if (!description().on_event) return true;
  const auto is_set = [state = event->state](guint mask) { return (state & mask) != 0; };
  ExtraButtonEvent reported;
  reported.pressed = press;
  reported.button = back ? ExtraButton::back : ExtraButton::forward;
  // A release carries the count of its press; one whose press was not seen here has 0 and reports
  // 1.
  reported.click_count = std::max(b.click_count, 1);
  // Button 3 comes before button 2 here. The last two come from buttons_, already updated, so a
  // press reports itself as held.
  reported.held = {is_set(GDK_BUTTON1_MASK), is_set(GDK_BUTTON3_MASK), is_set(GDK_BUTTON2_MASK), b.back_down,
                   b.forward_down};
  reported.position = pointer_in_view(event->x_root, event->y_root);
  reported.screen_position = {event->x_root, event->y_root};
  reported.modifiers = {is_set(GDK_SHIFT_MASK), is_set(GDK_CONTROL_MASK), is_set(GDK_MOD1_MASK),
                        is_set(GDK_META_MASK | GDK_SUPER_MASK)};
  report(reported);
  return true;  // the engine does not see these buttons at all
}

}  // namespace lomir::platform::gtk3
