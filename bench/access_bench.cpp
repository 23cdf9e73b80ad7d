#include <benchmark/benchmark.h>

#include "bridge/access.hpp"

namespace {

// One access check of a granted command, as dispatch makes it per invocation.
void BM_AccessLookupGranted(benchmark::State& state) {
  const lomir::bridge::AccessControl acl(lomir::config::resolve_access_tables());
  const lomir::bridge::OriginClass local{true, ""};
  for (auto _ : state) {
    auto grants = acl.lookup("plugin:window|inner_size", "main", "main", local);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(BM_AccessLookupGranted);

}  // namespace
