// The instance handover reader on any bytes another local process may send.
// Properties: a message is read exactly when it fits and ends its last
// argument; what is read has one argument per NUL byte and writes back to
// the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/finding.hpp"
#include "util/launch_handover.hpp"

namespace handover = lomir::launch_handover;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  const auto arguments = handover::decode(message);
  const bool readable = size <= handover::max_bytes && (message.empty() || message.back() == '\0');
  if (arguments.has_value() != readable)
    lomir::fuzz::finding("read when it should not be, or not read", message);
  if (!arguments) return 0;
  if (arguments->size() != static_cast<std::size_t>(std::ranges::count(message, '\0')))
    lomir::fuzz::finding("not one argument per NUL byte", message);
  const auto written = handover::encode(*arguments);
  if (!written || *written != message) lomir::fuzz::finding("does not write back to the same bytes", message);
  return 0;
}
