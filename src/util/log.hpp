#pragma once
// Diagnostics go through one named spdlog logger, which writes information,
// warnings and errors to standard error, each line led by the program's name
// and the level ("lomir: warning: ..."). Where the program runs as a service
// of the system's manager, its standard error is the journal.
#include <memory>
#include <spdlog/spdlog.h>

namespace lomir {
std::shared_ptr<spdlog::logger> logger();
}
