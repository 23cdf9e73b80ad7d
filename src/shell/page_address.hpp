#pragma once
// Which address a web view loads, which page URLs count as local, and the
// origin string of a web view.
#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>
#include <optional>
#include <string>

#include "config/window_record.hpp"
#include "util/result.hpp"

namespace lomir::shell {

inline constexpr std::string_view asset_origin = "shell://localhost";

// `index.html` is the base itself; other app paths resolve against it;
// `data:` is refused.
Result<std::string> page_address(const config::WindowUrl& url,
                                 const std::optional<boost::urls::url>& frontend);

// `shell://localhost/...`, or the frontend's scheme, host and port.
bool is_local_url(boost::urls::url_view url, const std::optional<boost::urls::url>& frontend);

// The same for an address given as text; one that does not parse is not local.
bool is_local_address(std::string_view text, const std::optional<boost::urls::url>& frontend);

// An address of the shell's own asset scheme, on any host.
bool is_asset_address(std::string_view text);

// A script condition that holds in a page whose location is local by the
// rule above (custom schemes aside: none are registered).
std::string local_page_test(const std::optional<boost::urls::url>& frontend);

// scheme://host[:port] with the port only when written; "null" without a host.
std::string window_origin(std::string_view address);

// Letters, digits, `-`, `/`, `:`, `_`.
bool is_valid_label(std::string_view label);

}  // namespace lomir::shell
