#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bridge/access.hpp"
#include "config/access_catalogue.hpp"

namespace {

using lomir::bridge::AccessControl;
using lomir::bridge::OriginClass;
using lomir::config::AccessTables;
using lomir::config::Grant;

// The granted commands per group, in the order of each group's `default` set.
const std::vector<std::pair<std::string, std::vector<std::string>>> kGranted{
    {"app",
     {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener", "remove_listener",
      "supports_multiple_windows"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu",
     {"new",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "get",
      "popup",
      "create_default",
      "set_as_app_menu",
      "set_as_window_menu",
      "text",
      "set_text",
      "is_enabled",
      "set_enabled",
      "set_accelerator",
      "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp",
      "is_checked",
      "set_checked",
      "set_icon"}},
    {"path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"resources", {"close"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
      "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
      "set_show_menu_on_left_click"}},
    {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"window", {"get_all_windows",    "scale_factor",
                "inner_position",     "outer_position",
                "inner_size",         "outer_size",
                "is_fullscreen",      "is_minimized",
                "is_maximized",       "is_focused",
                "is_decorated",       "is_resizable",
                "is_maximizable",     "is_minimizable",
                "is_closable",        "is_visible",
                "is_enabled",         "title",
                "current_monitor",    "primary_monitor",
                "monitor_from_point", "available_monitors",
                "cursor_position",    "theme",
                "is_always_on_top",   "activity_name",
                "scene_identifier",   "internal_toggle_maximize"}},
};

const Grant kMainGrant{Grant::Context::local, std::nullopt, {"main"}, {}, std::nullopt};
const OriginClass kLocal{true, ""};

std::string allow_id(std::string command) {
  std::ranges::replace(command, '_', '-');
  return "allow-" + command;
}

const lomir::config::CatalogueEntry& entry(const std::string& key) {
  const auto& catalogue = lomir::config::permission_catalogue();
  auto it = std::ranges::find(catalogue, key, &lomir::config::CatalogueEntry::key);
  EXPECT_NE(it, catalogue.end()) << key;
  return *it;
}

TEST(AccessTables, AllowedTableIsExactlyTheGrantedCommands) {
  const AccessTables tables = lomir::config::resolve_access_tables();
  std::set<std::string> expected;
  for (const auto& [group, commands] : kGranted)
    for (const auto& c : commands) expected.insert("plugin:" + group + "|" + c);
  ASSERT_EQ(expected.size(), 92u);

  std::set<std::string> actual;
  for (const auto& [name, grants] : tables.allowed) {
    actual.insert(name);
    EXPECT_EQ(grants, std::vector<Grant>{kMainGrant}) << name;
  }
  EXPECT_EQ(actual, expected);
  EXPECT_TRUE(tables.denied.empty());
  EXPECT_TRUE(tables.command_scopes.empty());
  EXPECT_TRUE(tables.global_scopes.empty());
  EXPECT_FALSE(tables.has_app_manifest);
}

TEST(AccessCatalogue, SetsAndUngrantedPermissions) {
  EXPECT_EQ(lomir::config::permission_catalogue().size(), 11u);
  EXPECT_EQ(entry("core").default_set.permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(entry("log").default_set.permissions, std::vector<std::string>{"allow-log"});

  const std::vector<std::pair<std::string, std::size_t>> ungranted{
      {"app", 7},       {"event", 0}, {"image", 0},    {"menu", 0},   {"path", 0},
      {"resources", 0}, {"tray", 0},  {"webview", 14}, {"window", 50}};
  for (std::size_t i = 0; i < kGranted.size(); ++i) {
    const auto& [group, commands] = kGranted[i];
    const auto& e = entry("core:" + group);
    std::vector<std::string> set;
    for (const auto& c : commands) set.push_back(allow_id(c));
    EXPECT_EQ(e.default_set.permissions, set) << group;
    // An allow- and a deny- permission for every known command.
    EXPECT_EQ(e.permissions.size(), 2 * (commands.size() + ungranted[i].second)) << group;
  }
  const auto& window = entry("core:window").permissions;
  for (const char* id :
       {"allow-set-overlay-icon", "deny-set-overlay-icon", "allow-close", "allow-set-title-bar-style"})
    EXPECT_NE(std::ranges::find(window, std::string(id), &lomir::config::Permission::id), window.end()) << id;
}

struct LookupCase {
  const char* command;
  const char* window;
  const char* webview;
  OriginClass origin;
  bool allowed;
};

TEST(AccessLookup, CompiledInTables) {
  const AccessControl acl(lomir::config::resolve_access_tables());
  const OriginClass remote{false, "https://elsewhere.example/page"};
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
      {"plugin:window|title ", "main", "main", kLocal, false},
      {"", "main", "main", kLocal, false},
  };
  for (const auto& c : cases) {
    auto grants = acl.lookup(c.command, c.window, c.webview, c.origin);
    EXPECT_EQ(grants.has_value(), c.allowed) << c.command << " " << c.window << "/" << c.webview;
    if (grants) {
      EXPECT_EQ(*grants, std::vector<Grant>{kMainGrant});
    }
  }
  for (const auto& c : kGranted[6].second)
    EXPECT_TRUE(acl.lookup("plugin:tray|" + c, "main", "main", kLocal)) << c;
  EXPECT_FALSE(acl.has_app_manifest());
  // A label with an embedded NUL must not match on its prefix.
  EXPECT_FALSE(acl.lookup("plugin:window|title", std::string("main\0x", 6), "main", kLocal));
}

TEST(AccessLookup, GlobPatterns) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  };
  const std::vector<Case> cases{
      {"ma*", "main", true},      {"ma*", "ma", true},       {"ma*", "Main", false},
      {"ma*", "xmain", false},    {"m?in", "main", true},    {"m?in", "min", false},
      {"m?in", "maain", false},   {"[mn]ain", "nain", true}, {"[mn]ain", "main", true},
      {"[mn]ain", "pain", false}, {"*", "", true},           {"main", "main/x", false},
  };
  for (const auto& c : cases) {
    // Once as a window pattern, once as a web view pattern on a hand-built table.
    for (bool as_window : {true, false}) {
      Grant g{Grant::Context::local, std::nullopt, {}, {}, std::nullopt};
      (as_window ? g.window_patterns : g.webview_patterns).push_back(c.pattern);
      AccessTables tables;
      tables.allowed["plugin:x|y"] = {g};
      const char* other = "-";
      auto r = lomir::bridge::access_lookup(tables, "plugin:x|y", as_window ? c.label : other,
                                            as_window ? other : c.label, kLocal);
      EXPECT_EQ(r.has_value(), c.match) << c.pattern << " vs " << c.label << " window=" << as_window;
    }
  }
}

