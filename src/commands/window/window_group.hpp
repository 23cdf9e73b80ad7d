#pragma once
#include <memory>

#include "bridge/command_group.hpp"

namespace lomir::commands {
// `window`: queries about a window; `webview`: about a web view.
std::shared_ptr<bridge::CommandGroup> make_window_group();
std::shared_ptr<bridge::CommandGroup> make_webview_group();
}  // namespace lomir::commands
