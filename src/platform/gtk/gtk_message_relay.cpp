#include "platform/gtk/gtk_message_relay.hpp"

#include <algorithm>
#include <charconv>
#include <memory>

#include "platform/gtk/glib_holders.hpp"

namespace lomir::platform::gtk {

// Short messages of a local document posted in one task come together as
// one array [<document URL>, <text>...]. Otherwise a whole message, or the
// last piece of a long one, comes as "<document URL>\n<text>"; each piece
// before it as "\n<length of the whole>\n<piece>", and the relay sends the
// next only when asked: the engine hands over all that has arrived in one
// main-loop turn, and turning one long string into UTF-8 here would hold the
// loop for seconds, a piece for a few ms.
std::vector<MessageRelay::Message> MessageRelay::take(JSCValue* value) {
  std::vector<Message> messages;
  if (jsc_value_is_array(value)) {
    // A batch: [url, message...].
    const GObjectRef<JSCValue> length_value =
        GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(value, "length"));
    const auto length = static_cast<unsigned>(jsc_value_to_int32(length_value.get()));
    const GObjectRef<JSCValue> url =
        GObjectRef<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, 0));
    if (length < 2 || !jsc_value_is_string(url.get())) return messages;
    const std::unique_ptr<char, decltype(&g_free)> page_url(jsc_value_to_string(url.get()), g_free);
    messages.reserve(length - 1);
    for (unsigned i = 1; i < length; ++i) {
      const GObjectRef<JSCValue> item =
          GObjectRef<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, i));
      if (!jsc_value_is_string(item.get())) continue;
      std::shared_ptr<const char> chars(jsc_value_to_string(item.get()), g_free);
      const std::string_view text = chars.get();
      messages.push_back({PageMessage(std::move(chars), text), page_url.get()});
    }
    return messages;
  }
  if (auto message = take_text(value)) messages.push_back(std::move(*message));
  return messages;
}

std::optional<MessageRelay::Message> MessageRelay::take_text(JSCValue* value) {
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
