#pragma once
// Page scripts embedded at build time from src/bridge/scripts/*.js; each
// constant is named after its file (base.js -> base_js).
#include <string_view>

namespace lomir::bridge::embedded {
extern const std::string_view base_js;
}
