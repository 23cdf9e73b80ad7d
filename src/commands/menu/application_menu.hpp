#pragma once
// The application menu: the state of the installed menus, the menu bar that
// shows the current one, and what a chosen entry does: its click goes to the
// page's channel for the entry's id. Main thread only.
#include <cstdint>
#include <memory>

#include "commands/menu/menu_channels.hpp"
#include "commands/menu/menu_model.hpp"
#include "platform/platform.hpp"
#include "shell/app.hpp"
#include "util/result.hpp"

namespace lomir::commands::menu {

class ApplicationMenu : public std::enable_shared_from_this<ApplicationMenu> {
 public:
  ApplicationMenu(shell::App& app, std::shared_ptr<MenuChannels> channels)
      : app_(app), channels_(std::move(channels)) {}

  // Builds the default menu from the package facts, installs it and records
  // it as the menu of every configured window.
  Result<void> install_default();
  // A new default menu, installed nowhere.
  Result<menu::MenuPtr> build_default() const;
  // Makes `menu` the application menu in place of the current one, which is
  // uninstalled and given back.
  menu::MenuPtr replace(const menu::MenuPtr& menu);
  // Hands the bar the new tree when `changed` is part of it.
  void refresh(const menu::MenuEntity& changed);
  // The entry of `root` carrying `token` was chosen: a check entry flips at
  // once; the click goes to its channel through the loop.
  void activate(const menu::MenuPtr& root, std::uint64_t token);

  menu::AppMenuState& state() { return state_; }

 private:
  void show_current();

  shell::App& app_;
  std::shared_ptr<MenuChannels> channels_;
  menu::AppMenuState state_;
};

}  // namespace lomir::commands::menu
