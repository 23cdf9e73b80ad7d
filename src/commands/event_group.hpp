#pragma once
#include <memory>

#include "shell/command_group.hpp"

namespace lomir::commands {
// `event`: page listeners and emitting events to pages.
std::shared_ptr<shell::CommandGroup> make_event_group();
}
