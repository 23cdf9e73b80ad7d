/*
 * Checks which commands the bridge's access tables let a window call, and from which origin. The
 * tables that a harness resolves are compared with a pinned list of names read from disk, and the
 * catalogue built from the registered groups is compared with its expected keys and order. The
 * list of commands without a handler is held against what the groups declare. The last test puts
 * single questions both to the access object and to the free lookup over its tables, so the two
 * must agree.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bridge/access.hpp"
#include "config/access_catalogue.hpp"
#include "harness.hpp"

namespace lomir::testing {
namespace {

using config::Grant;

// The grant that an allowed command is expected to carry, compared whole: local context and window
// label main. It places no condition on the webview, which is why the lookup cases with an odd or
// empty webview label still pass.
const Grant kMainGrant{Grant::Context::local, std::nullopt, {"main"}, {}, std::nullopt};
const bridge::OriginClass kLocal{true, ""};

// The tables the studio was built against, resolved: one command name a line.
std::set<std::string> pinned_grants() {
  // If the list can't be opened, the loop reads nothing and the set stays empty; the caller's size
  // check then fails.
  std::ifstream in(LOMIR_MAIN_WINDOW_GRANTS);
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.insert(line);
  return names;
}

TEST(AccessTables, ResolvedFromTheGroupsAsPinned) {
  Harness h;
  const auto tables = h.bridge().access().tables();
  const auto pinned = pinned_grants();
  // Counts distinct names, since the set folds repeats and blank lines are skipped. It comes first
  // so that a missing or cut list stops the test before the comparison.
  ASSERT_EQ(pinned.size(), 92u);
  std::set<std::string> allowed;
  for (const auto& [name, grants] : tables.allowed) {
    allowed.insert(name);
    // Comparing with a one-element vector also catches a command that was granted twice or under a
    // second context.
    EXPECT_EQ(grants, std::vector<Grant>{kMainGrant}) << name;
  }
  EXPECT_EQ(allowed, pinned);
  EXPECT_TRUE(tables.denied.empty());
  EXPECT_TRUE(tables.command_scopes.empty());
  EXPECT_TRUE(tables.global_scopes.empty());
  EXPECT_FALSE(tables.has_app_manifest);
}

// The catalogue the tables are resolved from: one entry per group and `log`,
// none for the channel group (its command is never checked), and `core`
// reaching the group sets in a fixed order.
TEST(AccessTables, CatalogueShape) {
  Harness h;
  std::vector<config::GroupCommands> registered;
  for (const auto& group : h.bridge().groups().all()) registered.push_back(group->commands());
  const auto catalogue = config::permission_catalogue(registered);
  std::set<std::string> keys;
  for (const auto& entry : catalogue) keys.insert(entry.key);
  EXPECT_EQ(keys,
            (std::set<std::string>{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                   "core:resources", "core:tray", "core:webview", "core:window", "log"}));
  const auto& core = *std::ranges::find(catalogue, std::string("core"), &config::CatalogueEntry::key);
  // The core entry holds no permissions of its own and works only through its default set. That
  // set is compared as a vector, so a changed order fails too.
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_EQ(core.default_set.permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
}

// The list of commands without a handler stays true: a group that gains one
// takes it off the list.
TEST(AccessTables, CommandsWithoutHandlerHaveNone) {
  Harness h;
  for (const auto& listed : config::commands_without_handler()) {
    auto group = h.bridge().groups().find(config::group_of(listed.key));
    // A listed group that isn't registered declares nothing that could contradict the list, so it
    // is passed over.
    if (!group) continue;
    const auto declared = group->commands();
    // Both listed sets are checked against both declared sets, so a command that gains a handler
    // is noticed even if it also moves between granted and ungranted.
    for (const auto* names : {&listed.granted, &listed.ungranted})
      for (const auto& name : *names) {
        EXPECT_EQ(std::ranges::count(declared.granted, name), 0) << listed.key << " " << name;
        EXPECT_EQ(std::ranges::count(declared.ungranted, name), 0) << listed.key << " " << name;
      }
  }
}

struct LookupCase {
  const char* command;
  const char* window;
  const char* webview;
  bridge::OriginClass origin;
  bool allowed;
};

TEST(AccessLookup, CompiledInTables) {
  Harness h;
  const auto& acl = h.bridge().access();
  const auto tables = acl.tables();
  const bridge::OriginClass remote{false, "https://elsewhere.example/page"};
  // Command names and window labels must match whole and in the same case: "Main", "main2",
  // "plugin:Window|title" and a trailing space are all refused. With a remote origin even the
  // otherwise allowed title command is refused.
  const std::vector<LookupCase> cases{
      {"plugin:window|title", "main", "main", kLocal, true},
      {"plugin:window|title", "Main", "main", kLocal, false},
      {"plugin:window|title", "main2", "main", kLocal, false},
      {"plugin:window|title", "main", "anything-at/all:_1", kLocal, true},
      {"plugin:window|title", "main", "", kLocal, true},
      {"plugin:window|title", "main", "main", remote, false},
      {"plugin:path|join", "main", "main", remote, false},
      {"plugin:Window|title", "main", "main", kLocal, false},
      {"plugin:window|close", "main", "main", kLocal, false},
      {"plugin:window|set_overlay_icon", "main", "main", kLocal, false},
      {"plugin:app|app_hide", "main", "main", kLocal, false},
      {"plugin:log|log", "main", "main", kLocal, false},
      {"plugin:__SHELL_CHANNEL__|fetch", "main", "main", kLocal, false},
      {"plugin:app|register_listener", "main", "main", kLocal, true},
      {"plugin:tray|set_show_menu_on_left_click", "main", "main", kLocal, true},
      {"plugin:window|title ", "main", "main", kLocal, false},
      {"", "main", "main", kLocal, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(acl.allows(c.command, c.window, c.webview, c.origin), c.allowed)
        << c.command << " " << c.window << "/" << c.webview;
    auto grants = bridge::access_lookup(tables, c.command, c.window, c.webview, c.origin);
    if (c.allowed) {
      // Fatal, so front() is not reached on an empty result.
      ASSERT_EQ(grants.size(), 1u) << c.command;
      EXPECT_EQ(*grants.front(), kMainGrant);
    }
  }
  EXPECT_FALSE(acl.has_app_manifest());
  // A label with an embedded NUL must not match on its prefix.
  EXPECT_FALSE(acl.allows("plugin:window|title", std::string("main\0x", 6), "main", kLocal));
}

}  // namespace
}  // namespace lomir::testing
