#pragma once
#include <string>
#include <string_view>

namespace lomir::utf8 {
bool is_valid(std::string_view bytes);
// Invalid sequences become U+FFFD.
std::string lossy(std::string_view bytes);
// %XX escapes decoded, then invalid UTF-8 replaced.
std::string percent_decode_lossy(std::string_view text);
}  // namespace lomir::utf8
