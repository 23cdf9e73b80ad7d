/*
 * Draws bytes from getentropy and shapes them into a number or a printable key. random_bytes
 * reports failure as a value; the two functions built on it call fatal instead, as their return
 * types carry no error.
 */
#include "util/random.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "util/fatal.hpp"
#include "util/z85.hpp"

namespace lomir {
Result<void> random_bytes(std::span<std::uint8_t> out) {
  constexpr std::size_t max_chunk = 256;  // getentropy's per-call limit
  while (!out.empty()) {
    std::size_t n = std::min(out.size(), max_chunk);
    if (getentropy(out.data(), n) != 0) return fail(std::strerror(errno));
    out = out.subspan(n);
  }
  return {};
}

std::uint32_t random_u32() {
  std::uint8_t b[4];
  if (auto r = random_bytes(b); !r)
    fatal("an error value was found where success was required: " + r.error().message);
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
         std::uint32_t(b[3]) << 24;
}

std::string random_key() {
  // 20 / 5 * 4 = 16 bytes, a multiple of 4, so encode below always returns a value.
  std::uint8_t bytes[key_length / 5 * 4];
  if (auto r = random_bytes(bytes); !r)
    fatal("an error value was found where success was required: " + r.error().message);
  return *z85::encode(bytes);
}
}  // namespace lomir
