/*
 * Finds headers by name, tests text for printable bytes and parses unsigned 32-bit decimals; a
 * miss or bad input shows in the return value.
 */
#include "bridge/request.hpp"

#include <strings.h>

namespace lomir::bridge {

std::optional<std::string_view> Headers::get(std::string_view name) const {
  // The sizes are compared first because strncasecmp alone would accept a longer key that merely
  // begins with the name.
  for (const auto& [key, value] : entries_)
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
      return std::string_view(value);
  return std::nullopt;
}

bool is_visible_text(std::string_view value) {
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

std::optional<std::uint32_t> parse_u32_text(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Leading zeros do not count towards the ten digits a value may have.
  const auto first_nonzero = text.find_first_not_of('0');
  // An all-zero text keeps its last zero, so "000" gives 0 and "+007" gives 7.
  text.remove_prefix(first_nonzero == std::string_view::npos ? text.size() - 1 : first_nonzero);
  if (text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + std::uint64_t(c - '0');
  }
  // Ten digits fit in 64 bits, so 4294967296 is caught here instead of wrapping to 0.
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace lomir::bridge
