#pragma once
// What the native side is asked to build for a window record: the window,
// and the record's share of its web view (the shell adds handlers and hooks).
#include <string>

#include "config/window_record.hpp"
#include "platform/platform.hpp"

namespace lomir::shell {

platform::WindowDescription window_description(const config::WindowRecord& record, platform::RgbaImage icon);

platform::WebViewDescription webview_description(const config::WindowRecord& record, std::string address);

}  // namespace lomir::shell
