#pragma once
#include <memory>

#include "shell/command_group.hpp"

namespace lomir::commands {
// Declares a factory that returns a command group under shared ownership.
std::shared_ptr<shell::CommandGroup> make_path_group();
}
