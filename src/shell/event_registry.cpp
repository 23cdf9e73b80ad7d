/*
 * Keeps track of which page listeners want which event, and turns an emit into one script per
 * page. listen hands the page a registration script and then stores a record; deliver, which
 * stands behind both emits, picks ids from those records and evaluates a delivery script in each
 * chosen page. One mutex guards the records and is not held while a script is evaluated. Records
 * leave one by one through unlisten, or together when end_page drops a web view's entry.
 */
#include "shell/event_registry.hpp"

#include <fmt/format.h>

namespace lomir::shell {

Result<std::uint32_t> EventRegistry::listen(std::string_view webview_label, const std::string& event,
                                            const EventTarget& target, std::uint32_t handler) {
  // One counter serves every web view, so unlisten can go by event and id without a label. It
  // advances before the checks, so a refused call uses up an id too.
  std::uint32_t id = next_id_.fetch_add(1);
  auto webview = webviews_.find(webview_label);
  if (!webview) return fail("webview not found");
  // count takes the mutex itself and the mutex is not recursive, so this check has to stay ahead
  // of the lock below. It also precedes the script, so a refused listener never reaches the page.
  if (count(webview_label) >= max_listeners_per_webview)
    return fail(fmt::format("too many listeners: a page may hold at most {}", max_listeners_per_webview));
  // The script goes first: an emit racing with this call may miss the new listener.
  webview->native->evaluate_in_local_page(scripts_.registration(event, target, handler, id));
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
    // With the empty set gone, a later lookup of this event misses and deliver skips the page.
    if (it->second.empty()) events.erase(it);
  }
}

Result<void> EventRegistry::emit(std::string_view event, std::string_view payload_json) const {
  return deliver(nullptr, event, payload_json);
}

Result<void> EventRegistry::emit_to(const EventTarget& target, std::string_view event,
                                    std::string_view payload_json) const {
  // This kind matches every listener, so it takes the same path as emit.
  if (target.kind == EventTarget::Kind::any) return deliver(nullptr, event, payload_json);
  return deliver(&target, event, payload_json);
}

Result<void> EventRegistry::deliver(const EventTarget* target, std::string_view event,
                                    std::string_view payload_json) const {
  // Chosen under the lock, evaluated after it: a page or backend that calls
  // back into the registries while a script is handed over finds them free.
  struct Delivery {
    std::string label;
    std::vector<std::uint32_t> ids;
  };
  std::vector<Delivery> deliveries;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [label, events] : records_) {
      auto it = events.find(event);
      if (it == events.end()) continue;
      std::vector<std::uint32_t> ids;
      for (const auto& record : it->second)
        if (!target || target_matches(*target, record.target)) ids.push_back(record.id);
      // A targeted emit keeps a page that has records for the event even when none match; its
      // script then carries an empty id list.
      if (ids.empty() && !target) continue;
      deliveries.push_back({label, std::move(ids)});
    }
  }
  for (const auto& delivery : deliveries) {
    auto webview = webviews_.find(delivery.label);
    if (!webview) continue;  // gone: nobody left to hear it
    webview->native->evaluate_in_local_page(scripts_.delivery(event, payload_json, delivery.ids));
  }
  return {};
}

bool EventRegistry::has_window_listener(std::string_view event, std::string_view label) const {
  std::lock_guard lock(mutex_);
  for (const auto& [webview, events] : records_) {
    auto it = events.find(event);
    if (it == events.end()) continue;
    for (const auto& record : it->second) {
      if (record.target.label != label) continue;
      // Listeners of kind any or any_label do not count here, although target_matches lets an emit
      // to the window reach them.
      if (record.target.kind == EventTarget::Kind::window ||
          record.target.kind == EventTarget::Kind::webview_window)
        return true;
    }
  }
  return false;
}

}  // namespace lomir::shell
