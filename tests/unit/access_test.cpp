/*
 * Checks how access rules are built and applied. Command groups become a catalogue of permissions,
 * capabilities are resolved against a catalogue into tables of allowed and denied grants, and a
 * lookup picks the grants that fit a command, window, web view and origin. The lookup tests fill
 * the tables by hand and the resolution test writes its own catalogue, so a failure points at one
 * stage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/access.hpp"
#include "config/access_catalogue.hpp"

namespace {

using lomir::bridge::AccessControl;
using lomir::bridge::OriginClass;
using lomir::config::AccessTables;
using lomir::config::Grant;

// The first field marks the origin as local. The remote origins further down set it to false and
// carry the URL that a grant's URL pattern is matched against.
const OriginClass kLocal{true, ""};

// The applying grants by value, so a table of cases can compare them.
std::vector<Grant> applying(const AccessTables& tables, std::string_view command, std::string_view window,
                            std::string_view webview, const OriginClass& origin) {
  std::vector<Grant> out;
  for (const Grant* grant : lomir::bridge::access_lookup(tables, command, window, webview, origin))
    out.push_back(*grant);
  return out;
}

TEST(AccessCatalogue, BuiltFromTheRegisteredGroups) {
  using namespace lomir::config;
  // A group gives its key, the commands its default set allows, and further commands that get
  // permissions but stay out of that set. So `x_y` yields `allow-x-y` in the default of `core:g`,
  // with the underscore turned into a hyphen, while `z` yields only its own pair of permissions.
  const auto catalogue = permission_catalogue({{"core:g", {"x_y"}, {"z"}}, {"core:window", {"extra"}, {}}});
  auto entry = [&](const std::string& key) {
    auto it = std::ranges::find(catalogue, key, &CatalogueEntry::key);
    EXPECT_NE(it, catalogue.end()) << key;
    // A missing key is recorded as a failure above and then answered with an empty entry, so the
    // end iterator is not dereferenced.
    return it == catalogue.end() ? CatalogueEntry{} : *it;
  };
  const auto g = entry("core:g");
  EXPECT_EQ(g.default_set.permissions, std::vector<std::string>{"allow-x-y"});
  std::vector<std::string> ids;
  for (const auto& p : g.permissions) ids.push_back(p.id);
  // Order counts in this comparison: each command gives its allow id and then its deny id, with
  // the default commands ahead of the others.
  EXPECT_EQ(ids, (std::vector<std::string>{"allow-x-y", "deny-x-y", "allow-z", "deny-z"}));

  // A registered group and the commands without a handler share one entry.
  const auto window = entry("core:window");
  EXPECT_EQ(window.default_set.permissions.front(), "allow-extra");
  for (const char* id : {"allow-activity-name", "allow-set-overlay-icon", "deny-close"})
    EXPECT_NE(std::ranges::find(window.permissions, std::string(id), &Permission::id),
              window.permissions.end())
        << id;

  // `core` reaches every `core:` entry once, and `log` stays outside it.
  const auto core = entry("core").default_set.permissions;
  // Counting instead of finding also catches a set listed twice, which could happen to
  // `core:window` because its entry draws on two sources.
  for (const char* set : {"core:g:default", "core:window:default", "core:tray:default"})
    EXPECT_EQ(std::ranges::count(core, std::string(set)), 1) << set;
  EXPECT_EQ(std::ranges::count(core, std::string("log:default")), 0);
  EXPECT_EQ(entry("log").default_set.permissions, std::vector<std::string>{"allow-log"});
}

TEST(AccessLookup, GlobPatterns) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  };
  // A pattern must cover the whole label and case matters. `*` also matches an empty label and
  // runs across slashes and colons. The C++ text `m\\*n` is the pattern `m\*n`, whose star is an
  // ordinary character.
  const std::vector<Case> cases{
      {"ma*", "main", true},
      {"ma*", "ma", true},
      {"ma*", "Main", false},
      {"ma*", "xmain", false},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"m?in", "maain", false},
      {"[mn]ain", "nain", true},
      {"[mn]ain", "main", true},
      {"[mn]ain", "pain", false},
      {"*", "", true},
      {"main", "main/x", false},
      {"main", "main", true},
      {"main", "mai", false},
      {"m\\*n", "m*n", true},
      {"m\\*n", "min", false},
      {"*", "any/label:1", true},
  };
  for (const auto& c : cases) {
    // Once as a window pattern, once as a web view pattern on a hand-built table.
    for (bool as_window : {true, false}) {
      // Only one of the two pattern lists gets an entry, so a match there must be enough while the
      // other list is empty.
      Grant g{Grant::Context::local, std::nullopt, {}, {}, std::nullopt};
      (as_window ? g.window_patterns : g.webview_patterns).push_back(c.pattern);
      AccessTables tables;
      tables.allowed["plugin:x|y"] = {g};
      // Of the patterns above only `*` matches `-`, so a case such as `ma*` with `main` fails if
      // the pattern is tried against the wrong label.
      const char* other = "-";
      auto r =
          applying(tables, "plugin:x|y", as_window ? c.label : other, as_window ? other : c.label, kLocal);
      EXPECT_EQ(!r.empty(), c.match) << c.pattern << " vs " << c.label << " window=" << as_window;
    }
  }
}

TEST(AccessLookup, DeniedAndRemoteGrants) {
  const Grant local{Grant::Context::local, std::nullopt, {"*"}, {}, std::nullopt};
  const Grant remote{Grant::Context::remote, "https://studio.example/*", {"main"}, {}, std::nullopt};
  AccessTables tables;
  tables.allowed["plugin:a|b"] = {local, remote};
  tables.allowed["plugin:a|c"] = {local};
  // The same grant stands in both tables for this command. The lookup must then return nothing,
  // because a denial overrides the allowance.
  tables.denied["plugin:a|c"] = {local};
  const OriginClass studio{false, "https://studio.example/x"};
  const OriginClass other{false, "https://other.example/x"};

  // The context splits the two grants: the local one does not apply to the remote origin although
  // its window pattern is `*`, and the remote one does not apply locally although `main` matches.
  EXPECT_EQ(applying(tables, "plugin:a|b", "main", "main", kLocal), std::vector<Grant>{local});
  EXPECT_EQ(applying(tables, "plugin:a|b", "main", "main", studio), std::vector<Grant>{remote});
  EXPECT_TRUE(applying(tables, "plugin:a|b", "main", "main", other).empty());
  // A remote grant needs its window pattern to match as well as its URL; here the URL fits and
  // `w2` does not.
  EXPECT_TRUE(applying(tables, "plugin:a|b", "w2", "main", studio).empty());
  EXPECT_TRUE(applying(tables, "plugin:a|c", "main", "main", kLocal).empty());
}

TEST(AccessCatalogue, ResolutionFollowsReferencesAndRefusesBadOnes) {
  using namespace lomir::config;
  // A short reference such as `allow-x-y` is looked up within its own entry, and a full one such
  // as `core:g:allow-x-y` names the entry too. The default set names that permission both ways on
  // purpose, and the expected tables still hold a single grant.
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
  // The command key drops the `core:` part of the entry: `core:g` with `x_y` becomes
  // `plugin:g|x_y`. The grant takes its context and patterns from the capability.
  EXPECT_EQ(tables->allowed, (GrantTable{{"plugin:g|x_y", {g}}}));
  EXPECT_EQ(tables->denied, (GrantTable{{"plugin:g|z", {g}}}));

  // This closes a loop: `top:default` leads to `core:g:default`, which now leads back. Resolution
  // must stop with an error that names the set it met again.
  catalogue[0].default_set.permissions.push_back("top:default");
  auto cyclic = resolve_access_tables(catalogue, {cap});
  ASSERT_FALSE(cyclic);
  EXPECT_EQ(cyclic.error().message, "permission set top:default contains itself");

  // The last reference works inside the `core:g` set but fails here, since a capability has no
  // entry of its own in which to look up a short name.
  for (const char* ref : {"nope:default", "core:g:allow-missing", "allow-x-y"}) {
    Capability bad = cap;
    bad.permissions = {ref};
    auto r = resolve_access_tables(catalogue, {bad});
    ASSERT_FALSE(r) << ref;
    EXPECT_EQ(r.error().message, std::string("unknown permission ") + ref);
  }
}

}  // namespace
