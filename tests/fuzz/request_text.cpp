/*
 * Cuts text into a scheme request with one cursor: a lambda takes a line at a time for the method,
 * URI and headers, and what lies past the cursor becomes the body.
 */
#include "fuzz/request_text.hpp"

#include <algorithm>

namespace lomir::fuzz {

platform::SchemeRequest scheme_request_from_text(std::string_view input) {
  platform::SchemeRequest request;
  std::size_t at = 0;
  auto next_line = [&]() -> std::string_view {
    std::size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(at, end - at);
    // Clamped because a last line without a newline ends at size(), and a cursor at size() + 1
    // would make the next substr throw.
    at = std::min(end + 1, input.size());
    return line;
  };
  request.method = std::string(next_line());
  request.uri = std::string(next_line());
  while (at < input.size()) {
    std::string_view line = next_line();
    if (line.empty()) break;
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  request.body.assign(input.begin() + static_cast<std::ptrdiff_t>(at), input.end());
  return request;
}

}  // namespace lomir::fuzz
