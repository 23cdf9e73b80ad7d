#pragma once
// The commands of the `menu` group, by family, each entered in the group's
// table as any group enters its commands.
#include <functional>

#include "bridge/command_table.hpp"
#include "commands/menu/menu_call.hpp"

namespace lomir::commands::menu {

// The table's handler for a menu command's body: it hands the body the call
// with what the group keeps.
using MenuHandlerOf = std::function<bridge::CommandTable::Handler(MenuCommandBody)>;

// Building menus and walking their children: `new`, `append`, `prepend`,
// `insert`, `remove`, `remove_at`, `items`, `get`, `create_default`.
void add_container_commands(bridge::CommandTable& group, const MenuHandlerOf& handler);
// Reading and changing one entity: texts, enabled and checked flags,
// accelerators, icons.
void add_entity_commands(bridge::CommandTable& group, const MenuHandlerOf& handler);
// Showing menus: `popup`, the application and window menus, and the Window
// and Help registrations.
void add_application_commands(bridge::CommandTable& group, const MenuHandlerOf& handler);

}  // namespace lomir::commands::menu
