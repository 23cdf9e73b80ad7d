#pragma once
// A display that goes away (the X server or the compositor ends with the
// session), noticed before GDK would end the process with status 1, so the
// platform can take its terminate path instead.
#include <gtk/gtk.h>

namespace lomir::platform::webkitgtk {

// Watches `display` (GDK's default; none: nothing) for the end of its
// connection, once per process. On X11 `x_lost` runs inside Xlib, with the
// connection already dead: nothing in it may talk to the display. Under
// Wayland `compositor_lost` runs from the loop, in the turn that finds the
// hang-up and ahead of GDK's own source, which would read or write the dead
// connection and end the process.
void watch_display_loss(GdkDisplay* display, void (*x_lost)(), void (*compositor_lost)());

}  // namespace lomir::platform::webkitgtk
