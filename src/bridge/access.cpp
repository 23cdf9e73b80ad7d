#include "bridge/access.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <utility>

namespace lomir::bridge {
namespace {

bool context_matches(const config::Grant& grant, const OriginClass& origin) {
  if (grant.context == config::Grant::Context::local) return origin.local;
  // Remote grants do not occur in the compiled-in tables; their URL pattern
  // is matched as a whole-string glob rather than a full URL pattern.
  return !origin.local && grant.remote_url_pattern &&
         label_matches(*grant.remote_url_pattern, origin.remote_url);
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const std::string& p) { return label_matches(p, label); });
}

bool applies(const config::Grant& grant, std::string_view window_label, std::string_view webview_label,
             const OriginClass& origin) {
  return context_matches(grant, origin) && (any_matches(grant.webview_patterns, webview_label) ||
                                            any_matches(grant.window_patterns, window_label));
}

}  // namespace

bool label_matches(const std::string& pattern, std::string_view label) {
  // fnmatch reads up to the first NUL; a label holding one must not match on
  // its prefix.
  if (label.find('\0') != std::string_view::npos) return false;
  // The usual patterns, a plain label or `*`, answered without fnmatch, which
  // converts both texts to wide characters in a UTF-8 locale on every call.
  if (pattern == "*") return true;
  if (pattern.find_first_of("*?[\\") == std::string::npos) return pattern == label;
  return fnmatch(pattern.c_str(), std::string(label).c_str(), 0) == 0;
}

std::vector<const config::Grant*> access_lookup(const config::AccessTables& tables, std::string_view command,
                                                std::string_view window_label, std::string_view webview_label,
                                                const OriginClass& origin) {
  if (auto denied = tables.denied.find(command); denied != tables.denied.end()) {
    if (std::ranges::any_of(denied->second,
                            [&](const config::Grant& g) { return context_matches(g, origin); }))
      return {};
  }
  auto allowed = tables.allowed.find(command);
  if (allowed == tables.allowed.end()) return {};
  std::vector<const config::Grant*> out;
  for (const auto& grant : allowed->second)
    if (applies(grant, window_label, webview_label, origin)) out.push_back(&grant);
  return out;
}

AccessControl::AccessControl(config::AccessTables tables) : tables_(std::move(tables)) {}

void AccessControl::set(config::AccessTables tables) {
  std::lock_guard lock(mutex_);
  tables_ = std::move(tables);
}

config::AccessTables AccessControl::tables() const {
  std::lock_guard lock(mutex_);
  return tables_;
}

bool AccessControl::allows(std::string_view command, std::string_view window_label,
                           std::string_view webview_label, const OriginClass& origin) const {
  std::lock_guard lock(mutex_);
  return !access_lookup(tables_, command, window_label, webview_label, origin).empty();
}

bool AccessControl::has_app_manifest() const {
  std::lock_guard lock(mutex_);
  return tables_.has_app_manifest;
}

}  // namespace lomir::bridge
