#pragma once
// Which navigations may replace a view's top document. The engine asks about
// a navigation before it says which frame it loads into; only the start of a
// provisional load in the main frame, its redirects and its response are
// known to be the top document's. So what is known of each navigation (who
// started it, with or without the user) is kept when it is asked about, the
// main frame's load takes what was kept for its address once the engine
// tells that address (at a redirect, else at the response), and that one
// navigation's verdict, renewed at each redirect, answers its response.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/webkitgtk/webkit_api.hpp"

#include "platform/platform.hpp"

namespace lomir::platform::webkitgtk {

// Turns on the engine's Navigation API in views built with `settings`: its
// `navigate` event is how the top document's own navigations are known.
void enable_navigation_events(WebKitSettings* settings);

class TopNavigationGuard {
 public:
  // Without `allow`, every navigation may.
  explicit TopNavigationGuard(std::function<bool(const TopNavigation&)> allow) : allow_(std::move(allow)) {}

  // The top document at `document_url` is navigating itself to `url`.
  void started_by_top(std::string_view document_url, std::string_view url);
  // The shell is about to load `url` into the main frame.
  void started_by_shell(std::string_view url);
  // Any frame's navigation, as the engine asks about it.
  void judge(WebKitNavigationAction* action);
  // The main frame's provisional load starts, or is redirected. The engine
  // tells its address only after these, as the view's address changes (and
  // not at all when it stays the same): `uri_now` is the view's address when
  // it is told.
  void main_frame_starting();
  void main_frame_redirecting(const char* uri_now);
  void uri_changed(const char* uri);
  // Whether the response may go on loading: false only for the main frame's
  // document of a navigation that was refused.
  bool admits(WebKitResponsePolicyDecision* decision);
  // Whether the main frame's load that just failed was one that was refused.
  bool failed_load_was_refused();
  // The main frame's document is now at `uri`: what was known of navigations
  // started in the one before it ends.
  void committed(std::string uri);

 private:
  struct Seen {
    std::string uri;  // without its fragment
    TopNavigation navigation;
    std::int64_t at = 0;  // monotonic microseconds
  };
  struct Provisional {
    TopNavigation navigation;
    bool allowed = true;
  };

  // The main frame's provisional load is at, or was redirected to, `uri`.
  void main_frame_started(const char* uri);
  void main_frame_redirected(const char* uri);
  // The main frame's load, started at an address the engine did not tell,
  // was redirected to `uri`.
  void started_before_redirect(const char* uri);
  bool allows(TopNavigation& navigation, const char* uri);
  void forget_old(std::int64_t now);

  std::function<bool(const TopNavigation&)> allow_;
  std::string top_uri_;
  // Navigations asked about or announced, oldest first.
  std::deque<Seen> seen_;
  std::optional<Provisional> provisional_;  // the main frame's load in progress
  enum class Waiting { nothing, start, redirect };
  Waiting waiting_ = Waiting::nothing;  // for the address of the main frame's load
};

}  // namespace lomir::platform::webkitgtk
