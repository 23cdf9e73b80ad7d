#pragma once
// The commands of the `menu` group, by family.
#include <span>
#include <string_view>

#include "bridge/invocation.hpp"
#include "commands/menu/menu_call.hpp"

namespace lomir::commands::menu {

struct MenuCommand {
  std::string_view name;
  MenuCommandBody body;
  bool on_worker = false;  // runs on the worker pool instead of the main thread
  // Every menu command is the studio's unless its entry says otherwise.
  bridge::DefaultGrant grant = bridge::DefaultGrant::granted;
};

// Building menus and walking their children: `new`, `append`, `prepend`,
// `insert`, `remove`, `remove_at`, `items`, `get`, `create_default`.
std::span<const MenuCommand> container_commands();
// Reading and changing one entity: texts, enabled and checked flags,
// accelerators, icons.
std::span<const MenuCommand> entity_commands();
// Showing menus: `popup`, the application and window menus, and the Window
// and Help registrations.
std::span<const MenuCommand> application_commands();

}  // namespace lomir::commands::menu
