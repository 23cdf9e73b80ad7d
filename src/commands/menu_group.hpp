#pragma once
#include <memory>

#include "shell/app.hpp"
#include "bridge/command_group.hpp"

namespace lomir::commands {
// `menu`: menus built by pages.
std::shared_ptr<bridge::CommandGroup> make_menu_group();
// Builds the default application menu and installs it as the menu bar.
Result<void> install_default_menu(shell::App& app);
}  // namespace lomir::commands
