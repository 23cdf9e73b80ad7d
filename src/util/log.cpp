#include "util/log.hpp"

#include <spdlog/logger.h>

namespace lomir {
std::shared_ptr<spdlog::logger> logger() {
  static const auto instance = std::make_shared<spdlog::logger>("lomir");
  return instance;
}
}  // namespace lomir
