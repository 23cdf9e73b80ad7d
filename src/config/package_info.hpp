#pragma once
// The package facts the rest of the system reports: name and version.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.hpp"
#include "util/result.hpp"

namespace lomir::config {

// A semantic version: MAJOR.MINOR.PATCH, optional -PRE and +BUILD parts.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // dot-separated identifiers, empty when absent
  std::string build;  // dot-separated identifiers, empty when absent

  std::string text() const;
  static Result<Version> parse(std::string_view text);

  bool operator==(const Version&) const = default;
};

inline constexpr std::string_view package_description = "The LOMIR workstation desktop shell";

struct PackageInfo {
  std::string name;
  Version version;
  std::string authors;
  std::string description;
  std::string short_name;  // the library name, same word as the executable
  bool operator==(const PackageInfo&) const = default;
};

// Name and version come from the settings; a version text that does not
// parse is a fatal error.
PackageInfo make_package_info(const Settings& settings);

}  // namespace lomir::config
