/*
 * Turns lists of command names into a permission catalogue and resolves capabilities against it
 * into the allowed and denied tables. `permission_catalogue` merges the registered groups with the
 * commands that have no handler, `expand` follows references and nested sets down to single
 * permissions, and `resolve_access_tables` files a grant under the full name of each command they
 * mention. The overload taking groups runs the whole chain and treats a failure as fatal. During
 * resolution the permissions are held as pointers into the catalogue, so it must not change until
 * the tables are built.
 */
#include "config/access_catalogue.hpp"

#include <algorithm>
#include <string_view>

#include "config/command_name.hpp"
#include "util/fatal.hpp"

namespace lomir::config {
namespace {

// Commands the catalogue knows that no group here implements, kept so their
// permissions exist as the studio was built against them. The granted ones
// answer as an absent command does.
const std::vector<GroupCommands>& without_handler() {
  // In each entry the key comes first, then the granted commands, then the ungranted ones. Moving
  // a name from the second list to the first puts its `allow-` permission into the entry's default
  // set. The list is built on the first call and lives until the program ends, so callers may keep
  // the reference.
  static const std::vector<GroupCommands> commands{
      {"core:app",
       {"register_listener", "remove_listener"},
       {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers", "remove_data_store",
        "set_app_theme", "set_dock_visibility"}},
      {"core:tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
        "set_show_menu_on_left_click"},
       {}},
      {"core:webview",
       {"internal_toggle_devtools"},
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
        "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
        "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
        "webview_show"}},
      {"core:window",
       {"activity_name", "scene_identifier"},
       {"center",
        "close",
        "create",
        "destroy",
        "hide",
        "maximize",
        "minimize",
        "request_user_attention",
        "set_always_on_bottom",
        "set_always_on_top",
        "set_background_color",
        "set_badge_count",
        "set_badge_label",
        "set_closable",
        "set_content_protected",
        "set_cursor_grab",
        "set_cursor_icon",
        "set_cursor_position",
        "set_cursor_visible",
        "set_decorations",
        "set_effects",
        "set_enabled",
        "set_focus",
        "set_focusable",
        "set_fullscreen",
        "set_icon",
        "set_ignore_cursor_events",
        "set_max_size",
        "set_maximizable",
        "set_min_size",
        "set_minimizable",
        "set_overlay_icon",
        "set_position",
        "set_progress_bar",
        "set_resizable",
        "set_shadow",
        "set_simple_fullscreen",
        "set_size",
        "set_size_constraints",
        "set_skip_taskbar",
        "set_theme",
        "set_title",
        "set_title_bar_style",
        "set_visible_on_all_workspaces",
        "show",
        "start_dragging",
        "start_resize_dragging",
        "toggle_maximize",
        "unmaximize",
        "unminimize"}},
      // Outside `core`: known, but the capability does not reach it.
      {"log", {"log"}, {}},
  };
  return commands;
}

constexpr std::string_view core_key = "core";

