#pragma once
#include <memory>

#include "shell/command_group.hpp"

namespace lomir::bridge {
// `resources`: `close` releases a resource id of the calling page.
std::shared_ptr<shell::CommandGroup> make_resources_group();
}
