#pragma once
#include <memory>

#include "bridge/command_group.hpp"

namespace lomir::bridge {
// `resources`: `close` releases a resource id of the calling page.
std::shared_ptr<CommandGroup> make_resources_group();
}  // namespace lomir::bridge