// The order of the sets in `core:default`; an embedding program's groups
// follow, in the order they were registered.
constexpr std::string_view core_set_order[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default"};

// `sets` in that order, the others after them as they came. (Not a stable
// sort: libstdc++ 12's needs a buffer call clang 19 flags as deprecated.)
std::vector<std::string> in_core_set_order(const std::vector<std::string>& sets) {
  // Two passes: the fixed names that occur in `sets`, then whatever the fixed list does not know.
  // For example `core:window:default`, `core:extra:default`, `core:path:default` comes out as
  // path, window, extra. A fixed name missing from `sets` is skipped.
  std::vector<std::string> ordered;
  ordered.reserve(sets.size());
  for (const std::string_view name : core_set_order)
    if (const auto it = std::ranges::find(sets, name); it != sets.end()) ordered.push_back(*it);
  for (const auto& set : sets)
    if (std::ranges::find(core_set_order, set) == std::ranges::end(core_set_order)) ordered.push_back(set);
  return ordered;
}

std::string kebab(std::string_view command) {
  // Permission ids use hyphens where commands use underscores: `inner_size` becomes `inner-size`.
  std::string out(command);
  std::ranges::replace(out, '_', '-');
  return out;
}

void add_commands(CatalogueEntry& entry, const GroupCommands& source) {
  // For `inner_size` this adds `allow-inner-size` and `deny-inner-size`. Only the id is rewritten;
  // the command inside keeps its underscores, because the access tables are keyed by the name a
  // page sends.
  auto add = [&](std::string_view command) {
    entry.permissions.push_back({"allow-" + kebab(command), {std::string(command)}, {}});
    entry.permissions.push_back({"deny-" + kebab(command), {}, {std::string(command)}});
  };
  for (auto command : source.granted) {
    add(command);
    entry.default_set.permissions.push_back("allow-" + kebab(command));
  }
  // These get permissions but stay out of the default set, so a capability has to name them
  // explicitly to allow them.
  std::ranges::for_each(source.ungranted, add);
}

// The pointer refers into `catalogue` and is invalid once that vector grows.
const CatalogueEntry* find_entry(const std::vector<CatalogueEntry>& catalogue, std::string_view key) {
  auto it = std::ranges::find(catalogue, key, &CatalogueEntry::key);
  return it == catalogue.end() ? nullptr : &*it;
}

// Expands one reference into the permissions it names. `within` is the entry
// whose set holds the reference (unqualified ids refer to it); `open` holds
// the sets being expanded, to refuse a set that contains itself.
Result<void> expand(const std::vector<CatalogueEntry>& catalogue, const CatalogueEntry* within,
                    const std::string& ref, std::vector<std::string>& open,
                    std::vector<std::pair<const CatalogueEntry*, const Permission*>>& out) {
  // References in a capability arrive with `within` null, so an unqualified one such as
  // `allow-title` has no entry to refer to and fails below as unknown.
  const CatalogueEntry* entry = within;
  std::string id = ref;
  // Splits at the last colon because keys contain colons themselves: `core:window:default` gives
  // key `core:window` and id `default`, `log:allow-log` gives `log` and `allow-log`.
  if (auto colon = ref.rfind(':'); colon != std::string::npos) {
    entry = find_entry(catalogue, std::string_view(ref).substr(0, colon));
    id = ref.substr(colon + 1);
  }
  if (entry == nullptr) return fail("unknown permission " + ref);
  if (id == entry->default_set.id) {
    // Every entry's set has the id `default`, so the key is added to tell the sets apart in
    // `open`.
    std::string qualified = entry->key + ":" + id;
    if (std::ranges::find(open, qualified) != open.end())
      return fail("permission set " + qualified + " contains itself");
    // `open` holds just the chain from the capability down to this set. Since the name is popped
    // afterwards, a set reached twice by separate routes is expanded twice and only a real cycle
    // is refused. On an error the name stays, as the caller gives up the whole resolution.
    open.push_back(qualified);
    // Members are resolved relative to this entry: `core:default` leads to `core:window:default`,
    // whose member `allow-title` is then looked up in `core:window`.
    for (const auto& member : entry->default_set.permissions)
      if (auto r = expand(catalogue, entry, member, open, out); !r) return r;
    open.pop_back();
    return {};
  }
  auto it = std::ranges::find(entry->permissions, id, &Permission::id);
  if (it == entry->permissions.end()) return fail("unknown permission " + ref);
  out.emplace_back(entry, &*it);
  return {};
}

// Creates the list on the first grant for a name and drops a grant equal in all its fields, so a
// permission reached by several routes leaves one entry.
void add_grant(GrantTable& table, std::string name, const Grant& grant) {
  auto& grants = table[std::move(name)];
  if (std::ranges::find(grants, grant) == grants.end()) grants.push_back(grant);
}

}  // namespace

