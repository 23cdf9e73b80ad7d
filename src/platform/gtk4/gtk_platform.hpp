#pragma once
// The backend on GTK 4 windows and WebKitGTK 6.0 web views.
// This header stays free of GTK types so portable code can include it.
#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace lomir::platform::gtk4 {

// Builds the backend on the calling thread, which becomes the main thread.
// GTK itself is initialised by run() (or by the first call that needs it).
std::unique_ptr<Platform> make_platform(std::string application_id);

}  // namespace lomir::platform::gtk4
