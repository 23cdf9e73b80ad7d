#pragma once
// The window record: one window and the web view inside it, as the shell
// builds them. The program compiles its records in; there is no external form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lomir::config {

enum class Theme { light, dark };

// An external URL, or a path relative to the frontend base.
struct WindowUrl {
  enum class Kind { app, external };
  Kind kind = Kind::app;
  std::string value = "index.html";
  bool operator==(const WindowUrl&) const = default;
};

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color&) const = default;
};

inline constexpr std::string_view placeholder_window_title = "LOMIR Window";

// Initialisers are the values of a record that says nothing else.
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
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = std::string(placeholder_window_title);
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  std::optional<Theme> theme;  // absent: follow the system
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  bool javascript_disabled = false;

  bool operator==(const WindowRecord&) const = default;
};

// The compiled-in record of the main window.
WindowRecord main_window_record();

}  // namespace lomir::config
