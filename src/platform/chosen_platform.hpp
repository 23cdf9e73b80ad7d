#pragma once
// The backend the build chose by name (-DLOMIR_PLATFORM), so the program
// and its startup name none. CMakeLists.txt holds the table of backends and
// generates the definition (chosen_platform.cpp.in).
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace lomir::platform {

// The name the backend was chosen by ("gtk3").
extern const std::string_view chosen_platform_name;

// Builds the chosen backend on the calling thread, which becomes the main thread.
std::unique_ptr<Platform> make_chosen_platform(std::string application_id);

}  // namespace lomir::platform
