#pragma once
// Which navigations may replace a view's top document. The engine asks about
// a navigation before it says which frame it loads into, and tells only with
// the response whether that is the main frame: what it saw of a navigation is
// judged when it starts, and the verdict holds the main frame's response.
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include <webkit2/webkit2.h>

#include "platform/platform.hpp"

namespace lomir::platform::gtk {

class TopNavigationGuard {
 public:
  // Without `allow`, every navigation may.
  explicit TopNavigationGuard(std::function<bool(const TopNavigation&)> allow) : allow_(std::move(allow)) {}

  void judge(WebKitNavigationAction* action);
  // Whether the response may go on loading: false only for a main-frame
  // document whose navigation was refused.
  bool admits(WebKitResponsePolicyDecision* decision);
  // The main frame's document is now at `uri`.
  void committed(std::string uri) { top_uri_ = std::move(uri); }

 private:
  struct Verdict {
    std::string uri;  // without its fragment
    bool allowed = true;
  };

  std::function<bool(const TopNavigation&)> allow_;
  std::string top_uri_;
  std::deque<Verdict> verdicts_;  // oldest first, at most a few dozen
};

}  // namespace lomir::platform::gtk
