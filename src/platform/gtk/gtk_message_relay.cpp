#include "platform/gtk/gtk_message_relay.hpp"

#include <algorithm>
#include <charconv>
#include <memory>

namespace lomir::platform::gtk {

// A whole message, or the last piece of a long one, comes as
// "<document URL>\n<text>"; each piece before it as "\n<length of the
// whole>\n<piece>", and the relay sends the next only when asked: the engine
// hands over all that has arrived in one main-loop turn, and turning one
// long string into UTF-8 here would hold the loop for seconds, a piece for a
// few ms.
std::optional<MessageRelay::Message> MessageRelay::take(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  // GLib's allocator may be given back on any thread, so the text moves on
  // as it came.
  std::shared_ptr<const char> chars(jsc_value_to_string(value), g_free);
  if (!chars) return std::nullopt;
  const std::string_view text = chars.get();
  const auto split = text.find('\n');
  if (split == std::string_view::npos) return std::nullopt;
  // Kept up to one byte past the cap: enough for the shell to refuse it as too large.
  const auto keep = [this](std::string_view piece) {
    pieces_.append(piece.substr(0, std::min(piece.size(), max_page_message + 1 - pieces_.size())));
  };
  if (split == 0) {
    const auto length_end = text.find('\n', 1);
    if (length_end == std::string_view::npos) return std::nullopt;
    std::size_t length = 0;
    std::from_chars(text.data() + 1, text.data() + length_end, length);
    // The whole is at least as many bytes as it has UTF-16 units.
    if (pieces_.empty()) pieces_.reserve(std::min(length, max_page_message + 1));
    keep(text.substr(length_end + 1));
    next_piece_();
    return std::nullopt;
  }
  std::string page_url(text.substr(0, split));
  if (pieces_.empty())
    return Message{PageMessage(std::move(chars), text.substr(split + 1)), std::move(page_url)};
  keep(text.substr(split + 1));
  return Message{PageMessage(std::exchange(pieces_, {})), std::move(page_url)};
}

void MessageRelay::reset() { pieces_ = {}; }

}  // namespace lomir::platform::gtk
