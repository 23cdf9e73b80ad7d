#include <benchmark/benchmark.h>

#include "platform/headless/headless_platform.hpp"
#include "startup/startup.hpp"

namespace {

// One access check of a granted command, as dispatch makes it per invocation,
// in the tables the shell resolves from its groups.
void BM_AccessLookupGranted(benchmark::State& state) {
  auto application =
      lomir::startup::build_application(lomir::startup::make_builder(), lomir::config::make_context(),
                                        std::make_unique<lomir::platform::headless::HeadlessPlatform>(), {});
  const auto& acl = application.bridge->access();
  const lomir::bridge::OriginClass local{true, ""};
  for (auto _ : state) {
    bool granted = acl.allows("plugin:window|inner_size", "main", "main", local);
    benchmark::DoNotOptimize(granted);
  }
}
BENCHMARK(BM_AccessLookupGranted);

}  // namespace
