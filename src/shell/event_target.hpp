#pragma once
// Where an event is addressed, and which listeners an addressed event reaches.
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lomir::shell {

struct EventTarget {
  enum class Kind { any, any_label, app, window, webview, webview_window };
  Kind kind = Kind::any;
  std::string label;  // labelled kinds only

  static EventTarget any() { return {Kind::any, {}}; }
  static EventTarget window(std::string label) { return {Kind::window, std::move(label)}; }
  static EventTarget any_label(std::string label) { return {Kind::any_label, std::move(label)}; }

  bool has_label() const;
  // `{"kind":"Window","label":"main"}`: kind first, then label.
  std::string to_json() const;
  static Result<EventTarget> from_json(const boost::json::value& v);
  bool operator==(const EventTarget&) const = default;
  auto operator<=>(const EventTarget&) const = default;
};

// Whether a listener registered with `listener` hears an event emitted to `emitted`.
bool target_matches(const EventTarget& emitted, const EventTarget& listener);

// Letters and digits (Unicode), `-`, `/`, `:`, `_`; empty is fine.
bool is_valid_event_name(std::string_view name);
inline constexpr std::string_view invalid_event_name_text =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

}  // namespace lomir::shell
