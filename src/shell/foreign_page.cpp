#include "shell/foreign_page.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include "shell/page_address.hpp"
#include "util/utf8.hpp"

namespace lomir::shell {

namespace {

// Where a page comes from, as a person reads it: the host and any written
// port, else the address itself (about:blank), cut short.
std::string page_source(std::string_view text) {
  const auto url = boost::urls::parse_uri(text);
  if (url && url->has_authority() && !url->host().empty()) return std::string(url->encoded_host_and_port());
  constexpr std::size_t longest = 80;
  return utf8::lossy(text.substr(0, longest));
}

bool same_address(std::string_view a, std::string_view b) {
  return a.substr(0, a.find('#')) == b.substr(0, b.find('#'));
}

}  // namespace

bool allows_top_navigation(const platform::TopNavigation& navigation,
                           const std::optional<boost::urls::url>& frontend) {
  if (navigation.started_by_shell) return true;
  const bool top_local = is_local_address(navigation.top_url, frontend);
  // The asset scheme has nothing to show in the top document, and a page
  // there would count as local: only the studio may go there itself.
  if (is_asset_address(navigation.target_url)) return top_local && navigation.started_by_top;
  if (!top_local) return true;  // nothing of the application's left to take over
  if (navigation.started_by_top || navigation.user_gesture) return true;
  return navigation.kind == platform::TopNavigation::Kind::reload &&
         same_address(navigation.target_url, navigation.top_url);
}

std::optional<platform::ForeignPageNotice> foreign_page_notice(
    std::string_view url, const std::optional<boost::urls::url>& frontend, std::string_view window_title) {
  // A document at the asset scheme is never the studio's, whatever the
  // local-URL rule says of its address.
  if (is_local_address(url, frontend) && !is_asset_address(url)) return std::nullopt;
  const std::string source = page_source(url);
  platform::ForeignPageNotice notice;
  notice.title = fmt::format("{} — not {}", source, window_title);
  notice.message = fmt::format("This page comes from {}, not from {}.", source, window_title);
  notice.return_label = fmt::format("Back to {}", window_title);
  return notice;
}

}  // namespace lomir::shell
