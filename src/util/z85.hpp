#pragma once
// Z85 (ZeroMQ RFC 32): 4 bytes to 5 printable characters.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lomir::z85 {
// Input length must be a multiple of 4; otherwise nullopt.
std::optional<std::string> encode(std::span<const std::uint8_t> bytes);
// Input length must be a multiple of 5 and use the alphabet; otherwise nullopt.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
}  // namespace lomir::z85
