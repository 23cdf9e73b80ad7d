#pragma once
// Command names as pages write them and as grants are keyed:
// `plugin:<group>|<command>`. Parsed and composed only here.
#include <optional>
#include <string>
#include <string_view>

namespace lomir::config {

struct CommandName {
  std::string group;
  std::string command;

  // Any text starting `plugin:`; the group runs to the first `|` (or the
  // end), the command to the next `|` (empty when there is none).
  static std::optional<CommandName> parse(std::string_view name);
  std::string text() const;
};

}  // namespace lomir::config
