/*
 * Fills the two listener templates through `substitute` and offers both renderers to the event
 * registry as a pair of functions.
 */
#include "bridge/listener_scripts.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "bridge/embedded_scripts.hpp"
#include "bridge/page_scripts.hpp"

namespace lomir::bridge {

std::string render_listener_registration(std::string_view event, const shell::EventTarget& target,
                                         std::uint32_t handler, std::uint32_t id) {
  // `substitute` takes its values as strings, so the two ids are written in decimal and the target
  // as its JSON text.
  return substitute(embedded::listener_registration_js, {{"EVENT", std::string(event)},
                                                         {"TARGET", target.to_json()},
                                                         {"HANDLER", std::to_string(handler)},
                                                         {"ID", std::to_string(id)}});
}

std::string render_listener_delivery(std::string_view event, std::string_view payload_json,
                                     std::span<const std::uint32_t> ids) {
  // The ids are joined without brackets: 3 and 7 become `3,7`, and an empty span becomes empty
  // text.
  return substitute(embedded::listener_delivery_js, {{"EVENT", std::string(event)},
                                                     {"PAYLOAD", std::string(payload_json)},
                                                     {"IDS", fmt::format("{}", fmt::join(ids, ","))}});
}

// Matched by position: registration comes first, delivery second.
shell::ListenerScripts listener_scripts() { return {render_listener_registration, render_listener_delivery}; }

}  // namespace lomir::bridge
