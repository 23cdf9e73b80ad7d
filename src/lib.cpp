#include "lib.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/gtk/gtk_platform.hpp"
#include "startup/startup.hpp"
#include "util/thread_name.hpp"

namespace lomir {

void run() {
  set_thread_name("main");
  auto builder = startup::make_builder();
  auto context = startup::build_context();
  auto platform = platform::gtk::make_platform(context.settings.identifier);
  const int status = startup::run_program(std::move(builder), std::move(context), std::move(platform),
                                          [](shell::App&, const shell::RunEvent&) {});
  // Workers and the web engine may still hold threads: end here, without
  // running destructors against them.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace lomir
