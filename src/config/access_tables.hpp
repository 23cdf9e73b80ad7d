#pragma once
// The resolved access tables: which full command names (`plugin:<group>|<cmd>`)
// a window / web view may call, and from which kind of origin.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lomir::config {

struct Grant {
  enum class Context { local, remote };
  Context context = Context::local;
  std::optional<std::string> remote_url_pattern;  // remote grants only
  std::vector<std::string> window_patterns;       // glob patterns
  std::vector<std::string> webview_patterns;      // glob patterns
  std::optional<std::size_t> scope;
  bool operator==(const Grant&) const = default;
};

// Grants by command name; looked up by a name the page sent, without a copy of it.
using GrantTable = std::map<std::string, std::vector<Grant>, std::less<>>;

struct AccessTables {
  GrantTable allowed;
  GrantTable denied;
  std::map<std::size_t, std::vector<std::string>> command_scopes;
  std::vector<std::string> global_scopes;
  bool has_app_manifest = false;
};

}  // namespace lomir::config
