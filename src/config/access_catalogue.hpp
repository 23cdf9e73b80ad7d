#pragma once
// The permission catalogue and the capabilities that grant parts of it, and
// their resolution into the access tables consulted at run time.
#include <optional>
#include <string>
#include <vector>

#include "config/access_tables.hpp"
#include "util/result.hpp"

namespace lomir::config {

// Command names here are bare (`inner_size`), without `plugin:` and group.
struct Permission {
  std::string id;  // `allow-inner-size`
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// Members are ids of the same entry (`allow-title`, `default`) or qualified
// references to another entry (`core:window:default`, `log:allow-log`).
struct PermissionSet {
  std::string id;
  std::vector<std::string> permissions;
};

struct CatalogueEntry {
  std::string key;  // `core:window`, `log`, `core`
  std::vector<Permission> permissions;
  PermissionSet default_set;  // id `default`; `<key>:default` from outside
};

struct Capability {
  std::string id;
  std::vector<std::string> permissions;  // qualified references
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  Grant::Context context = Grant::Context::local;
  std::optional<std::string> remote_url_pattern;
};

// The compiled-in catalogue (eleven entries) and capabilities (one).
const std::vector<CatalogueEntry>& permission_catalogue();
const std::vector<Capability>& capabilities();

// Command group of an entry: its key without a leading `core:`.
std::string group_of(const std::string& entry_key);

// Resolves every capability's references, sets recursively, into the allowed
// and denied tables keyed by `plugin:<group>|<command>`. Fails on an unknown
// reference or a set that contains itself.
Result<AccessTables> resolve_access_tables(const std::vector<CatalogueEntry>& catalogue,
                                           const std::vector<Capability>& capabilities);

}  // namespace lomir::config
