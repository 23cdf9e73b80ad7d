/*
 * Supplies the "image" command group as a bare command table.
 */
#include "commands/image_group.hpp"

#include "bridge/invocation.hpp"

namespace lomir::commands {
std::shared_ptr<shell::CommandGroup> make_image_group() { return std::make_shared<bridge::CommandTable>("image"); }
}  // namespace lomir::commands
