#pragma once
// Turns what a transport delivered into a BridgeRequest.
#include <string>
#include <string_view>

#include "bridge/request.hpp"
#include "platform/platform.hpp"
#include "util/result.hpp"

namespace lomir::bridge {

// A scheme request (`POST ipc://localhost/<command>`); the error text is the
// plain-text body of the 500 answer.
Result<BridgeRequest> decode_scheme_request(const platform::SchemeRequest& request);

// A string posted to the `ipc` message handler by a page at `page_url`.
Result<BridgeRequest> decode_message(std::string_view message, std::string_view page_url);

}  // namespace lomir::bridge
