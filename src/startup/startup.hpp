#pragma once
// The road from process entry to the event loop: the builder with this run's
// invoke key, the context built on its own thread, and the application
// assembled in a fixed order (menu, command groups, shared state, channels).
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge.hpp"
#include "config/context.hpp"
#include "platform/platform.hpp"
#include "shell/app.hpp"

namespace lomir::startup {

struct Builder {
  std::string invoke_key;  // Z85 of 16 entropy bytes
  shell::SetupHook setup = [](shell::App&) -> Result<void> { return {}; };
  // Groups of the embedding program, registered after the shell's own (a
  // name already taken replaces that group).
  std::vector<std::shared_ptr<bridge::CommandGroup>> groups;
};

// Draws the invoke key; a failing entropy source is fatal.
Builder make_builder();

// Builds the context on a named thread with an 8 MiB stack. A failing
// constructor ends the process with status 101 after one line.
config::Context build_context(config::Context (*construct)() = config::make_context);

struct Application {
  std::unique_ptr<shell::App> app;
  std::unique_ptr<bridge::Bridge> bridge;
};

// Assembles the application; a failure here is fatal.
Application build_application(Builder builder, config::Context context,
                              std::unique_ptr<platform::Platform> platform, std::vector<std::string> args);

// The process arguments as the system gave them.
std::vector<std::string> process_arguments();

// The status of a launch that found an instance running that would not
// take it.
inline constexpr int instance_unreachable_status = 1;

// The program from here on: hands this launch to the application's instance
// already running in the session (status 0; instance_unreachable_status,
// with a line on standard error, when it would not take it), or builds the
// application with this process's arguments and runs its event loop.
// Returns the exit status.
int run_program(Builder builder, config::Context context, std::unique_ptr<platform::Platform> platform,
                shell::RunCallback callback);

}  // namespace lomir::startup
