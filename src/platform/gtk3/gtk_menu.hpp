#pragma once
// Menu trees shown as GTK widgets: the menu bar at the top of each window
// and context menus over a window's web view. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "platform/platform.hpp"
#include "platform/webkitgtk/menu_content.hpp"

namespace lomir::platform::gtk3 {

class WindowImpl;

using webkitgtk::MenuServices;

// Replaces the menu bar of `window` (and the accelerators it binds) with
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

}  // namespace lomir::platform::gtk3
