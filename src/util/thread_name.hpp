#pragma once
#include <string>
#include <string_view>

namespace lomir {
// Names the calling thread for fatal reports (full name) and, except on the
// process's main thread, for the system (truncated to what the kernel keeps).
void set_thread_name(std::string_view name);
std::string current_thread_name();
}  // namespace lomir
