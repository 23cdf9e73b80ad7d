/*
 * Creates two command tables, named `window` and `webview`, and returns them without registering
 * any command on either.
 */
#include "commands/window_group.hpp"

#include "bridge/invocation.hpp"

namespace lomir::commands {
std::shared_ptr<shell::CommandGroup> make_window_group() { return std::make_shared<bridge::CommandTable>("window"); }
std::shared_ptr<shell::CommandGroup> make_webview_group() { return std::make_shared<bridge::CommandTable>("webview"); }
}  // namespace lomir::commands
