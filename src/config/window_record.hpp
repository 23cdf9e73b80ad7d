#pragma once
// The window record: one window and the web view inside it, with its written
// JSON form (camelCase keys, kebab-case spellings accepted). The main
// window's record is written in config/main_window.json.
#include <array>
#include <boost/url/url.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/values.hpp"
#include "util/result.hpp"

namespace lomir::config {

enum class TitleBarStyle { visible, transparent, overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
enum class ScrollBarStyle { standard, fluent_overlay };  // JSON "default" / "fluentOverlay"
enum class EffectState { follows_window_active_state, active, inactive };

// An external URL, or a path relative to the frontend base.
struct WindowUrl {
  enum class Kind { app, external };
  Kind kind = Kind::app;
  std::string value = "index.html";
  bool operator==(const WindowUrl&) const = default;
};

// Keep-on-screen margin, in physical pixels.
struct OverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const OverflowMargin&) const = default;
};
using PreventOverflow = std::variant<bool, OverflowMargin>;

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<EffectState> state;
  std::optional<double> radius;
  std::optional<platform::Rgba> color;
  bool operator==(const WindowEffects&) const = default;
};

inline constexpr std::string_view placeholder_window_title = "LOMIR Window";

// Members follow the key order of the JSON form (which is also the order of
// the array form); initialisers are the values of a missing key.
struct WindowRecord {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800.0;
  double height = 600.0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<PreventOverflow> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = std::string(placeholder_window_title);
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<platform::Theme> theme;  // absent: follow the system
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<platform::LogicalPosition> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<boost::urls::url> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<platform::Rgba> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;

  bool operator==(const WindowRecord&) const = default;
};

// Number of keys of the record (and the longest accepted array form).
inline constexpr std::size_t window_record_key_count = 61;

// From JSON text: an object (keys in any accepted spelling, missing keys
// take their defaults) or an array (values in key order, trailing ones may be
// left out). A key repeated inside one object, also under another spelling,
// and a key the record does not have are refused.
Result<WindowRecord> window_record_from_json(std::string_view text);

// The main window's record, as config/main_window.json writes it (read when
// the program is built, so reading the embedded copy cannot fail).
WindowRecord main_window_record();

}  // namespace lomir::config
