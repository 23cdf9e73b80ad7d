#include "platform/webkitgtk/navigation.hpp"

#include <algorithm>
#include <vector>

#include "util/log.hpp"

namespace lomir::platform::webkitgtk {

namespace {

// Navigations that are asked about and never start in the main frame (a
// frame's own) must not grow memory nor answer for a much later one: past
// this many, or this old, what was seen of one is forgotten.
constexpr std::size_t kMostSeen = 64;
constexpr std::int64_t kLongestWait = 30 * G_USEC_PER_SEC;

std::string without_fragment(std::string_view uri) { return std::string(uri.substr(0, uri.find('#'))); }

TopNavigation::Kind kind_of(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return TopNavigation::Kind::reload;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return TopNavigation::Kind::history;
    default:
      return TopNavigation::Kind::ordinary;
  }
}

}  // namespace

void enable_navigation_events(WebKitSettings* settings) {
  static constexpr std::string_view feature_name = "NavigationAPI";
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool found = false;
  for (gsize i = 0; i < webkit_feature_list_get_length(features) && !found; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (webkit_feature_get_identifier(feature) != feature_name) continue;
    webkit_settings_set_feature_enabled(settings, feature, TRUE);
    found = true;
  }
  webkit_feature_list_unref(features);
  if (!found)
    logger()->error("this engine has no {}: the studio's own scripted navigations away from it are refused",
                    feature_name);
}

void TopNavigationGuard::forget_old(std::int64_t now) {
  std::erase_if(seen_, [now](const Seen& seen) { return now - seen.at > kLongestWait; });
  while (seen_.size() > kMostSeen) seen_.pop_front();
}

void TopNavigationGuard::started_by_top(std::string_view document_url, std::string_view url) {
  // Only the document showing now speaks for the top: an announcement that
  // arrives after another document took over is stale.
  if (!allow_ || without_fragment(document_url) != without_fragment(top_uri_)) return;
  Seen seen{without_fragment(url), {}, g_get_monotonic_time()};
  seen.navigation.started_by_top = true;
  seen_.push_back(std::move(seen));
  forget_old(seen_.back().at);
}

void TopNavigationGuard::started_by_shell(std::string_view url) {
  if (!allow_) return;
  Seen seen{without_fragment(url), {}, g_get_monotonic_time()};
  seen.navigation.started_by_shell = true;
  seen_.push_back(std::move(seen));
  forget_old(seen_.back().at);
}

void TopNavigationGuard::judge(WebKitNavigationAction* action) {
  // A redirect goes on with the navigation it belongs to: the main frame's
  // is judged again when it is reported, a frame's stays in the frame.
  if (!allow_ || webkit_navigation_action_is_redirect(action)) return;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  Seen seen{without_fragment(uri != nullptr ? uri : ""), {}, g_get_monotonic_time()};
  seen.navigation.kind = kind_of(webkit_navigation_action_get_navigation_type(action));
  seen.navigation.user_gesture = webkit_navigation_action_is_user_gesture(action);
  seen_.push_back(std::move(seen));
  forget_old(seen_.back().at);
}

bool TopNavigationGuard::allows(TopNavigation& navigation, const char* uri) {
  navigation.target_url = uri != nullptr ? uri : "";
  navigation.top_url = top_uri_;
  return allow_(navigation);
}

void TopNavigationGuard::main_frame_starting() {
  if (!allow_) return;
  provisional_.reset();
  waiting_ = Waiting::start;
}

void TopNavigationGuard::main_frame_redirecting(const char* uri_now) {
  if (!allow_) return;
  if (waiting_ == Waiting::start) started_before_redirect(uri_now);
  waiting_ = Waiting::redirect;
}

void TopNavigationGuard::uri_changed(const char* uri) {
  // A load the page started shows its address only once redirected (or
  // committed): an address while the start waits is a redirect's.
  const Waiting waiting = std::exchange(waiting_, Waiting::nothing);
  if (waiting == Waiting::start) started_before_redirect(uri);
  if (waiting == Waiting::redirect) main_frame_redirected(uri);
}

void TopNavigationGuard::started_before_redirect(const char* uri) {
  waiting_ = Waiting::nothing;
  forget_old(g_get_monotonic_time());
  // The address it started at is not told: it goes on as the latest
  // navigation that the top document, the shell or the user started, and
  // without one it is judged with nothing known of who started it.
  const auto started = std::find_if(seen_.rbegin(), seen_.rend(), [](const Seen& seen) {
    return seen.navigation.started_by_top || seen.navigation.started_by_shell || seen.navigation.user_gesture;
  });
  TopNavigation navigation;
  if (started != seen_.rend()) {
    navigation = std::move(started->navigation);
    seen_.erase(std::next(started).base());
  }
  const bool allowed = allows(navigation, uri);
  provisional_ = Provisional{std::move(navigation), allowed};
}

void TopNavigationGuard::main_frame_started(const char* uri) {
  waiting_ = Waiting::nothing;
  forget_old(g_get_monotonic_time());
  const std::string key = without_fragment(uri != nullptr ? uri : "");
  // Every navigation to this address that was seen may be the one that
  // started: the load may go on when any of them may replace the top.
  std::vector<TopNavigation> candidates;
  std::erase_if(seen_, [&](Seen& seen) {
    if (seen.uri != key) return false;
    candidates.push_back(std::move(seen.navigation));
    return true;
  });
  if (candidates.empty()) candidates.emplace_back();  // nothing is known of who started it
  provisional_.reset();
  for (auto& candidate : candidates) {
    const bool allowed = allows(candidate, uri);
    if (allowed || !provisional_) provisional_ = Provisional{std::move(candidate), allowed};
    if (allowed) break;
  }
}

void TopNavigationGuard::main_frame_redirected(const char* uri) {
  if (!provisional_) return main_frame_started(uri);
  provisional_->allowed = allows(provisional_->navigation, uri);
}

bool TopNavigationGuard::admits(WebKitResponsePolicyDecision* decision) {
  if (!allow_) return true;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  const std::string key = without_fragment(uri != nullptr ? uri : "");
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    // A frame's own navigation is answered: what was seen of it is done with.
    const auto done = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& seen) {
      return seen.uri == key && !seen.navigation.started_by_top && !seen.navigation.started_by_shell;
    });
    if (done != seen_.end()) seen_.erase(done);
    return true;
  }
  if (!provisional_ || waiting_ == Waiting::start) {
    main_frame_started(uri);
  } else if (without_fragment(provisional_->navigation.target_url) != key) {
    // An address the view missed: the load was redirected, unless what was
    // taken for its start was the page's own change of address.
    main_frame_redirected(uri);
    if (!provisional_->allowed) main_frame_started(uri);
  }
  if (!provisional_->allowed)
    logger()->warn("refused to show {} in place of {}: a frame started it without the user", key, top_uri_);
  return provisional_->allowed;
}

bool TopNavigationGuard::failed_load_was_refused() {
  if (waiting_ == Waiting::start) return false;  // nothing was judged yet
  const bool refused = provisional_ && !provisional_->allowed;
  provisional_.reset();
  waiting_ = Waiting::nothing;
  return refused;
}

void TopNavigationGuard::committed(std::string uri) {
  top_uri_ = std::move(uri);
  seen_.clear();
  provisional_.reset();
  waiting_ = Waiting::nothing;
}

}  // namespace lomir::platform::webkitgtk
