#include "platform/gtk4/gtk_platform.hpp"

#include <gtk/gtk.h>

#include "platform/gtk4/gtk_menu.hpp"
#include "platform/gtk4/gtk_screen.hpp"
#include "platform/gtk4/gtk_window.hpp"
#include "platform/webkitgtk/toolkit_platform.hpp"

// Last: Xlib's macros (None, Status ...) would clash with the names above.
#include <gdk/x11/gdkx.h>

namespace lomir::platform::gtk4 {

// What GTK 4 does its own way in the shared platform (webkitgtk::ToolkitPlatform).
struct Toolkit {
  using Window = WindowImpl;
  static constexpr webkitgtk::MenuFunctions<WindowImpl> menus{install_menu_bar, popup_context_menu};
  static constexpr webkitgtk::ScreenFunctions screen{list_monitors, find_primary_monitor, pointer_position};

  static bool init(const std::string& application_id) {
    if (!gtk_init_check()) return false;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return true;
    if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_program_class(display, application_id.c_str());
    unshadow_menus_without_compositor(display);
    return true;
  }

  // In the capture phase, so it quits even while the page is busy.
  template <void (*quit)(gpointer)>
  static void add_quit_shortcut(GtkWindow* window, gpointer data) {
    GtkEventController* controller = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    GtkShortcutAction* action = gtk_callback_action_new(on_quit_shortcut<quit>, data, nullptr);
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(controller),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_q, GDK_CONTROL_MASK), action));
    gtk_widget_add_controller(GTK_WIDGET(window), controller);
  }

  template <void (*quit)(gpointer)>
  static gboolean on_quit_shortcut(GtkWidget*, GVariant*, gpointer data) {
    quit(data);
    return TRUE;
  }

  // GTK 4 would flush the windows' drawing to a dead connection for ever.
  static constexpr bool spins_on_a_lost_display = true;
};

std::unique_ptr<Platform> make_platform(std::string application_id) {
  return std::make_unique<webkitgtk::ToolkitPlatform<Toolkit>>(std::move(application_id));
}

}  // namespace lomir::platform::gtk4
