#pragma once
// The top document and pages the application does not own: which navigations
// may replace the top document, and what a window says while it shows one.
#include <boost/url/url.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace lomir::shell {

// A local top document is replaced only by a navigation it started itself,
// one the user started, one the shell started, or a reload of its own
// address: a frame cannot send it elsewhere, nor to another studio address,
// nor through the history. Once the top document is not local there is
// nothing of the application's left to take over. Only the studio itself may
// take the top document to the asset scheme.
bool allows_top_navigation(const platform::TopNavigation& navigation,
                           const std::optional<boost::urls::url>& frontend);

// The notice for a window titled `window_title` whose top document is at
// `url` (without its return action), or nothing when that document is local.
std::optional<platform::ForeignPageNotice> foreign_page_notice(
    std::string_view url, const std::optional<boost::urls::url>& frontend, std::string_view window_title);

}  // namespace lomir::shell
