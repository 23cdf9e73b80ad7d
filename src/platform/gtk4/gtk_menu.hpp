#pragma once
// Menu trees shown by GTK 4: the menu bar at the top of each window (a
// menu model with its actions and shortcuts) and context menus over a
// window's web view. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "platform/platform.hpp"
#include "platform/webkitgtk/menu_content.hpp"

namespace lomir::platform::gtk4 {

class WindowImpl;

using webkitgtk::MenuServices;

// The style class of the box that holds a window's menu bar.
inline constexpr char kMenuBarClass[] = "menubar";

// Keeps the display's menus without a shadow while nothing composites
// the screen, where the shadow would be drawn as an opaque black frame.
void unshadow_menus_without_compositor(GdkDisplay* display);

// Replaces the menu bar of `window` (and the shortcuts it binds) with
// `menu`, which holds entries, on a live window (an empty menu takes the
// bar off through WindowImpl::set_menu_bar).
void install_menu_bar(WindowImpl& window, const std::vector<MenuEntry>& menu,
                      std::shared_ptr<const MenuServices> services);

// Pops `menu` up over the web view of `window`, at `position` (logical,
// from the view's top-left) or at the pointer. `dismissed` runs once when
// the menu closes, after any activation.
void popup_context_menu(WindowImpl& window, const std::vector<MenuEntry>& menu,
                        std::optional<LogicalPosition> position, std::shared_ptr<const MenuServices> services,
                        std::function<void()> dismissed);

}  // namespace lomir::platform::gtk4
