/*
 * Checks that a command text of the form `plugin:group|command` splits into its two parts and that
 * text() joins them again. A text without that exact lower-case prefix gives no result.
 */
#include "config/command_name.hpp"

#include <gtest/gtest.h>

namespace lomir::config {
namespace {

TEST(CommandName, SplitsAsDispatchNeedsAndComposesBack) {
  struct Case {
    std::string_view text;
    std::optional<CommandName> parsed;
  };
  // Only the prefix decides whether a text parses. Missing parts come back empty: `plugin:window`
  // gives the group `window` and an empty command.
  const Case cases[] = {
      {"plugin:window|title", CommandName{"window", "title"}},
      {"plugin:__SHELL_CHANNEL__|fetch", CommandName{"__SHELL_CHANNEL__", "fetch"}},
      {"plugin:window", CommandName{"window", ""}},
      {"plugin:a|b|c", CommandName{"a", "b"}},  // a third part is never a command
      {"plugin:", CommandName{"", ""}},
      {"window|title", std::nullopt},
      {"Plugin:window|title", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = CommandName::parse(c.text);
    ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->group, c.parsed->group);
    EXPECT_EQ(parsed->command, c.parsed->command);
  }
  EXPECT_EQ((CommandName{"window", "inner_size"}.text()), "plugin:window|inner_size");
}

}  // namespace
}  // namespace lomir::config
