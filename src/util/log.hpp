#pragma once
// Diagnostics go through one named spdlog logger. The product installs no
// sink, so nothing is written unless a test attaches one.
#include <memory>
#include <spdlog/spdlog.h>

namespace lomir {
std::shared_ptr<spdlog::logger> logger();
}