const std::vector<GroupCommands>& commands_without_handler() { return without_handler(); }

std::string entry_key_of(const std::string& group) { return std::string(core_key) + ":" + group; }

std::vector<CatalogueEntry> permission_catalogue(const std::vector<GroupCommands>& registered) {
  // `core` must stay the first entry: the code below reaches it through `out.front()`, even after
  // insertions have moved the vector's storage.
  std::vector<CatalogueEntry> out{{std::string(core_key), {}, {"default", {}}}};
  auto add = [&](const GroupCommands& source) {
    // A group that declares no commands has nothing to permit.
    if (source.granted.empty() && source.ungranted.empty()) return;
    auto it = std::ranges::find(out, source.key, &CatalogueEntry::key);
    // Sources with the same key share one entry, so commands without a handler join those of the
    // registered group. `insert` may reallocate, which is why `it` is taken anew from its result.
    if (it == out.end()) {
      it = out.insert(out.end(), CatalogueEntry{source.key, {}, {"default", {}}});
      // The `core` set pulls in the set of every group under it.
      if (source.key.starts_with(std::string(core_key) + ":"))
        out.front().default_set.permissions.push_back(source.key + ":default");
    }
    add_commands(*it, source);
  };
  std::ranges::for_each(registered, add);
  std::ranges::for_each(without_handler(), add);
  // The sets were gathered in registration order; they are rearranged only now, when both sources
  // have been added.
  auto& core_sets = out.front().default_set.permissions;
  core_sets = in_core_set_order(core_sets);
  return out;
}

const std::vector<Capability>& capabilities() {
  // The single capability gives the `core` default set to windows matching `main`, for local
  // content, with no web-view patterns and no remote URL.
  static const std::vector<Capability> caps{
      {"default", {"core:default"}, {"main"}, {}, Grant::Context::local, std::nullopt},
  };
  return caps;
}

std::string group_of(const std::string& entry_key) {
  // The colon belongs to the prefix, so the bare key `core` comes back unchanged, as does `log`.
  const std::string core = std::string(core_key) + ":";
  return entry_key.starts_with(core) ? entry_key.substr(core.size()) : entry_key;
}

Result<AccessTables> resolve_access_tables(const std::vector<CatalogueEntry>& catalogue,
                                           const std::vector<Capability>& caps) {
  AccessTables tables;
  for (const auto& cap : caps) {
    std::vector<std::pair<const CatalogueEntry*, const Permission*>> permissions;
    // Each capability starts with an empty chain, since cycles matter only within one expansion.
    std::vector<std::string> open;
    for (const auto& ref : cap.permissions)
      if (auto r = expand(catalogue, nullptr, ref, open, permissions); !r) return std::unexpected(r.error());
    // One grant describes the whole capability and is copied to every command it reaches; it
    // carries no scope.
    const Grant grant{cap.context, cap.remote_url_pattern, cap.window_patterns, cap.webview_patterns,
                      std::nullopt};
    for (const auto& [entry, permission] : permissions) {
      // Entry `core:window` with command `inner_size` is filed under `plugin:window|inner_size`,
      // the form in which a page names it.
      const std::string group = group_of(entry->key);
      for (const auto& command : permission->allow)
        add_grant(tables.allowed, CommandName{group, command}.text(), grant);
      for (const auto& command : permission->deny)
        add_grant(tables.denied, CommandName{group, command}.text(), grant);
    }
  }
  return tables;
}

AccessTables resolve_access_tables(const std::vector<GroupCommands>& registered) {
  // The temporary catalogue is gone after this statement; the tables own their strings and keep no
  // pointer into it.
  auto tables = resolve_access_tables(permission_catalogue(registered), capabilities());
  // The catalogue is compiled in; a bad reference is a build fault.
  if (!tables) fatal("access tables: " + tables.error().message);
  return std::move(*tables);
}

}  // namespace lomir::config
