#include "shell/foreign_page.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include "shell/page_address.hpp"
#include "util/utf8.hpp"

namespace lomir::shell {

namespace {

bool is_local(std::string_view text, const std::optional<boost::urls::url>& frontend) {
  const auto url = boost::urls::parse_uri(text);
  return url && is_local_url(*url, frontend);
}

// Where a page comes from, as a person reads it: the host and any written
// port, else the address itself (about:blank), cut short.
std::string page_source(std::string_view text) {
  const auto url = boost::urls::parse_uri(text);
  if (url && url->has_authority() && !url->host().empty()) return std::string(url->encoded_host_and_port());
  constexpr std::size_t longest = 80;
  return utf8::lossy(text.substr(0, longest));
}

}  // namespace

bool allows_top_navigation(const platform::TopNavigation& navigation,
                           const std::optional<boost::urls::url>& frontend) {
  if (navigation.history || navigation.user_gesture) return true;
  if (!is_local(navigation.top_url, frontend) || is_local(navigation.target_url, frontend)) return true;
  if (!navigation.initiator_url.empty()) return is_local(navigation.initiator_url, frontend);
  // No referrer is known. A document of the asset origin never sends one,
  // and every web page is another site to it, whose frames the engine itself
  // stops from navigating the top without the user; a studio on the web
  // sends at least its origin unless it hides it, so there the starter is
  // unknown.
  return is_local(navigation.top_url, std::nullopt);
}

std::optional<platform::ForeignPageNotice> foreign_page_notice(
    std::string_view url, const std::optional<boost::urls::url>& frontend, std::string_view window_title) {
  if (is_local(url, frontend)) return std::nullopt;
  const std::string source = page_source(url);
  platform::ForeignPageNotice notice;
  notice.title = fmt::format("{} — not {}", source, window_title);
  notice.message =
      fmt::format("This page comes from {}, not from {}. Do not enter passwords or other secrets here.",
                  source, window_title);
  notice.return_label = fmt::format("Back to {}", window_title);
  return notice;
}

}  // namespace lomir::shell
