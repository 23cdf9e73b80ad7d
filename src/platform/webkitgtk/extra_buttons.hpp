#pragma once
// The back and forward mouse buttons over a web view, which the engine
// never sees: what a press or release of one is to the shell, with its
// click count and the buttons held, whichever toolkit's event it came in.
#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace lomir::platform::webkitgtk {

// X11 numbers the back and forward buttons 8 and 9.
inline constexpr guint kBackButton = 8, kForwardButton = 9;

// One press or release of the back or forward button, as the toolkit gave it.
struct ExtraButtonPress {
  bool pressed = true;  // false: released
  guint button = kBackButton;
  guint32 time = 0;
  GdkModifierType state = GdkModifierType(0);  // buttons and modifiers held before it
  LogicalPosition position;                    // in the view
  LogicalPosition screen_position;             // where clicks in a row are counted
};

class ExtraButtons {
 public:
  // Notes `press` over `view`, whose settings say what counts as a click
  // in a row, and tells what it is to the shell.
  ExtraButtonEvent note(const ExtraButtonPress& press, GtkWidget* view);

 private:
  bool back_down_ = false, forward_down_ = false;
  guint last_button_ = 0;
  guint32 last_time_ = 0;
  double last_x_ = 0, last_y_ = 0;
  int click_count_ = 0;
};

}  // namespace lomir::platform::webkitgtk