TEST(AccessLookup, DeniedAndRemoteGrants) {
  const Grant local{Grant::Context::local, std::nullopt, {"*"}, {}, std::nullopt};
  const Grant remote{Grant::Context::remote, "https://studio.example/*", {"main"}, {}, std::nullopt};
  AccessTables tables;
  tables.allowed["plugin:a|b"] = {local, remote};
  tables.allowed["plugin:a|c"] = {local};
  tables.denied["plugin:a|c"] = {local};
  const OriginClass studio{false, "https://studio.example/x"};
  const OriginClass other{false, "https://other.example/x"};

  EXPECT_EQ(lomir::bridge::access_lookup(tables, "plugin:a|b", "main", "main", kLocal),
            std::vector<Grant>{local});
  EXPECT_EQ(lomir::bridge::access_lookup(tables, "plugin:a|b", "main", "main", studio),
            std::vector<Grant>{remote});
  EXPECT_FALSE(lomir::bridge::access_lookup(tables, "plugin:a|b", "main", "main", other));
  EXPECT_FALSE(lomir::bridge::access_lookup(tables, "plugin:a|b", "w2", "main", studio));
  EXPECT_FALSE(lomir::bridge::access_lookup(tables, "plugin:a|c", "main", "main", kLocal));
}

TEST(AccessCatalogue, ResolutionFollowsReferencesAndRefusesBadOnes) {
  using namespace lomir::config;
  std::vector<CatalogueEntry> catalogue{
      {"core:g",
       {{"allow-x-y", {"x_y"}, {}}, {"deny-z", {}, {"z"}}},
       {"default", {"allow-x-y", "deny-z", "core:g:allow-x-y"}}},
      {"top", {}, {"default", {"core:g:default"}}},
  };
  const Capability cap{"c", {"top:default"}, {"w"}, {"v"}, Grant::Context::local, std::nullopt};
  auto tables = resolve_access_tables(catalogue, {cap});
  ASSERT_TRUE(tables) << tables.error().message;
  const Grant g{Grant::Context::local, std::nullopt, {"w"}, {"v"}, std::nullopt};
  EXPECT_EQ(tables->allowed, (std::map<std::string, std::vector<Grant>>{{"plugin:g|x_y", {g}}}));
  EXPECT_EQ(tables->denied, (std::map<std::string, std::vector<Grant>>{{"plugin:g|z", {g}}}));

  catalogue[0].default_set.permissions.push_back("top:default");
  auto cyclic = resolve_access_tables(catalogue, {cap});
  ASSERT_FALSE(cyclic);
  EXPECT_EQ(cyclic.error().message, "permission set top:default contains itself");

  for (const char* ref : {"nope:default", "core:g:allow-missing", "allow-x-y"}) {
    Capability bad = cap;
    bad.permissions = {ref};
    auto r = resolve_access_tables(catalogue, {bad});
    ASSERT_FALSE(r) << ref;
    EXPECT_EQ(r.error().message, std::string("unknown permission ") + ref);
  }
}

}  // namespace
