#pragma once
// Menu trees shown as GTK widgets: the menu bar at the top of each window
// and context menus over a window's web view. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace lomir::platform::gtk3 {

class WindowImpl;

// What menu entries reach beyond their window.
struct MenuServices {
  MenuActivation on_activate;  // item, check and icon entries
  std::function<void()> quit;  // the predefined Quit entry
  AboutInfo about_defaults;    // what an About entry shows without a record
};

// The GDK key and modifiers of an accelerator; nothing for a key without one.
// Command is the primary modifier, which is Ctrl on Linux.
struct GdkAccelerator {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
};
std::optional<GdkAccelerator> to_gdk_accelerator(const MenuAccelerator& accelerator);

// The themed icon shown for a named system icon ("Add", "Share" ...); null
// for a name that is not one.
const char* freedesktop_icon(std::string_view name);

// Replaces the menu bar of `window` (and the accelerators it binds) with
// `menu`; an empty menu removes the bar.
void install_menu_bar(WindowImpl& window, const std::vector<MenuEntry>& menu,
                      std::shared_ptr<const MenuServices> services);

// Pops `menu` up over the web view of `window`, at `position` (logical,
// from the view's top-left) or at the pointer. `dismissed` runs once when
// the menu closes, after any activation.
void popup_context_menu(WindowImpl& window, const std::vector<MenuEntry>& menu,
                        std::optional<LogicalPosition> position, std::shared_ptr<const MenuServices> services,
                        std::function<void()> dismissed);

}  // namespace lomir::platform::gtk3
