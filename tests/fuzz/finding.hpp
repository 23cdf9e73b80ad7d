#pragma once
// A broken property found by a fuzz target: reported with the input's
// details and ended like a crash, so both libFuzzer and the replay test
// stop on it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace lomir::fuzz {

[[noreturn]] inline void finding(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "fuzz finding: %.*s\n  %.*s\n", int(what.size()), what.data(), int(detail.size()),
               detail.data());
  std::abort();
}

}  // namespace lomir::fuzz
