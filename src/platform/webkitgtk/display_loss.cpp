#include "platform/webkitgtk/display_loss.hpp"

#include <poll.h>

#include "platform/webkitgtk/webkit_api.hpp"

// Where GDK keeps its X11 and Wayland backends' headers: their own folders
// from GTK 4 on.
#if LOMIR_WEBKIT_API == 60
#include <gdk/wayland/gdkwayland.h>
#else
#include <gdk/gdkwayland.h>
#endif
#include <wayland-client.h>

// Last: Xlib's macros (None, Status ...) would clash with the names above.
#include <X11/Xlib.h>
#if LOMIR_WEBKIT_API == 60
#include <gdk/x11/gdkx.h>
#else
#include <gdk/gdkx.h>
#endif

namespace lomir::platform::webkitgtk {

namespace {

void (*on_x_lost)() = nullptr;
void (*on_compositor_lost)() = nullptr;

// GDK's Wayland event source ends the process (status 1) as soon as it
// reads or writes a dead connection. This watch on the same socket runs at
// a higher priority, so GLib neither prepares nor checks GDK's source in
// the loop turn that finds the hang-up: the terminate path runs first and
// the loop ends in that turn.
struct CompositorWatch {
  GSource source;
  GPollFD socket;
};

bool hung_up(int fd) {
  pollfd polled{fd, 0, 0};
  return poll(&polled, 1, 0) > 0 && (polled.revents & (POLLHUP | POLLERR)) != 0;
}

void watch_compositor(int fd) {
  static GSourceFuncs funcs{
      // Also before GDK writes its queued requests: a busy loop may not
      // poll again before GDK's next write.
      .prepare = [](GSource* source, gint* timeout) -> gboolean {
        *timeout = -1;
        return hung_up(reinterpret_cast<CompositorWatch*>(source)->socket.fd);
      },
      .check = [](GSource* source) -> gboolean {
        const auto events = reinterpret_cast<CompositorWatch*>(source)->socket.revents;
        return (events & (G_IO_HUP | G_IO_ERR)) != 0;
      },
      .dispatch = [](GSource*, GSourceFunc, gpointer) -> gboolean {
        on_compositor_lost();
        return G_SOURCE_REMOVE;
      },
      .finalize = nullptr,
      .closure_callback = nullptr,
      .closure_marshal = nullptr,
  };
  GSource* source = g_source_new(&funcs, sizeof(CompositorWatch));
  auto* watch = reinterpret_cast<CompositorWatch*>(source);
  watch->socket = {fd, G_IO_HUP | G_IO_ERR, 0};
  g_source_add_poll(source, &watch->socket);
  g_source_set_priority(source, G_PRIORITY_HIGH);
  g_source_set_name(source, "compositor connection watch");
  g_source_attach(source, nullptr);
  g_source_unref(source);  // the context keeps it
}

}  // namespace

void watch_display_loss(GdkDisplay* display, void (*x_lost)(), void (*compositor_lost)()) {
  if (display == nullptr) return;
  on_x_lost = x_lost;
  on_compositor_lost = compositor_lost;
  if (GDK_IS_X11_DISPLAY(display)) {
    XSetIOErrorHandler([](Display*) { return 0; });  // reported below, once
    XSetIOErrorExitHandler(
        gdk_x11_display_get_xdisplay(display), [](Display*, void*) { on_x_lost(); }, nullptr);
  } else if (GDK_IS_WAYLAND_DISPLAY(display)) {
    watch_compositor(wl_display_get_fd(gdk_wayland_display_get_wl_display(display)));
  }
}

}  // namespace lomir::platform::webkitgtk
