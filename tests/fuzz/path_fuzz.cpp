// The path operations on any bytes. The input is split at NUL bytes into
// the paths of join and resolve; every operation runs on each part.
// Property: every result is valid UTF-8. (Normalising is not idempotent by
// design: "/" gives "//", "./" gives "/".)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/path/path_ops.hpp"
#include "fuzz/finding.hpp"
#include "util/utf8.hpp"

namespace path = lomir::commands::path;

namespace {

void expect_utf8(const lomir::Result<std::string>& result, std::string_view operation) {
  if (result && !lomir::utf8::is_valid(*result)) lomir::fuzz::finding("result is not UTF-8", operation);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    std::size_t end = input.find('\0', at);
    parts.emplace_back(input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  expect_utf8(path::join(parts), "join");
  expect_utf8(path::resolve_in("/home/fuzz", parts), "resolve");
  for (const auto& part : parts) {
    expect_utf8(path::normalize(part), "normalize");
    expect_utf8(path::dirname(part), "dirname");
    expect_utf8(path::extname(part), "extname");
    expect_utf8(path::basename(part), "basename");
    expect_utf8(path::basename(part, parts.front()), "basename with extension");
    (void)path::is_absolute(part);
    (void)path::components(part);
  }
  return 0;
}
