/*
 * Turns each 4 bytes into 5 characters of an 85-character alphabet and back, treating a group as
 * one big-endian number. The reverse table is built from the same alphabet at compile time, so
 * both directions agree.
 */
#include "util/z85.hpp"

#include <array>

namespace lomir::z85 {
namespace {
constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

constexpr std::array<int, 256> make_reverse() {
  std::array<int, 256> r{};
  // 0 is a real digit value, so -1 marks the characters outside the alphabet.
  r.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) r[static_cast<unsigned char>(alphabet[i])] = int(i);
  return r;
}
constexpr auto reverse = make_reverse();
}  // namespace

std::optional<std::string> encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = std::uint32_t(bytes[i]) << 24 | std::uint32_t(bytes[i + 1]) << 16 |
                          std::uint32_t(bytes[i + 2]) << 8 | std::uint32_t(bytes[i + 3]);
    char chunk[5];
    // Remainders come lowest digit first, so the chunk fills from the back: bytes 00 00 00 56 are
    // 86 and give "00011".
    for (int k = 4; k >= 0; --k) {
      chunk[k] = alphabet[value % 85];
      value /= 85;
    }
    out.append(chunk, 5);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
  if (text.size() % 5 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      int digit = reverse[static_cast<unsigned char>(text[i + k])];
      if (digit < 0) return std::nullopt;
      value = value * 85 + std::uint64_t(digit);
    }
    // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, hence the 64-bit sum and
    // this refusal.
    if (value > 0xFFFFFFFFu) return std::nullopt;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
  }
  return out;
}
}  // namespace lomir::z85
