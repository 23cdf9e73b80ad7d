/*
 * Supplies the GTK 3 pieces that the shared WebKitGTK platform is built from. Toolkit has only
 * static members and is passed to ToolkitPlatform as a template argument, so its functions are
 * bound at compile time, and make_platform hands out the result as a plain Platform.
 */
#include "platform/gtk3/gtk_platform.hpp"

#include <gtk/gtk.h>

#include "platform/glib/glib_holders.hpp"
#include "platform/gtk3/gtk_menu.hpp"
#include "platform/gtk3/gtk_screen.hpp"
#include "platform/gtk3/gtk_window.hpp"
#include "platform/webkitgtk/toolkit_platform.hpp"

namespace lomir::platform::gtk3 {

// What GTK 3 does its own way in the shared platform (webkitgtk::ToolkitPlatform).
struct Toolkit {
  using Window = WindowImpl;
  static constexpr webkitgtk::MenuFunctions<WindowImpl> menus{install_menu_bar, popup_context_menu};
  static constexpr webkitgtk::ScreenFunctions screen{list_monitors, find_primary_monitor, pointer_position};

  static bool init(const std::string& application_id) {
    // Unlike gtk_init, this returns when no display can be opened, so the caller gets false
    // instead of a process exit.
    if (!gtk_init_check(nullptr, nullptr)) return false;
    // On X11 this ends up in WM_CLASS, so it has to precede the first window.
    gdk_set_program_class(application_id.c_str());
    return true;
  }

  template <void (*quit)(gpointer)>
  static void add_quit_shortcut(GtkWindow* window, gpointer data) {
    // The window takes its own reference below; this one ends with the scope.
    const auto group = glib::GObjectRef<GtkAccelGroup>::adopt(gtk_accel_group_new());
    GClosure* closure = g_cclosure_new(G_CALLBACK(on_quit_shortcut<quit>), data, nullptr);
    gtk_accel_group_connect(group.get(), GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE, closure);
    gtk_window_add_accel_group(window, group.get());
  }

  // The closure carries a single pointer, which data fills, so quit travels as a template
  // argument.
  template <void (*quit)(gpointer)>
  static gboolean on_quit_shortcut(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
    quit(data);
    // TRUE marks the key as handled.
    return TRUE;
  }

  // GTK 3 tears its windows down on a dead display without trouble.
  static constexpr bool spins_on_a_lost_display = false;
};

std::unique_ptr<Platform> make_platform(std::string application_id) {
  return std::make_unique<webkitgtk::ToolkitPlatform<Toolkit>>(std::move(application_id));
}

}  // namespace lomir::platform::gtk3
