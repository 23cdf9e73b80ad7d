/*
 * Declares the factory for the `path` command group, returned with shared ownership.
 */
#pragma once
#include <memory>

#include "bridge/command_group.hpp"

namespace lomir::commands {
std::shared_ptr<bridge::CommandGroup> make_path_group();
}
