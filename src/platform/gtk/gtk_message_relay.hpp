#pragma once
// The page's messages are relayed from a script world of their own (the
// description's isolated scripts): the page cannot reach it, frames do not
// get it, and it remembers the URL its document started with, so a message
// is judged by the document that sent it, not by whatever the view shows by
// the time it arrives.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "platform/platform.hpp"

namespace lomir::platform::gtk {

inline constexpr const char* relay_world = "lomir-relay";

// Turns what the relay posts into messages. Main thread.
class MessageRelay {
 public:
  // `next_piece` asks the relay for what it holds back (by calling
  // relay_next_piece in its world).
  explicit MessageRelay(std::function<void()> next_piece) : next_piece_(std::move(next_piece)) {}

  struct Message {
    PageMessage text;
    std::string page_url;
  };

  // One post of the relay: the messages it completes, if any.
  std::vector<Message> take(JSCValue* value);
  // Drops a message left half sent (its document is gone).
  void reset();

 private:
  std::optional<Message> take_text(JSCValue* value);

  std::function<void()> next_piece_;
  std::string pieces_;  // a long message's text so far, at most one byte past the cap
};

}  // namespace lomir::platform::gtk
