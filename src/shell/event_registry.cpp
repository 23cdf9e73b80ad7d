#include "shell/event_registry.hpp"

#include <fmt/format.h>

namespace lomir::shell {

std::string EventRegistry::registration_script(std::string_view event, const EventTarget& target,
                                               std::uint32_t handler, std::uint32_t id) {
  const auto table = listeners_object_name;
  return fmt::format(
      "(function () {{\n      if (window['{0}'] === void 0) {{\n        Object.defineProperty(window, "
      "'{0}', {{ value: Object.create(null) }});\n      }}\n      if (window['{0}']['{1}'] === void "
      "0) {{\n        Object.defineProperty(window['{0}'], '{1}', {{ value: Object.create(null) }});\n  "
      "    }}\n      const eventListeners = window['{0}']['{1}']\n      const listener = {{\n        "
      "target: {2},\n        handlerId: {3}\n      }};\n      Object.defineProperty(eventListeners, "
      "'{4}', {{ value: listener, configurable: true }});\n    }})()\n  ",
      table, event, target.to_json(), handler, id);
}

std::string EventRegistry::delivery_script(std::string_view event, std::string_view payload_json,
                                           const std::vector<std::uint32_t>& ids) {
  return fmt::format(
      "(function () {{ const fn = window['{}']; fn && fn({{event: '{}', payload: {}}}, [{}]) }})()",
      listeners_function_name, event, payload_json, fmt::join(ids, ","));
}

Result<std::uint32_t> EventRegistry::listen(std::string_view webview_label, const std::string& event,
                                            const EventTarget& target, std::uint32_t handler) {
  std::uint32_t id = next_id_.fetch_add(1);
  auto webview = webviews_.find(webview_label);
  if (!webview) return fail("webview not found");
  if (count(webview_label) >= max_listeners_per_webview)
    return fail(fmt::format("too many listeners: a page may hold at most {}", max_listeners_per_webview));
  // The script goes first: an emit racing with this call may miss the new listener.
  webview->native->evaluate_in_local_page(registration_script(event, target, handler, id));
  std::lock_guard lock(mutex_);
  records_[std::string(webview_label)][event].insert(Record{target, id});
  return id;
}

std::size_t EventRegistry::count(std::string_view webview_label) const {
  std::lock_guard lock(mutex_);
  auto it = records_.find(webview_label);
  if (it == records_.end()) return 0;
  std::size_t total = 0;
  for (const auto& [event, records] : it->second) total += records.size();
  return total;
}

void EventRegistry::end_page(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  if (auto it = records_.find(webview_label); it != records_.end()) records_.erase(it);
}

void EventRegistry::unlisten(const std::string& event, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  for (auto& [label, events] : records_) {
    auto it = events.find(event);
    if (it == events.end()) continue;
    std::erase_if(it->second, [id](const Record& r) { return r.id == id; });
    if (it->second.empty()) events.erase(it);
  }
}

Result<void> EventRegistry::emit(std::string_view event, std::string_view payload_json) const {
  return deliver(nullptr, event, payload_json);
}

Result<void> EventRegistry::emit_to(const EventTarget& target, std::string_view event,
                                    std::string_view payload_json) const {
  if (target.kind == EventTarget::Kind::any) return deliver(nullptr, event, payload_json);
  return deliver(&target, event, payload_json);
}

Result<void> EventRegistry::deliver(const EventTarget* target, std::string_view event,
                                    std::string_view payload_json) const {
  // Web view registry first, then the listeners (the documented order).
  return webviews_.with_lock([&](const auto& webviews) -> Result<void> {
    std::lock_guard lock(mutex_);
    for (const auto& [label, events] : records_) {
      auto it = events.find(event);
      if (it == events.end()) continue;
      std::vector<std::uint32_t> ids;
      for (const auto& record : it->second)
        if (!target || target_matches(*target, record.target)) ids.push_back(record.id);
      if (ids.empty() && !target) continue;
      auto webview = webviews.find(label);
      if (webview == webviews.end()) continue;  // gone: nobody left to hear it
      webview->second->native->evaluate_in_local_page(delivery_script(event, payload_json, ids));
    }
    return {};
  });
}

bool EventRegistry::has_window_listener(std::string_view event, std::string_view label) const {
  std::lock_guard lock(mutex_);
  for (const auto& [webview, events] : records_) {
    auto it = events.find(event);
    if (it == events.end()) continue;
    for (const auto& record : it->second) {
      if (record.target.label != label) continue;
      if (record.target.kind == EventTarget::Kind::window ||
          record.target.kind == EventTarget::Kind::webview_window)
        return true;
    }
  }
  return false;
}

}  // namespace lomir::shell
