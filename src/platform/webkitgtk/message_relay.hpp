#pragma once
// The page's messages are relayed from a script world of their own (the
// description's isolated scripts): the page cannot reach it, frames do not
// get it, and it remembers the URL its document started with, so a message
// is judged by the document that sent it, not by whatever the view shows by
// the time it arrives. What the relay posts is read on the portable side.
#include "platform/webkitgtk/webkit_api.hpp"

#include "platform/platform.hpp"

namespace lomir::platform::webkitgtk {

inline constexpr const char* relay_world = "lomir-relay";

// One post of the relay as the portable side reads it; its strings move on
// as the engine made them.
RelayPost relay_post(JSCValue* value);

}  // namespace lomir::platform::webkitgtk
