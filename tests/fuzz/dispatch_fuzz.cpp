// The whole bridge: any command name and payload against every registered
// group on the headless backend. The first input byte picks the transport
// (bit 0: scheme request in the text form of request_text.hpp, else a
// script message) and, for messages, the page (bit 1: another origin).
// "$KEY" in the input stands for the run's invoke key.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/bridge_session.hpp"
#include "fuzz/request_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string input =
      lomir::fuzz::with_key(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (data[0] & 1)
    lomir::fuzz::checked_scheme_call(lomir::fuzz::scheme_request_from_text(input));
  else
    lomir::fuzz::checked_message_call(input, (data[0] & 2) != 0);
  lomir::fuzz::end_input();
  return 0;
}
