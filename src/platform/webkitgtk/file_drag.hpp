#pragma once
// A drag of files from outside the application over a web view, as both
// backends follow it: GTK says a drag left right before it drops, so a
// leave is told only once the loop settles without a drop.
#include <string>
#include <utility>
#include <vector>

#include <glib.h>

#include "platform/platform.hpp"

namespace lomir::platform::webkitgtk {

struct FileDrag {
  bool active = false;   // a file drag is over the view
  bool entered = false;  // enter was reported, with the paths
  LogicalPosition position;
  std::vector<std::string> paths;
  guint leave_source = 0;  // the leave waiting for the loop to settle

  // The drag is still here (it moved or dropped): no leave is told.
  void cancel_leave() {
    if (leave_source != 0) g_source_remove(std::exchange(leave_source, 0));
  }
  // `settled(data)` runs once the loop settles, to tell of a leave if no
  // drop came first; it clears leave_source.
  void leave_when_settled(GSourceFunc settled, gpointer data) {
    if (leave_source == 0) leave_source = g_idle_add(settled, data);
  }
};

}  // namespace lomir::platform::webkitgtk
