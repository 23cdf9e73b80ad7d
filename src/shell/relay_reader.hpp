#pragma once
// What the message relay posts (bridge/scripts/relay.js, which describes its
// forms), turned into whole page messages, each with the URL its document
// started with. One reader per web view; main thread.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace lomir::shell {

// Messages past this are refused before they reach the shell: as long as the
// longest request body, so both transports carry the same calls.
inline constexpr std::size_t max_page_message = platform::max_scheme_body;

class RelayReader {
 public:
  struct Message {
    platform::PageMessage text;
    std::string page_url;
  };

  // The messages one post completes, if any. After a piece of a long
  // message, `ask_next_piece` asks the relay for what it holds back.
  std::vector<Message> take(platform::RelayPost post, const std::function<void()>& ask_next_piece);
  // Drops a message left half sent (its document is gone).
  void reset() { pieces_ = {}; }

 private:
  std::string pieces_;  // a long message's text so far, at most one byte past the cap
};

}  // namespace lomir::shell
