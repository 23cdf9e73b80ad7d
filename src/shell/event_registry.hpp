#pragma once
// Page listeners for named events, and the two emit operations (to all, to a
// target) that deliver an event into the pages that listen for it.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "shell/event_target.hpp"
#include "shell/registries.hpp"
#include "util/result.hpp"

namespace lomir::shell {

// Records one page may hold at once; a page that never unlistens cannot grow
// the table past this.
inline constexpr std::size_t max_listeners_per_webview = 4096;

// The page's half of the listener table, written by the layer that keeps the
// page scripts: registering one listener, and handing one event to the
// listeners of a page it names by id.
struct ListenerScripts {
  std::string (*registration)(std::string_view event, const EventTarget& target, std::uint32_t handler,
                              std::uint32_t id);
  std::string (*delivery)(std::string_view event, std::string_view payload_json,
                          std::span<const std::uint32_t> ids);
};

class EventRegistry {
 public:
  EventRegistry(const WebViewRegistry& webviews, ListenerScripts scripts)
      : webviews_(webviews), scripts_(scripts) {}

  // Registers a page listener in `webview_label`'s page; answers its id.
  Result<std::uint32_t> listen(std::string_view webview_label, const std::string& event,
                               const EventTarget& target, std::uint32_t handler);
  void unlisten(const std::string& event, std::uint32_t id);
  // The page of `webview_label` was replaced: its listeners go with it.
  void end_page(std::string_view webview_label);

  // `payload_json` is JSON text ("null" when there is none).
  Result<void> emit(std::string_view event, std::string_view payload_json) const;
  Result<void> emit_to(const EventTarget& target, std::string_view event,
                       std::string_view payload_json) const;

  // Whether a page listens for `event` addressed to window `label`
  // (a Window or WebviewWindow listener with that label).
  bool has_window_listener(std::string_view event, std::string_view label) const;

 private:
  std::size_t count(std::string_view webview_label) const;
  Result<void> deliver(const EventTarget* target, std::string_view event,
                       std::string_view payload_json) const;

  struct Record {
    EventTarget target;
    std::uint32_t id;
    auto operator<=>(const Record&) const = default;
  };
  const WebViewRegistry& webviews_;
  ListenerScripts scripts_;
  mutable std::mutex mutex_;
  // web view label -> event name -> records
  std::map<std::string, std::map<std::string, std::set<Record>, std::less<>>, std::less<>> records_;
  std::atomic<std::uint32_t> next_id_{0};
};

}  // namespace lomir::shell
