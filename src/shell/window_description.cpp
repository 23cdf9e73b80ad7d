/*
 * Translates one window record into the two descriptions the platform builds from, one for the
 * window and one for its web view. Values pass through unchecked and unchanged, except that an
 * unset devtools choice is settled here. Both descriptions carry the record's label, so the window
 * and its web view share one name. A field added to the record has no effect on them until it is
 * copied here.
 */
#include "shell/window_description.hpp"

namespace lomir::shell {

platform::WindowDescription window_description(const config::WindowRecord& record, platform::RgbaImage icon) {
  platform::WindowDescription desc;
  desc.label = record.label;
  desc.title = record.title;
  desc.width = record.width;
  desc.height = record.height;
  desc.min_width = record.min_width;
  desc.min_height = record.min_height;
  desc.max_width = record.max_width;
  desc.max_height = record.max_height;
  desc.x = record.x;
  desc.y = record.y;
  desc.center = record.center;
  desc.resizable = record.resizable;
  desc.maximizable = record.maximizable;
  desc.minimizable = record.minimizable;
  desc.closable = record.closable;
  desc.decorations = record.decorations;
  desc.visible = record.visible;
  desc.focus = record.focus;
  desc.maximized = record.maximized;
  desc.fullscreen = record.fullscreen;
  desc.always_on_top = record.always_on_top;
  desc.always_on_bottom = record.always_on_bottom;
  desc.focusable = record.focusable;
  desc.skip_taskbar = record.skip_taskbar;
  desc.visible_on_all_workspaces = record.visible_on_all_workspaces;
  desc.theme = record.theme;
  // Taken by value and moved, which spares another copy of the pixels.
  desc.icon = std::move(icon);
  return desc;
}

platform::WebViewDescription webview_description(const config::WindowRecord& record, std::string address) {
  platform::WebViewDescription view;
  view.label = record.label;
  view.url = std::move(address);
  view.drag_drop_enabled = record.drag_drop_enabled;
  view.user_agent = record.user_agent;
  view.ephemeral = record.incognito;
  // Unset counts as off.
  view.devtools = record.devtools.value_or(false);
  view.page_scripts_disabled = record.javascript_disabled;
  view.background_color = record.background_color;
  return view;
}

}  // namespace lomir::shell
