#pragma once
// The scripts the shell's listener table evaluates in a page, rendered from
// scripts/listener_registration.js and scripts/listener_delivery.js.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/event_registry.hpp"

namespace lomir::bridge {

// Enters listener `id` for `event` in the page's table; `handler` is the
// page's callback id for it.
std::string render_listener_registration(std::string_view event, const shell::EventTarget& target,
                                         std::uint32_t handler, std::uint32_t id);
// Hands `event` with its payload (JSON text) to the page's listeners `ids`.
std::string render_listener_delivery(std::string_view event, std::string_view payload_json,
                                     std::span<const std::uint32_t> ids);

// Both, as the event registry takes them.
shell::ListenerScripts listener_scripts();

}  // namespace lomir::bridge
