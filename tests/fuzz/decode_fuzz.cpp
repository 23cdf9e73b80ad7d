// The two request decoders. The first input byte picks the decoder: even
// for a script message, odd for a scheme request in the text form of
// request_text.hpp.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/decode.hpp"
#include "bridge/reply.hpp"
#include "fuzz/request_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    auto decoded = lomir::bridge::decode_message(input, "https://maker.example/studio/");
    if (decoded) (void)lomir::bridge::script_form("[1]");
    return 0;
  }
  auto decoded = lomir::bridge::decode_scheme_request(lomir::fuzz::scheme_request_from_text(input));
  if (decoded) (void)lomir::bridge::scheme_response(lomir::bridge::JsonReply{"null"});
  return 0;
}
