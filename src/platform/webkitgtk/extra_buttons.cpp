/*
 * Turns a raw press or release of the back or forward button into the event the shell gets,
 * keeping between calls the run of clicks and which of the two buttons is down.
 */
#include "platform/webkitgtk/extra_buttons.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/webkitgtk/menu_content.hpp"

namespace lomir::platform::webkitgtk {

ExtraButtonEvent ExtraButtons::note(const ExtraButtonPress& press, GtkWidget* view) {
  const bool back = press.button == kBackButton;
  const double x = press.screen_position.x;
  const double y = press.screen_position.y;
  if (press.pressed) {
    gint double_click_time = 400;
    gint double_click_distance = 5;
    g_object_get(gtk_widget_get_settings(view), "gtk-double-click-time", &double_click_time,
                 "gtk-double-click-distance", &double_click_distance, nullptr);
    // Compared with the previous press, not the first of the run: with 400 ms and 5 pixels,
    // presses at 1000 and 1300 on one spot count 1, then 2. The unsigned difference stays right
    // when the 32-bit time wraps.
    const bool repeat =
        last_button_ == press.button && press.time - last_time_ <= static_cast<guint32>(double_click_time) &&
        std::abs(x - last_x_) <= double_click_distance && std::abs(y - last_y_) <= double_click_distance;
    click_count_ = repeat ? click_count_ + 1 : 1;
    last_button_ = press.button;
    last_time_ = press.time;
    last_x_ = x;
    last_y_ = y;
  }
  (back ? back_down_ : forward_down_) = press.pressed;

  const auto is_set = [state = press.state](guint mask) { return (state & mask) != 0; };
  ExtraButtonEvent reported;
  reported.pressed = press.pressed;
  reported.button = back ? ExtraButton::back : ExtraButton::forward;
  // A release repeats the last press's count; with no press noted yet it reports 1.
  reported.click_count = std::max(click_count_, 1);
  // The state predates this event, but the two flags already include it.
  reported.held = {is_set(GDK_BUTTON1_MASK), is_set(GDK_BUTTON3_MASK), is_set(GDK_BUTTON2_MASK), back_down_,
                   forward_down_};
  reported.position = press.position;
  reported.screen_position = press.screen_position;
  reported.modifiers = {is_set(GDK_SHIFT_MASK), is_set(GDK_CONTROL_MASK), is_set(kAltMask),
                        is_set(GDK_META_MASK | GDK_SUPER_MASK)};
  return reported;
}

}  // namespace lomir::platform::webkitgtk
