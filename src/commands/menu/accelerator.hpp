#pragma once
// Keyboard shortcuts written as text ("CmdOrCtrl+Shift+S") and their checks
// before they reach a native menu.
#include <optional>
#include <string_view>

#include "platform/platform.hpp"
#include "util/result.hpp"

namespace lomir::commands::menu {

// Zero or more modifiers and one key joined by "+", blanks allowed around
// every part, names matched without regard to case. Cmd, Command and Super
// give `super`; CmdOrCtrl and its spellings give `control` (the primary
// modifier on this platform). The key comes back in its canonical spelling.
// nullopt when the text does not parse.
std::optional<platform::MenuAccelerator> parse_accelerator(std::string_view text);

// Fails with the unsupported-key text for keys no native menu can show
// (CapsLock, NumLock and the volume keys).
Result<void> check_native_key(const platform::MenuAccelerator& accelerator);

}  // namespace lomir::commands::menu
