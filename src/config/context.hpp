#pragma once
// Everything assembled from constants at startup: settings, package facts,
// the default icon, the access tables, embedded assets.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/access_tables.hpp"
#include "config/image.hpp"
#include "config/package_info.hpp"
#include "config/settings.hpp"

namespace lomir::config {

struct Context {
  Settings settings;
  PackageInfo package;
  std::optional<std::vector<std::uint8_t>> app_icon;  // encoded image; none in this program
  Image default_icon;
  AccessTables access;
  std::map<std::string, std::vector<std::uint8_t>> assets;  // path -> bytes; none embedded
  std::optional<std::vector<std::string>> group_scripts;
};

// Built from constants only; any failed parse is a fatal error.
Context make_context();

}  // namespace lomir::config
