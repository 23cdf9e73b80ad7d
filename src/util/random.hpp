#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "util/result.hpp"

namespace lomir {
// Fills `out` from the operating system's entropy source.
Result<void> random_bytes(std::span<std::uint8_t> out);
// A random unsigned 32-bit number; fatal when the entropy source fails.
std::uint32_t random_u32();
// 20 Z85 characters of 16 entropy bytes, as the keys pages present; fatal
// when the entropy source fails.
std::string random_key();
}  // namespace lomir
