/*
 * Counts unanswered requests per web view label. `admit` takes a place under the mutex and wraps
 * the responder; the place is given back when the wrapper is called or when its last copy is
 * destroyed. The counts are held by shared pointer, so a late release still has a map to write to.
 */
#include "bridge/in_flight.hpp"

#include <atomic>

namespace lomir::bridge {

// One admitted request's place, given back once.
class InFlightLimit::Place {
 public:
  Place(std::shared_ptr<Counts> counts, std::string label)
      : counts_(std::move(counts)), label_(std::move(label)) {}
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() { release(); }

  void release() {
    // The exchange lets only the first release count down, so an answer followed by the destructor
    // does not subtract twice.
    if (released_.exchange(true)) return;
    std::lock_guard lock(counts_->mutex);
    auto it = counts_->held.find(label_);
    if (it != counts_->held.end() && --it->second == 0) counts_->held.erase(it);
  }

 private:
  std::shared_ptr<Counts> counts_;
  std::string label_;
  std::atomic<bool> released_{false};
};

InFlightLimit::InFlightLimit(std::size_t limit) : limit_(limit) {}

std::optional<platform::SchemeResponder> InFlightLimit::admit(const std::string& webview_label,
                                                              platform::SchemeResponder respond) {
  {
    std::lock_guard lock(counts_->mutex);
    std::size_t& held = counts_->held[webview_label];
    // With a limit of 2, a third request finds 2 held and is refused with the count unchanged.
    if (held >= limit_) return std::nullopt;
    ++held;
  }
  auto place = std::make_shared<Place>(counts_, webview_label);
  return [place, respond = std::move(respond)](platform::SchemeResponse response) {
    // Released before responding, so a request sent in reaction to the answer already finds the
    // place free.
    place->release();
    respond(std::move(response));
  };
}

std::size_t InFlightLimit::held(const std::string& webview_label) const {
  std::lock_guard lock(counts_->mutex);
  auto it = counts_->held.find(webview_label);
  return it == counts_->held.end() ? 0 : it->second;
}

}  // namespace lomir::bridge
