#pragma once
#include <memory>

#include "bridge/command_group.hpp"

namespace lomir::commands {
// `event`: page listeners and emitting events to pages.
std::shared_ptr<bridge::CommandGroup> make_event_group();
}  // namespace lomir::commands
