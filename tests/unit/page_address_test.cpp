/*
 * Covers how the shell turns configured window addresses into page URLs and how it judges the URLs
 * it meets. page_address resolves a window's setting against the studio's address, is_local_url
 * tells the application's own pages from others, and window_origin reduces a URL to its origin.
 * The asset handler and the window label check are tested here too, each with its own table.
 */
#include <gtest/gtest.h>

#include <boost/url/parse.hpp>

#include "shell/asset_handler.hpp"
#include "shell/page_address.hpp"

namespace lomir::shell {
namespace {

const std::optional<boost::urls::url> studio(boost::urls::url("https://maker.example/studio/"));

// An app path is resolved relative to the studio's address: "docs/a.html" lands below /studio/,
// and "/root.html" replaces the whole path. "index.html" stands for the studio address itself, so
// no file name is added.
TEST(PageAddress, AppPathsResolveAgainstTheStudio) {
  struct Case {
    config::WindowUrl url;
    std::string expected;
  };
  using K = config::WindowUrl::Kind;
  const std::vector<Case> cases = {
      {{K::app, "index.html"}, "https://maker.example/studio/"},
      {{K::app, "docs/a.html"}, "https://maker.example/studio/docs/a.html"},
      {{K::app, "/root.html"}, "https://maker.example/root.html"},
      {{K::external, "https://other.example/x"}, "https://other.example/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_address(c.url, studio), c.expected) << c.url.value;
  // Without a studio address, app pages come from the shell's own scheme.
  EXPECT_EQ(page_address({K::app, "index.html"}, std::nullopt), "shell://localhost");
  auto data = page_address({K::external, "data:text/html,hi"}, studio);
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().message, "data URLs are not supported without the `webview-data-url` feature.");
}

// Scheme, host and port decide, and the path does not. Letter case is ignored and port 443 equals
// the https default. The shell scheme is local only with the host localhost.
TEST(PageAddress, LocalUrlRule) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://maker.example/studio/", true},
      {"https://maker.example/other/", true},
      {"https://maker.example:443/x", true},
      {"HTTPS://MAKER.example/", true},
      {"http://maker.example/studio/", false},
      {"https://maker.example:8443/studio/", false},
      {"https://elsewhere.example/studio/", false},
      {"shell://localhost/anything", true},
      {"shell://otherhost/", false},
      {"ipc://localhost/", false},
  };
  for (const auto& [text, local] : cases) {
    auto url = boost::urls::parse_absolute_uri(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(is_local_url(*url, studio), local) << text;
  }
  const std::optional<boost::urls::url> loopback(boost::urls::url("http://127.0.0.1:8765/studio/"));
  EXPECT_TRUE(is_local_url(*boost::urls::parse_absolute_uri("http://127.0.0.1:8765/a"), loopback));
  EXPECT_FALSE(is_local_url(*boost::urls::parse_absolute_uri("http://127.0.0.1:8766/studio/"), loopback));
}

// A default port is left out, any other is kept, and URLs without a host give "null".
TEST(PageAddress, WindowOrigin) {
  EXPECT_EQ(window_origin("https://maker.example/studio/"), "https://maker.example");
  EXPECT_EQ(window_origin("http://127.0.0.1:8765/studio/"), "http://127.0.0.1:8765");
  EXPECT_EQ(window_origin("https://maker.example:443/"), "https://maker.example");
  EXPECT_EQ(window_origin("data:text/html,x"), "null");
  EXPECT_EQ(window_origin("about:blank"), "null");
}

// The reported path is the decoded one: query, fragment and outer slashes go, and an empty path
// becomes index.html. %FF is not valid UTF-8 and turns into the replacement character, bytes EF BF
// BD. Another host falls back to index.html, whatever its path.
TEST(AssetHandler, EveryRequestEndsNotFound) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"shell://localhost/", "index.html"},
      {"shell://localhost", "index.html"},
      {"shell://localhost/app.js?v=1#top", "app.js"},
      {"shell://localhost/dir/", "dir"},
      {"shell://localhost/a%20b%FF.css", "a b\xEF\xBF\xBD.css"},
      {"shell://otherhost/x", "index.html"},
  };
  for (const auto& [uri, path] : cases) {
    auto r = serve_asset({}, uri, "https://maker.example");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body.text(), "asset not found: " + path) << uri;
    EXPECT_EQ(r.headers, (platform::HeaderList{{"Content-Type", "text/plain"},
                                               {"Access-Control-Allow-Origin", "https://maker.example"}}));
  }
}

// An empty label passes, and letters outside ASCII do not.
TEST(Labels, Characters) {
  for (std::string ok : {"main", "a-b/c:d_e", "X9", ""}) EXPECT_TRUE(is_valid_label(ok)) << ok;
  for (std::string bad : {"a b", "a.b", "ü", "a\n"}) EXPECT_FALSE(is_valid_label(bad)) << bad;
}

}  // namespace
}  // namespace lomir::shell
