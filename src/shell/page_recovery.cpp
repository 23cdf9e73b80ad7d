/*
 * Decides what a window shows after a failed load or an ended content process: a retry, the home
 * address, a reload or one of the shell's own pages. Engine events change the shared state, and
 * each decision goes through schedule, where a newer one makes an older waiting one void.
 * Committing a real document clears the failure state, while committing the shell's own page must
 * leave it, since retries are still pending behind that page.
 */
#include "shell/page_recovery.hpp"

#include <algorithm>

#include "shell/page_address.hpp"
#include "util/log.hpp"

namespace lomir::shell {

// With first 1 s and longest 30 s, attempts 1 to 6 give 1, 2, 4, 8, 16 and 30 s. An attempt of
// zero or less gives `first`. Doubling ends once the limit is reached, so a high attempt number
// does not overflow.
std::chrono::seconds backoff(int attempt, std::chrono::seconds first, std::chrono::seconds longest) {
  auto delay = first;
  for (int i = 1; i < attempt && delay < longest; ++i) delay *= 2;
  return std::min(delay, longest);
}

PageRecovery::PageRecovery(PageFacts facts, std::string home, std::optional<boost::urls::url> frontend,
                           Actions actions, RecoveryTiming timing)
    : facts_(std::move(facts)),
      home_(std::move(home)),
      frontend_(std::move(frontend)),
      actions_(std::move(actions)),
      timing_(timing) {}

std::string PageRecovery::studio_address(std::string_view url) const {
  return is_local_address(url, frontend_) ? std::string(url) : home_;
}

// A zero delay runs the task before returning. A delayed task holds only a weak pointer, so it
// does not keep the object alive, and it runs only if `decision_` is unchanged. The object must be
// owned by a shared_ptr, or delayed tasks do nothing.
void PageRecovery::schedule(std::chrono::milliseconds delay, std::function<void(PageRecovery&)> task) {
  const auto decision = ++decision_;
  if (delay.count() == 0) return task(*this);
  actions_.after(delay, [weak = weak_from_this(), decision, task = std::move(task)] {
    auto self = weak.lock();
    if (self && self->decision_ == decision) task(*self);
  });
}

void PageRecovery::load_failed(const platform::LoadFailure& failure) {
  // With a document still on show, a failed navigation has replaced nothing, so neither the page
  // nor the retry count is touched.
  if (shown_) {
    logger()->warn("loading {} failed ({}); the page shown stays as it was", failure.url, failure.message);
    return;
  }
  if (!is_local_address(failure.url, frontend_)) {
    logger()->warn("loading {} failed ({}); showing the studio", failure.url, failure.message);
    schedule(std::chrono::milliseconds(0), [](PageRecovery& self) { self.actions_.load(self.home_); });
    return;
  }
  ++failures_;
  failed_url_ = failure.url;
  stopped_ = false;
  const auto delay = backoff(failures_, timing_.first_retry, timing_.longest_retry);
  logger()->info("loading {} failed ({}); trying again in {} s", failure.url, failure.message, delay.count());
  // The same delay goes into the page text and the timer, so the promised wait matches the real
  // one.
  actions_.show_page(unreachable_page(facts_, failure, delay));
  schedule(delay, [](PageRecovery& self) { self.retry(); });
}

void PageRecovery::retry() {
  if (failed_url_) actions_.load(*failed_url_);
}

void PageRecovery::network_back() {
  if (!failed_url_) return;
  logger()->info("the network is back: loading {} again", *failed_url_);
  // Scheduling also voids the waiting timed retry, so the address is not loaded twice. `failures_`
  // is kept: another failure continues the back-off.
  schedule(std::chrono::milliseconds(0), [](PageRecovery& self) { self.retry(); });
}

void PageRecovery::document_committed(std::string_view url) {
  shown_.reset();
  // Returns before `decision_` changes; otherwise showing the failure page would cancel its own
  // retry.
  if (url == platform::own_page_url) return;
  shown_ = std::string(url);
  // The server answered (perhaps with an error page, which is the server's
  // to show): a later failure starts the back-off afresh.
  ++decision_;
  failures_ = 0;
  failed_url_.reset();
  stopped_ = false;
}

void PageRecovery::content_process_ended(Clock::time_point now, std::string_view url) {
  shown_.reset();
  // Only endings younger than the span count, and the present one is added after the pruning, so
  // `count` is at least 1.
  std::erase_if(endings_, [&](Clock::time_point t) { return now - t >= timing_.ending_span; });
  endings_.push_back(now);
  const int count = static_cast<int>(endings_.size());
  const bool own_page = url == platform::own_page_url;
  if (count >= timing_.endings_to_stop || (own_page && stopped_)) {
    // Set only on the first stop. Later endings under the stopped page find `failed_url_` already
    // cleared and would replace the address with home.
    if (!stopped_) stopped_url_ = own_page || url.empty() ? failed_url_.value_or(home_) : studio_address(url);
    // A process that ends under the shell's own page cannot even start:
    // showing the page again waits longer each time.
    const std::chrono::seconds delay =
        own_page ? backoff(count - timing_.endings_to_stop, timing_.first_retry, timing_.longest_retry)
                 : std::chrono::seconds(0);
    logger()->warn("the content process ended {} times in {} s; not starting the page again", count,
                   timing_.ending_span.count());
    stopped_ = true;
    // Without this, network_back would start the page again after the stop.
    failed_url_.reset();
    schedule(delay, [](PageRecovery& self) { self.show_stopped(); });
    return;
  }
  // One ending reloads at once; more close together wait longer each time.
  const std::chrono::seconds delay =
      count <= 1 ? std::chrono::seconds(0) : backoff(count - 1, timing_.first_retry, timing_.longest_retry);
  logger()->info("the content process ended; loading the page again in {} s", delay.count());
  // Under the shell's own page a plain reload would not bring the studio back, so the failed
  // address is loaded, or home if there is none. Only a known page address is reloaded in place.
  if (own_page && failed_url_) {
    schedule(delay, [](PageRecovery& self) { self.retry(); });
  } else if (own_page || url.empty()) {
    schedule(delay, [](PageRecovery& self) { self.actions_.load(self.home_); });
  } else {
    schedule(delay, [](PageRecovery& self) { self.actions_.reload(); });
  }
}

void PageRecovery::show_stopped() { actions_.show_page(stopped_page(facts_, stopped_url_)); }

}  // namespace lomir::shell
