#pragma once
// config/main_window.json as the build read and embedded it.
#include <string_view>

namespace lomir::config::embedded {
extern const std::string_view main_window_json;
}
