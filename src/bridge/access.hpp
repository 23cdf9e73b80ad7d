#pragma once
// The access check made for every invocation: which grants of the access
// tables apply to a command called from a window / web view and an origin.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "config/access_tables.hpp"

namespace lomir::bridge {

struct OriginClass {
  bool local = true;
  std::string remote_url;  // only when !local
};

// Whole-label glob (`*`, `?`, `[...]`), case-sensitive.
bool label_matches(const std::string& pattern, std::string_view label);

// The grants of `tables` that apply; none when a denial applies. They point
// into `tables`.
std::vector<const config::Grant*> access_lookup(const config::AccessTables& tables, std::string_view command,
                                                std::string_view window_label, std::string_view webview_label,
                                                const OriginClass& origin);

// The tables behind one mutex. They are set once, when every group is
// registered and before the first call; until then nothing is allowed.
class AccessControl {
 public:
  AccessControl() = default;
  explicit AccessControl(config::AccessTables tables);
  void set(config::AccessTables tables);
  config::AccessTables tables() const;

  // Whether any grant applies (and no denial).
  bool allows(std::string_view command, std::string_view window_label, std::string_view webview_label,
              const OriginClass& origin) const;
  bool has_app_manifest() const;

 private:
  mutable std::mutex mutex_;
  config::AccessTables tables_;
};

}  // namespace lomir::bridge
