/*
 * Works out which address a window loads and decides, in C++ and as a generated script condition,
 * whether an address belongs to the application. Both forms of the local test rest on the same
 * base, the frontend or else the built-in asset address, and on the same default ports, so a
 * change to one rule must be made in the other too. Schemes and hosts are compared without regard
 * to case.
 */
#include "shell/page_address.hpp"

#include <algorithm>
#include <boost/url/parse.hpp>
#include <cctype>
#include <fmt/format.h>

#include "util/json.hpp"

namespace lomir::shell {
namespace {
// The address local pages are judged against: the frontend's, else the assets'.
const boost::urls::url& base_of(const std::optional<boost::urls::url>& frontend) {
  // Built once and kept, so a reference can be returned. With a frontend the reference points into
  // the caller's optional, which must outlive its use.
  static const boost::urls::url assets("shell://localhost");
  return frontend ? *frontend : assets;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Empty for other schemes, so two addresses of such a scheme without a written port still compare
// equal in effective_port.
std::string_view default_port(std::string_view scheme) {
  if (same_text_ignoring_case(scheme, "https") || same_text_ignoring_case(scheme, "wss")) return "443";
  if (same_text_ignoring_case(scheme, "http") || same_text_ignoring_case(scheme, "ws")) return "80";
  return {};
}

// The port that decides "same origin": the written one, else the scheme's default.
std::string_view effective_port(boost::urls::url_view u) {
  if (u.has_port()) return u.port();
  return default_port(u.scheme());
}
}  // namespace

Result<std::string> page_address(const config::WindowUrl& url,
                                 const std::optional<boost::urls::url>& frontend) {
  const boost::urls::url& base = base_of(frontend);
  std::string address;
  if (url.kind == config::WindowUrl::Kind::external) {
    address = url.value;
  } else if (url.value == "index.html") {
    address = std::string(base.buffer());
  } else {
    auto ref = boost::urls::parse_uri_reference(url.value);
    if (!ref) return fail("invalid url: " + ref.error().message());
    boost::urls::url resolved;
    auto r = boost::urls::resolve(base, *ref, resolved);
    if (!r) return fail("invalid url: " + r.error().message());
    address = std::string(resolved.buffer());
  }
  // Checked after all three branches, because an app path that is itself an absolute `data:` URL
  // replaces the base when resolved.
  if (lower(address.substr(0, 5)) == "data:")
    return fail("data URLs are not supported without the `webview-data-url` feature.");
  return address;
}

// Asked for every call a page makes, so it allocates nothing.
bool is_local_url(boost::urls::url_view url, const std::optional<boost::urls::url>& frontend) {
  if (!url.has_authority()) return false;
  // Holds even when a frontend is configured, and on any port, since the port is not compared
  // here.
  if (same_text_ignoring_case(url.scheme(), "shell") && same_text_ignoring_case(url.host(), "localhost"))
    return true;
  const boost::urls::url& base = base_of(frontend);
  return same_text_ignoring_case(url.scheme(), base.scheme()) &&
         same_text_ignoring_case(url.host(), base.host()) && effective_port(url) == effective_port(base);
}

bool is_local_address(std::string_view text, const std::optional<boost::urls::url>& frontend) {
  const auto url = boost::urls::parse_uri(text);
  return url && is_local_url(*url, frontend);
}

bool is_asset_address(std::string_view text) {
  const auto url = boost::urls::parse_uri(text);
  return url && same_text_ignoring_case(url->scheme(), "shell");
}

// The result is two parenthesised tests joined by `||` with no outer parentheses, so a caller
// combining it with `&&` must add them. Without a frontend both halves are the same test.
std::string local_page_test(const std::optional<boost::urls::url>& frontend) {
  // The page's own location cannot be redefined by page scripts, and the URL
  // parser leaves the default port out of `host`.
  const auto same = [](std::string_view scheme, std::string_view host) {
    // `location.protocol` ends with a colon, so one is added to the scheme. Quoting turns both
    // values into string literals.
    return fmt::format("(window.location.protocol === {} && window.location.host === {})",
                       json::quote(lower(scheme) + ":"), json::quote(host));
  };
  std::string test = same("shell", "localhost");
  const boost::urls::url& base = base_of(frontend);
  std::string host = lower(base.host());
  if (base.has_port() && base.port() != default_port(base.scheme())) host += ":" + std::string(base.port());
  return test + " || " + same(base.scheme(), host);
}

std::string window_origin(std::string_view address) {
  auto parsed = boost::urls::parse_absolute_uri(address);
  if (!parsed || !parsed->has_authority() || parsed->host().empty()) return "null";
  if (lower(parsed->scheme()) == "data") return "null";
  std::string origin = std::string(parsed->scheme()) + "://" + std::string(parsed->host());
  if (parsed->has_port() && parsed->port() != default_port(parsed->scheme()))
    origin += ":" + std::string(parsed->port());
  return origin;
}

// An empty label passes, as the loop finds nothing to refuse. The cast matters: passing a negative
// char to isalnum is undefined.
bool is_valid_label(std::string_view label) {
  for (char c : label) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_') continue;
    return false;
  }
  return true;
}

}  // namespace lomir::shell
