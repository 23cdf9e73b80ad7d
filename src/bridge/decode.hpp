#pragma once
// Turns what a transport delivered into a BridgeRequest.
#include <boost/url/url.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/media_type.hpp"
#include "bridge/request.hpp"
#include "platform/platform.hpp"
#include "shell/relay_reader.hpp"
#include "util/result.hpp"

namespace lomir::bridge {

// A scheme request (`POST ipc://localhost/<command>`); the error text is the
// plain-text body of the 500 answer. Decoding runs in two steps so that a
// request can be judged on its headers before its body is read.
Result<BridgeRequest> decode_scheme_request(const platform::SchemeRequest& request);

// What the headers say: everything but the body, and the media type the body
// is read by.
struct SchemeHead {
  BridgeRequest request;
  MediaType media;
};
Result<SchemeHead> decode_scheme_head(platform::HeaderList headers, std::string_view uri);
// The last step: the body (or that it was over the cap) read by the head's media type.
Result<BridgeRequest> decode_scheme_body(SchemeHead head, std::vector<std::uint8_t> body, bool too_large);

// Messages past this are refused undecoded, as bodies past the cap are.
inline constexpr std::size_t max_message_size = shell::max_page_message;
// A document that is not local is only ever refused, and the relay sends its
// messages in a fixed shape far smaller than this; a longer one is dropped
// before it is read.
inline constexpr std::size_t max_refused_message = 4096;

// A page sends the same origin (or page URL) with every call: the last one
// read on this thread is kept, so it is parsed once, not once a call.
std::optional<boost::urls::url> absolute_url(std::string_view text);

// A string posted to the `ipc` message handler by a page at `page_url`.
Result<BridgeRequest> decode_message(std::string_view message, std::string_view page_url);

}  // namespace lomir::bridge
