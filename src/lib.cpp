#include "lib.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/chosen_platform.hpp"
#include "util/thread_name.hpp"

namespace lomir {

void run(startup::Builder builder, config::Context context, shell::RunCallback callback) {
  set_thread_name("main");
  auto platform = platform::make_chosen_platform(context.settings.identifier);
  if (!callback) callback = [](shell::App&, const shell::RunEvent&) {};
  const int status =
      startup::run_program(std::move(builder), std::move(context), std::move(platform), std::move(callback));
  // Workers and the web engine may still hold threads: end here, without
  // running destructors against them.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void run() {
  set_thread_name("main");
  auto builder = startup::make_builder();
  run(std::move(builder), startup::build_context());
}

}  // namespace lomir
