#pragma once
// Page scripts embedded at build time from src/bridge/scripts/*.js; each
// constant is named after its file (base.js -> base_js).
#include <string_view>

namespace lomir::bridge::embedded {
extern const std::string_view base_js;
extern const std::string_view core_js;
extern const std::string_view event_js;
extern const std::string_view listener_delivery_js;
extern const std::string_view listener_registration_js;
extern const std::string_view local_page_flag_js;
extern const std::string_view message_port_js;
extern const std::string_view metadata_js;
extern const std::string_view navigation_watch_js;
extern const std::string_view path_js;
extern const std::string_view relay_js;
extern const std::string_view transport_js;
extern const std::string_view webview_print_js;
extern const std::string_view window_drag_js;
extern const std::string_view zoom_js;
}  // namespace lomir::bridge::embedded
