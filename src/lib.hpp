#pragma once
namespace lomir {
// Builds the application and runs it; the process ends from the event loop.
[[noreturn]] void run();
}  // namespace lomir
