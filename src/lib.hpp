#pragma once
#include "config/context.hpp"
#include "shell/app.hpp"
#include "startup/startup.hpp"

namespace lomir {
// Builds the application on the GTK backend, hands this launch to the
// instance already running in the session or runs the event loop, and ends
// the process with its exit status.
[[noreturn]] void run(startup::Builder builder, config::Context context, shell::RunCallback callback = {});
// The program as shipped: this run's key and the compiled-in context.
[[noreturn]] void run();
}  // namespace lomir
