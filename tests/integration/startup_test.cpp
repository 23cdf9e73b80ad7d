/*
 * Sends commands by name through a fresh Harness per test and judges the answers by their
 * Shell-Response header and body. The first test builds the set of allowed commands that
 * configuration lists without a handler, then invokes every allowed command and collects those
 * whose error text reads as not found. The two sets must be equal, so both a lost handler and a
 * stale list entry fail it. The second checks one complete answer.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/access_catalogue.hpp"
#include "config/command_name.hpp"
#include "harness.hpp"

namespace lomir::testing {
namespace {

// Every granted command reaches a handler, except those granted with no
// native counterpart, which answer as an absent command does.
TEST(Startup, EveryGrantedCommandReachesAHandler) {
  Harness h;
  const auto allowed = h.bridge().access().tables().allowed;
  std::set<std::string> granted_not_implemented;
  for (const auto& listed : config::commands_without_handler())
    for (const auto& command : listed.granted)
      if (auto name = config::CommandName{config::group_of(listed.key), command}.text();
          allowed.contains(name))
        granted_not_implemented.insert(name);
  ASSERT_EQ(granted_not_implemented.size(), 17u);

  std::set<std::string> unanswered;
  for (const auto& [name, grants] : allowed) {
    auto answer = h.invoke(name);
    ASSERT_TRUE(answer) << name;
    // A handler may also answer with an error, so the header alone does not prove a command
    // absent; the wording checked below does.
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
