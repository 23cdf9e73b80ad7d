#pragma once
#include <memory>

#include "bridge/command_group.hpp"
#include "shell/app.hpp"
#include "util/result.hpp"

namespace lomir::commands {
// `menu`: menus built by pages, and the application menu. The group builds
// the default application menu and installs it as the menu bar as it is made.
Result<std::shared_ptr<bridge::CommandGroup>> make_menu_group(shell::App& app);
}  // namespace lomir::commands
