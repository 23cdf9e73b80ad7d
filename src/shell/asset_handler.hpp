#pragma once
// The `shell` scheme: the shell's own page assets. The studio is remote, so
// the table is empty and every request ends in the not-found answer.
#include <map>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace lomir::shell {

using AssetTable = std::map<std::string, std::vector<std::uint8_t>>;

// The asset path a request URI names (`index.html` for the root).
std::string asset_path(std::string_view uri);

platform::SchemeResponse serve_asset(const AssetTable& assets, std::string_view uri,
                                     const std::string& window_origin);

}  // namespace lomir::shell
