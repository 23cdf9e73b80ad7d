#pragma once
// The compiled-in configuration. Every value is a constant of the program;
// nothing is read from files, the environment or the command line.
#include <boost/json/value.hpp>
#include <boost/url/url.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/window_record.hpp"

namespace lomir::config {

inline constexpr std::string_view product_name = "罗米尔工作站";
inline constexpr std::string_view product_version = "0.1.0";
inline constexpr std::string_view app_identifier = "example.maker.lomir";

// Only what the running shell reads. The studio's build fixes the rest of
// its configuration to values the shell implements directly rather than
// reading: no global API object beyond the bridge, plain (unisolated) page
// scripts, no content security policy or extra response headers, no tray
// icon, capabilities from the resolved access tables only; build and
// packaging settings belong to the build (CMake), not to the program.
struct Settings {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;

  std::vector<WindowRecord> windows;
  bool freeze_prototype = false;
  boost::urls::url frontend_url;

  // The About item's copyright text and single author; both absent here.
  std::optional<std::string> copyright;
  std::optional<std::string> publisher;

  // Command-group settings, by group name.
  std::map<std::string, boost::json::value> plugin_settings;

  bool operator==(const Settings&) const = default;
};

// The built-in settings. Parses the compiled-in frontend URL; a text that
// does not parse is a fatal error (it is a constant, so this never happens
// in a correct build).
Settings make_settings();

}  // namespace lomir::config
