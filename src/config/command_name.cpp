/*
 * Splits a full command name into group and command and joins the two again. Text after a second
 * bar is dropped: `plugin:window|title|x` parses to `window` and `title`.
 */
#include "config/command_name.hpp"

namespace lomir::config {

namespace {
constexpr std::string_view prefix = "plugin:";
}

std::optional<CommandName> CommandName::parse(std::string_view name) {
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  const auto bar = rest.find('|');
  // Without a bar, `substr` up to `npos` takes all the rest as the group.
  CommandName parsed{std::string(rest.substr(0, bar)), {}};
  if (bar != std::string_view::npos) {
    rest = rest.substr(bar + 1);
    parsed.command = std::string(rest.substr(0, rest.find('|')));
  }
  return parsed;
}

std::string CommandName::text() const {
  std::string name(prefix);
  name.append(group).append("|").append(command);
  return name;
}

}  // namespace lomir::config
