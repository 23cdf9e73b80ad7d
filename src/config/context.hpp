#pragma once
// Everything assembled from constants at startup: settings, package facts,
// the default icon, embedded assets. The access tables come later, from the
// registered command groups.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/package_info.hpp"
#include "config/settings.hpp"
#include "platform/values.hpp"

namespace lomir::config {

struct Context {
  Settings settings;
  PackageInfo package;
  platform::RgbaImage default_icon;
  std::map<std::string, std::vector<std::uint8_t>> assets;  // path -> bytes; none embedded
};

// Built from constants only; any failed parse is a fatal error.
Context make_context();

}  // namespace lomir::config
