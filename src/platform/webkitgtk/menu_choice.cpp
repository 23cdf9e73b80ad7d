/*
 * Carries out a chosen menu entry. MenuChoice::of copies what is needed out of the entry, and run
 * later sends a predefined one to the window, its web view or the services, and any other to
 * on_activate as its token. Actions on the window do nothing once it is gone, while Quit and About
 * do not depend on it.
 */
#include "platform/webkitgtk/menu_choice.hpp"

#include <utility>

#include "platform/webkitgtk/about_panel.hpp"
#include "platform/webkitgtk/webkit_api.hpp"

namespace lomir::platform::webkitgtk {

namespace {

void run_predefined(const MenuChoice& choice, ToolkitWindow* window) {
  GtkWindow* native = window != nullptr ? window->native_window() : nullptr;
  if (const char* command = editing_command(choice.action)) {
    GtkWidget* view = window != nullptr ? window->content_view() : nullptr;
    // The content view need not be a web view, so its type is checked before the cast. Without one
    // the command is dropped: the return below keeps editing actions out of the switch.
    if (view != nullptr && WEBKIT_IS_WEB_VIEW(view)) {
      webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), command);
    }
    return;
  }
  switch (choice.action) {
    case PredefinedAction::minimize:
      if (window != nullptr) window->minimize();
      break;
    case PredefinedAction::maximize:
      // A toggle: choosing it on a maximized window restores it.
      if (window != nullptr) window->set_maximized(!window->is_maximized());
      break;
    case PredefinedAction::fullscreen:
      if (window != nullptr) window->toggle_fullscreen();
      break;
    case PredefinedAction::close_window:
      // The same request as the title bar's close button.
      if (window != nullptr) window->request_close();
      break;
    case PredefinedAction::quit:
      if (choice.services && choice.services->quit) choice.services->quit();
      break;
    case PredefinedAction::about:
      show_about_panel(native, about_to_show(choice.about, choice.services ? choice.services->about_defaults
                                                                           : AboutInfo{}));
      break;
    case PredefinedAction::show_all:
    case PredefinedAction::bring_all_to_front:
      // Both actions raise just the menu's own window.
      if (native != nullptr) gtk_window_present(native);
      break;
    default:
      break;  // separators, and actions without a counterpart here
  }
}

}  // namespace

MenuChoice MenuChoice::of(const MenuEntry& entry, std::shared_ptr<const MenuServices> services) {
  const bool predefined = entry.kind == MenuEntry::Kind::predefined;
  // The values follow the field order of MenuChoice. Being copies, with services shared, they let
  // the choice outlive the entry.
  return {std::move(services), entry.kind, entry.token, entry.action,
          predefined ? entry.about : std::nullopt};
}

void MenuChoice::run(ToolkitWindow* window) const {
  if (kind == MenuEntry::Kind::predefined) {
    run_predefined(*this, window);
  } else if (services && services->on_activate) {
    services->on_activate(token);
  }
}

}  // namespace lomir::platform::webkitgtk
