#include "platform/gtk/gtk_navigation.hpp"

#include <algorithm>
#include <optional>

#include "util/log.hpp"

namespace lomir::platform::gtk {

namespace {

// Navigations that start and do not end (a page in a frame going nowhere)
// must not grow memory: past this the oldest verdict goes, and its response,
// if it ever comes, is judged with nothing known of who started it.
constexpr std::size_t kMostVerdicts = 64;

std::string without_fragment(const char* uri) {
  const std::string text = uri != nullptr ? uri : "";
  return text.substr(0, text.find('#'));
}

}  // namespace

void TopNavigationGuard::judge(WebKitNavigationAction* action) {
  if (!allow_) return;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  TopNavigation navigation;
  navigation.target_url = webkit_uri_request_get_uri(request);
  navigation.top_url = top_uri_;
  // The engine fills in the starting document's address before it asks.
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
    if (const char* referrer = soup_message_headers_get_one(headers, "Referer"))
      navigation.initiator_url = referrer;
  }
  navigation.user_gesture = webkit_navigation_action_is_user_gesture(action);
  const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  navigation.history = type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD || type == WEBKIT_NAVIGATION_TYPE_RELOAD;
  if (verdicts_.size() == kMostVerdicts) verdicts_.pop_front();
  verdicts_.push_back({without_fragment(navigation.target_url.c_str()), allow_(navigation)});
}

bool TopNavigationGuard::admits(WebKitResponsePolicyDecision* decision) {
  if (!allow_) return true;
  const std::string uri =
      without_fragment(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision)));
  // The latest navigation to this address is the one answered.
  const auto found =
      std::find_if(verdicts_.rbegin(), verdicts_.rend(), [&](const Verdict& v) { return v.uri == uri; });
  std::optional<bool> judged;
  if (found != verdicts_.rend()) {
    judged = found->allowed;
    verdicts_.erase(std::next(found).base());
  }
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return true;
  TopNavigation unknown;  // nothing is known of who started it
  unknown.target_url = uri;
  unknown.top_url = top_uri_;
  const bool allowed = judged ? *judged : allow_(unknown);
  if (!allowed)
    logger()->warn("refused to show {} in place of {}: started by a page of another origin without the user",
                   uri, top_uri_);
  return allowed;
}

}  // namespace lomir::platform::gtk
