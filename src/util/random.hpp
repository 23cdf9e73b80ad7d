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
// The length of the keys pages present.
inline constexpr std::size_t key_length = 20;
// key_length Z85 characters of entropy bytes (4 for every 5), as the keys
// pages present; fatal when the entropy source fails.
std::string random_key();
}  // namespace lomir
