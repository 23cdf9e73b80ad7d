#include <gtest/gtest.h>

#include "harness.hpp"

namespace lomir::testing {
namespace {

TEST(Startup, GroupsRegisteredInOrder) {
  Harness h;
  EXPECT_EQ(h.app().group_names(),
            (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources", "image",
                                      "menu", "__SHELL_CHANNEL__"}));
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
