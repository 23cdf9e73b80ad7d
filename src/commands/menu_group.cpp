#include "commands/menu_group.hpp"

#include "bridge/invocation.hpp"

namespace lomir::commands {
std::shared_ptr<shell::CommandGroup> make_menu_group() { return std::make_shared<bridge::CommandTable>("menu"); }

Result<void> install_default_menu(shell::App&) { return {}; }
}  // namespace lomir::commands
