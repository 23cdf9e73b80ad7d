#pragma once
// Turns item descriptions into menu entities: the one place `new` and the
// placing commands create them.
#include <vector>

#include "commands/menu/menu_call.hpp"
#include "commands/menu/menu_item_description.hpp"
#include "commands/menu/menu_model.hpp"
#include "util/result.hpp"

namespace lomir::commands::menu {

// The entity `description` asks for: an existing one looked up, or a new one
// (a container with its items appended, an item with a handler routed to
// its channel). New entities are not handed to the page.
Result<menu::MenuPtr> build_entity(const MenuCall& call, const ItemDescription& description);

}  // namespace lomir::commands::menu
