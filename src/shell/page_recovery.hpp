#pragma once
// What a web view does when its page cannot be loaded or its content
// process ends, one per web view (main thread). A load that fails while a
// document is shown leaves that document as it was, whatever the address. A
// studio address that fails with nothing shown (the first load, a reload
// after the content process ended) shows the shell's own page and is tried
// again with back-off, and at once when the network comes back; any other
// address that fails then brings the studio back instead. A content process
// that ends is restarted, at once for one ending, later for endings close
// together, and not at all after a few: a page that brings its process down
// on every load must not keep the machine busy. The shell's own pages only
// ever lead to studio addresses. Time comes in as an argument and delays go
// out through `after`, so the policy runs the same on a fake clock.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/url/url.hpp>

#include "platform/platform.hpp"
#include "shell/own_pages.hpp"

namespace lomir::shell {

struct RecoveryTiming {
  // Between attempts at a page that failed to load: the first, doubling up to the last.
  std::chrono::seconds first_retry{1};
  std::chrono::seconds longest_retry{60};
  // Endings of the content process are counted over this span.
  std::chrono::seconds ending_span{60};
  // From this many endings in the span on, the page is not started again
  // and the shell's own page says so.
  int endings_to_stop = 4;
};

// Back-off: `first` for attempt 1, doubling, never past `longest`.
std::chrono::seconds backoff(int attempt, std::chrono::seconds first, std::chrono::seconds longest);

class PageRecovery : public std::enable_shared_from_this<PageRecovery> {
 public:
  using Clock = std::chrono::steady_clock;
  // What the policy asks of its web view.
  struct Actions {
    std::function<void(const std::string& url)> load;
    std::function<void()> reload;
    std::function<void(std::string html)> show_page;
    std::function<void(std::chrono::milliseconds delay, std::function<void()> task)> after;
  };

  // `home` is the address the view was built with; `frontend` tells studio
  // addresses from others (the local-URL rule).
  PageRecovery(PageFacts facts, std::string home, std::optional<boost::urls::url> frontend, Actions actions,
               RecoveryTiming timing = {});

  void load_failed(const platform::LoadFailure& failure);
  // A new main-frame document at `url` took over the view.
  void document_committed(std::string_view url);
  void network_back();
  // Whether a document at `url` is one of the shell's own pages, shown by
  // this policy (a page may go to about:blank itself).
  bool shows_own_page(std::string_view url) const {
    return url == platform::own_page_url && (failed_url_.has_value() || stopped_);
  }
  // The address of the page's document that is shown, if one is.
  const std::optional<std::string>& shown_document() const { return shown_; }
  // The content process ended while the view was at `url`.
  void content_process_ended(Clock::time_point now, std::string_view url);

 private:
  // Runs `task` after `delay` unless something else was decided meanwhile.
  void schedule(std::chrono::milliseconds delay, std::function<void(PageRecovery&)> task);
  void retry();
  void show_stopped();
  // `url` when it is a studio address, else the studio's first page.
  std::string studio_address(std::string_view url) const;

  PageFacts facts_;
  std::string home_;
  std::optional<boost::urls::url> frontend_;
  Actions actions_;
  RecoveryTiming timing_;
  std::uint64_t decision_ = 0;  // bumped by every decision; a stale timer sees a newer one
  // The last failed load while its page is shown, and how many failed in a row.
  std::optional<std::string> failed_url_;
  int failures_ = 0;
  std::deque<Clock::time_point> endings_;
  // The document of a page (not the shell's own) that is shown and was not
  // lost with its content process: a failed load leaves it in place.
  std::optional<std::string> shown_;
  bool stopped_ = false;     // the stopped page is what the view shows
  std::string stopped_url_;  // what its Reload button loads
};

}  // namespace lomir::shell
