#include "util/log.hpp"

#include <cerrno>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <string>
#include <string_view>

namespace lomir {
namespace {

// The program's name as literal text of a pattern, where `%` starts a flag.
std::string pattern_literal(std::string_view text) {
  std::string literal;
  for (const char c : text) {
    if (c == '%') literal.push_back('%');
    literal.push_back(c);
  }
  return literal;
}

}  // namespace

std::shared_ptr<spdlog::logger> logger() {
  static const auto instance = [] {
    auto made = std::make_shared<spdlog::logger>("lomir", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    made->set_pattern(pattern_literal(program_invocation_short_name) + ": %l: %v");
    made->set_level(spdlog::level::info);
    return made;
  }();
  return instance;
}

}  // namespace lomir
