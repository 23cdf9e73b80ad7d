#include "platform/gtk/gtk_message_relay.hpp"

#include <algorithm>
#include <charconv>
#include <memory>

#include "platform/gtk/glib_holders.hpp"

#include <fmt/format.h>

namespace lomir::platform::gtk {

// The relay posts the document's URL and the message joined by a line
// break: a parsed URL never holds one, and a string crosses to this process
// cheaper than an object. Short messages of a local document posted in one
// task go together as one array [url, message...] when the task ends: each
// crossing costs both processes far more than the few bytes it carries. A long message goes first in pieces of a few
// hundred KiB, each "\n<length of the whole>\n<piece>", and ends with the
// usual form carrying the last piece: turning one long string into UTF-8
// here would hold the main loop for seconds, a piece holds it for a few ms.
// After a piece the relay holds back what follows until this process asks
// for it, since the engine hands over all that has arrived in one main-loop
// turn. A piece never ends inside a surrogate pair. The relay judges what it
// can before anything crosses: a message over the cap never does, and a
// document that is not local, whose calls are only ever refused, sends only
// what the refusal needs (the command, the callback ids and the key),
// however large the call.
std::string relay_script(const std::string& local_test) {
  return fmt::format(
      "(() => {{\n"
      "  const documentUrl = window.location.href\n"
      "  const local = ({}) === true\n"
      "  const handler = window.webkit.messageHandlers.ipc\n"
      "  const cap = {}\n"
      "  const pieceLength = 256 * 1024\n"
      "  const maxBatch = 256\n"
      "  const held = []\n"
      "  let waiting = false\n"
      "  const sendHeld = () => {{\n"
      "    while (!waiting && held.length > 0) {{\n"
      "      const [text, piece] = held.shift()\n"
      "      handler.postMessage(text)\n"
      "      waiting = piece\n"
      "    }}\n"
      "  }}\n"
      "  const post = (text, piece) => {{\n"
      "    held.push([text, piece])\n"
      "    sendHeld()\n"
      "  }}\n"
      "  window.{} = () => {{\n"
      "    waiting = false\n"
      "    sendHeld()\n"
      "  }}\n"
      "  // Short local messages posted in one task cross together, as one array\n"
      "  // [url, message...], when that task ends.\n"
      "  let batch = []\n"
      "  let batchLength = 0\n"
      "  const flush = () => {{\n"
      "    if (batch.length === 0) return\n"
      "    post(batch.length === 1 ? documentUrl + '\\n' + batch[0] : [documentUrl, ...batch], false)\n"
      "    batch = []\n"
      "    batchLength = 0\n"
      "  }}\n"
      "  const refusable = (message) => {{\n"
      "    let call = null\n"
      "    try {{ call = JSON.parse(message) }} catch {{}}\n"
      "    if (call === null || typeof call !== 'object' || Array.isArray(call)) return 'null'\n"
      "    const {{ cmd, callback, error, __SHELL_INVOKE_KEY__ }} = call\n"
      "    return JSON.stringify({{ cmd, callback, error, payload: null, __SHELL_INVOKE_KEY__ }})\n"
      "  }}\n"
      "  window.addEventListener('{}', (event) => {{\n"
      "    const message = event.detail\n"
      "    if (typeof message !== 'string') return\n"
      "    // Each UTF-16 unit is at least one byte of the message's UTF-8.\n"
      "    if (message.length > cap) {{\n"
      "      console.error(`message is larger than ${{cap}} bytes`)\n"
      "      return\n"
      "    }}\n"
      "    if (!local) return post(documentUrl + '\\n' + refusable(message), false)\n"
      "    if (message.length <= pieceLength) {{\n"
      "      if (batchLength + message.length > pieceLength || batch.length === maxBatch) flush()\n"
      "      if (batch.length === 0) queueMicrotask(flush)\n"
      "      batch.push(message)\n"
      "      batchLength += message.length\n"
      "      return\n"
      "    }}\n"
      "    flush()\n"
      "    let start = 0\n"
      "    while (message.length - start > pieceLength) {{\n"
      "      let end = start + pieceLength\n"
      "      const unit = message.charCodeAt(end - 1)\n"
      "      if (unit >= 0xd800 && unit <= 0xdbff) end--\n"
      "      post('\\n' + message.length + '\\n' + message.slice(start, end), true)\n"
      "      start = end\n"
      "    }}\n"
      "    post(documentUrl + '\\n' + (start === 0 ? message : message.slice(start)), false)\n"
      "  }}, true)\n"
      "}})()\n",
      local_test, max_page_message, relay_next_piece, page_message_event);
}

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
