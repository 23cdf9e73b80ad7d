// The `app` group: the package facts it answers, and the commands the studio
// may not call.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.hpp"

namespace lomir::testing {
namespace {

TEST(AppGroup, Facts) {
  Harness h;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"version", "\"0.1.0\""},
      {"name", "\"罗米尔工作站\""},
      {"identifier", "\"example.maker.lomir\""},
      {"bundle_type", "\"app\""},
      {"supports_multiple_windows", "true"},
      {"shell_version", "\"0.1.0\""},
  };
  // The bodies are compared as raw JSON text: strings keep their quotes, the boolean has none, and
  // a change in serialising alone would show.
  for (const auto& [command, body] : cases) {
    auto answer = h.invoke("plugin:app|" + command);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header("Shell-Response"), "ok") << command;
    EXPECT_EQ(answer->body, body) << command;
  }
  // These are turned down by the access check, which names the full command; a missing handler
  // would give "Command app_show not found" instead.
  for (std::string command : {"app_show", "app_hide", "default_window_icon", "set_app_theme"})
    EXPECT_EQ(h.invoke("plugin:app|" + command)->json(),
              boost::json::value("Command plugin:app|" + command + " not allowed by ACL"));
}

}  // namespace
}  // namespace lomir::testing
