// Fuzz entry point for the two request decoders. The first input byte picks
// the decoder; a scheme request is split at newlines into method, URI,
// `Name: value` headers, then an empty line and the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/decode.hpp"
#include "bridge/reply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    auto decoded = lomir::bridge::decode_message(input, "https://maker.example/studio/");
    if (decoded) (void)lomir::bridge::script_form("[1]");
    return 0;
  }
  lomir::platform::SchemeRequest request;
  std::size_t at = 0;
  auto next_line = [&]() -> std::string_view {
    std::size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(at, end - at);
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
  auto decoded = lomir::bridge::decode_scheme_request(request);
  if (decoded) (void)lomir::bridge::scheme_response(lomir::bridge::JsonReply{"null"});
  return 0;
}
