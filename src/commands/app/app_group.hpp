#pragma once
#include <memory>
#include <string_view>

#include "bridge/command_group.hpp"

namespace lomir::commands {
// `app`: facts about the application itself.
std::shared_ptr<bridge::CommandGroup> make_app_group();
// The package kind named by the last three letters of the marker.
std::string_view bundle_type_of(std::string_view marker);
}  // namespace lomir::commands
