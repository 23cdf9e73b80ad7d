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

// The commands of one entry as a command group declares them: those its
// `default` set grants, in set order, and the others. Every command gets an
// `allow-` and a `deny-` permission.
struct GroupCommands {
  std::string key;  // `core:window`
  std::vector<std::string> granted;
  std::vector<std::string> ungranted;
};

// Commands the catalogue knows that no group of this program implements.
const std::vector<GroupCommands>& commands_without_handler();

// The catalogue of the registered groups' commands and those without a
// handler: one entry per key, and `core`, whose `default` set holds every
// `core:` entry's set. The capabilities (one) grant parts of it.
std::vector<CatalogueEntry> permission_catalogue(const std::vector<GroupCommands>& registered);
const std::vector<Capability>& capabilities();

// Entry key of a command group (`core:<group>`), and the group of an entry:
// its key without a leading `core:`.
std::string entry_key_of(const std::string& group);
std::string group_of(const std::string& entry_key);

// Resolves every capability's references, sets recursively, into the allowed
// and denied tables keyed by `plugin:<group>|<command>`. Fails on an unknown
// reference or a set that contains itself.
Result<AccessTables> resolve_access_tables(const std::vector<CatalogueEntry>& catalogue,
                                           const std::vector<Capability>& capabilities);

// The compiled-in capabilities over the catalogue of `registered`; a bad
// reference is a build fault (fatal).
AccessTables resolve_access_tables(const std::vector<GroupCommands>& registered);

}  // namespace lomir::config
