#pragma once
// Long arrays of small non-negative integers (pixel data, byte lists) are the
// bulk of large payloads. A general JSON parser spends several times what the
// digits need on them, so readers skip such runs by hand and let the parser
// see only the rest of the text.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lomir::json {

// Whether the text just after an array's '[' at `open` looks like a long run
// of plain integers, worth a hand scan.
inline bool starts_integer_run(std::string_view text, std::size_t open) {
  constexpr std::size_t look = 32;
  if (text.size() - open <= look) return false;
  for (std::size_t k = open + 1; k <= open + look; ++k) {
    char c = text[k];
    if ((c < '0' || c > '9') && c != ',') return false;
  }
  return true;
}

// `p` points just after an array's '['. Reads elements that are plain
// non-negative integers ("0" or a digit 1-9 then digits), each directly
// followed by ','; `accept(first, last)` sees each one's digits and may stop
// the run before it by returning false. Returns where a full parser must
// resume: the start of the last element read, so that the parser still sees
// that element and what follows it (a trailing ",]" stays visible), or `p`
// when none was read. Every element before the returned point is valid JSON
// array content.
template <typename Accept>
const char* skip_integer_run(const char* p, const char* end, Accept&& accept) {
  const char* resume = p;
  while (p < end) {
    const char* start = p;
    if (*p == '0') {
      ++p;
    } else if (*p >= '1' && *p <= '9') {
      do ++p;
      while (p < end && *p >= '0' && *p <= '9');
    } else {
      break;
    }
    if (p == end || *p != ',' || !accept(start, p)) break;
    resume = start;
    ++p;
  }
  return resume;
}

// skip_integer_run accepting every element, eight bytes at a step: for
// checking a run, not reading it. Same result.
inline const char* skip_integer_run(const char* p, const char* end) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t high = 0x8080808080808080ull;
  constexpr std::uint64_t low7 = ~high;
  const auto zero_bytes = [](std::uint64_t x) {  // exact for bytes below 0x80
    return ~(((x & low7) + low7) | x) & high;
  };
  const char* const start = p;
  const char* element = p;          // where the element in progress starts
  const char* last_read = nullptr;  // the start of the last element followed by ','
  bool comma_before = true;         // the byte before `p` separates (the '[' does)
  bool comma_zero_before = false;   // the two bytes before `p` are ",0"
  while (std::endian::native == std::endian::little && end - p >= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if (v & high) break;
    const std::uint64_t digit = (v + ones * 0x50) & ~(v + ones * 0x46) & high;
    const std::uint64_t comma = zero_bytes(v ^ (ones * ','));
    if ((digit | comma) != high) break;
    // A flag in byte j when byte j - 1 is a ',' (little-endian: byte j is bits 8j..8j+7).
    std::uint64_t after_comma = (comma << 8) | (comma_before ? 0x80u : 0u);
    const std::uint64_t lead_zero = after_comma & zero_bytes(v ^ (ones * '0'));
    if ((comma & after_comma) || (lead_zero & (digit >> 8)) || (comma_zero_before && (digit & 0x80u)))
      break;  // an empty element or a leading zero: left to the loop below
    comma_before = (comma >> 63) != 0;
    comma_zero_before = (lead_zero >> 63) != 0;
    if (comma) {
      const int last_byte = (63 - std::countl_zero(comma)) / 8;
      const std::uint64_t earlier = comma & ~(std::uint64_t(0x80) << (8 * last_byte));
      last_read = earlier ? p + (63 - std::countl_zero(earlier)) / 8 + 1 : element;
      element = p + last_byte + 1;
    }
    p += 8;
  }
  // The rest one element at a time. When that reads at most the element at
  // `element`, resuming one element earlier is as good and always right.
  const char* resume = skip_integer_run(element, end, [](const char*, const char*) { return true; });
  if (resume != element) return resume;
  return last_read ? last_read : start;
}

}  // namespace lomir::json
