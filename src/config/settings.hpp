#pragma once
// The compiled-in configuration. Every value is a constant of the program;
// nothing is read from files, the environment or the command line.
#include <boost/json/value.hpp>
#include <boost/url/url.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/window_record.hpp"

namespace lomir::config {

inline constexpr std::string_view product_name = "罗米尔工作站";
inline constexpr std::string_view product_version = "0.1.0";
inline constexpr std::string_view app_identifier = "example.maker.lomir";
inline constexpr std::string_view main_window_title = "罗米尔工作站 · LOMIR";

// A content security policy: one policy text, or directive -> sources.
using CspDirectives = std::map<std::string, std::vector<std::string>>;
using ContentSecurityPolicy = std::variant<std::string, CspDirectives>;

// How page scripts are wrapped: plain, or through an isolation frame served
// from a directory.
struct PagePattern {
  enum class Kind { brownfield, isolation };
  Kind kind = Kind::brownfield;
  std::string isolation_dir;  // isolation only
  bool operator==(const PagePattern&) const = default;
};

struct AssetProtocol {
  bool enabled = false;
  std::vector<std::string> allowed_paths;  // the access scope
  bool operator==(const AssetProtocol&) const = default;
};

struct TrayIcon {
  std::optional<std::string> id;
  std::string icon_path;
  bool icon_as_template = false;
  std::optional<std::string> tooltip;
  bool operator==(const TrayIcon&) const = default;
};

struct Settings {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> main_binary_name;
  std::optional<std::string> homepage;

  // Application section.
  std::vector<WindowRecord> windows;
  std::optional<TrayIcon> tray_icon;
  bool with_global_api = false;  // pages get no global API object beyond the bridge
  bool private_platform_api = false;
  bool platform_app_id = false;
  // Security subsection.
  std::optional<ContentSecurityPolicy> csp;
  std::optional<ContentSecurityPolicy> dev_csp;
  bool freeze_prototype = false;
  std::variant<bool, std::vector<std::string>> disable_asset_csp_modification = false;
  AssetProtocol asset_protocol;
  PagePattern page_pattern;
  std::vector<boost::json::value> capabilities;  // empty: the resolved access tables rule
  std::optional<std::map<std::string, std::string>> response_headers;

  // Build section. Only the URL form of the frontend location is used.
  boost::urls::url frontend_url;
  std::optional<boost::urls::url> dev_url;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::optional<std::string> runner;
  std::optional<std::vector<std::string>> features;
  std::vector<std::string> additional_watch_folders;
  bool remove_unused_commands = false;

  // Packaging section (used by the packaging step; the About item reads
  // `copyright` and `publisher`).
  std::vector<std::string> icon_files;
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
  std::optional<std::string> category;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  std::optional<std::string> license;

  // Command-group settings, by group name.
  std::map<std::string, boost::json::value> plugin_settings;

  bool operator==(const Settings&) const = default;
};

// The built-in settings. Parses the compiled-in frontend URL; a text that
// does not parse is a fatal error (it is a constant, so this never happens
// in a correct build).
Settings make_settings();

}  // namespace lomir::config
