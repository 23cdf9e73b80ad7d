#include <gtest/gtest.h>

#include <set>
#include <string>

#include "harness.hpp"

namespace lomir::testing {
namespace {

// Every granted command reaches a handler, except the few granted here with no
// native counterpart, which answer as an absent command does.
TEST(Startup, EveryGrantedCommandReachesAHandler) {
  std::set<std::string> granted_not_implemented = {
      "plugin:app|register_listener", "plugin:app|remove_listener", "plugin:window|activity_name",
      "plugin:window|scene_identifier", "plugin:webview|internal_toggle_devtools"};
  for (auto command : {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                       "set_visible", "set_temp_dir_path", "set_icon_as_template",
                       "set_icon_with_as_template", "set_show_menu_on_left_click"})
    granted_not_implemented.insert(std::string("plugin:tray|") + command);

  Harness h;
  std::set<std::string> unanswered;
  for (const auto& [name, grants] : h.app().context().access.allowed) {
    auto answer = h.invoke(name);
    ASSERT_TRUE(answer) << name;
    if (answer->header("Shell-Response") != "error") continue;
    const auto text = answer->json();
    ASSERT_TRUE(text.is_string()) << name;
    const std::string_view message = text.get_string();
    if (message.ends_with(" not found") &&
        (message.starts_with("Command ") || message.starts_with("plugin ")))
      unanswered.insert(name);
  }
  EXPECT_EQ(unanswered, granted_not_implemented);
}

TEST(Startup, AppVersionOverScheme) {
  Harness h;
  auto answer = h.invoke("plugin:app|version");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->header("Shell-Response"), "ok");
  EXPECT_EQ(answer->body, "\"0.1.0\"");
}

}  // namespace
}  // namespace lomir::testing
