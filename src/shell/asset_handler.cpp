/*
 * Turns a `shell` request address into a key of the asset table and answers with the bytes stored
 * there. serve_asset gets the key from asset_path, tries it and its fallbacks in order, then
 * builds either a 200 page or a plain-text error. Nothing is kept between calls.
 */
#include "shell/asset_handler.hpp"

#include <fmt/format.h>

#include "util/log.hpp"
#include "util/utf8.hpp"

namespace lomir::shell {

std::string asset_path(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  constexpr std::string_view prefix = "shell://localhost";
  std::string_view path = uri.starts_with(prefix) ? uri.substr(prefix.size()) : std::string_view();
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = utf8::percent_decode_lossy(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

platform::SchemeResponse serve_asset(const AssetTable& assets, std::string_view uri,
                                     const std::string& window_origin) {
  std::string path = asset_path(uri);
  auto log = logger();
  const std::vector<std::uint8_t>* found = nullptr;
  // The first hit wins. An unknown path ends at the root page if the table has one, so the error
  // below needs all four candidates to miss.
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    auto it = assets.find(candidate);
    if (it != assets.end()) {
      found = &it->second;
      break;
    }
    log->debug("asset `{}` not found; fallback to {}", candidate,
               candidate == path ? path + ".html" : "next");
  }
  platform::SchemeResponse response;
  if (found) {
    response.status = 200;
    response.headers = {{"Content-Type", "text/html"}, {"Access-Control-Allow-Origin", window_origin}};
    response.body = *found;
    return response;
  }
  log->error("asset not found: {}", path);
  response.status = 500;
  response.headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", window_origin}};
  response.body = "asset not found: " + path;
  return response;
}

}  // namespace lomir::shell
