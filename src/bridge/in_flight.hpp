#pragma once
// Bounds the scheme requests each web view holds unanswered. The engine keeps
// every open request and its body until it is answered, so a page that sends
// faster than the shell answers would otherwise grow this process without end.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace lomir::bridge {

// Room for the studio's own bursts (a few thousand calls at once) with the
// largest bodies still far from exhausting memory.
inline constexpr std::size_t max_requests_in_flight = 4096;

class InFlightLimit {
 public:
  explicit InFlightLimit(std::size_t limit = max_requests_in_flight);

  // `respond`, wrapped so that answering (or dropping it unanswered) frees
  // its place; nothing when `webview_label` already holds the limit.
  std::optional<platform::SchemeResponder> admit(const std::string& webview_label,
                                                 platform::SchemeResponder respond);
  std::size_t held(const std::string& webview_label) const;

 private:
  struct Counts {
    mutable std::mutex mutex;
    std::map<std::string, std::size_t, std::less<>> held;
  };
  class Place;

  std::size_t limit_;
  // Shared with every place handed out: a responder may outlive the bridge.
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace lomir::bridge
