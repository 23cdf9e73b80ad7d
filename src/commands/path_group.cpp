#include "commands/path_group.hpp"

#include "bridge/invocation.hpp"

namespace lomir::commands {
std::shared_ptr<shell::CommandGroup> make_path_group() { return std::make_shared<bridge::CommandTable>("path"); }
}  // namespace lomir::commands
