/*
 * Unpacks a script value into a RelayPost: an array yields one item per element, in order, and
 * anything else a single item.
 */
#include "platform/webkitgtk/message_relay.hpp"

#include <memory>

#include "platform/glib/glib_holders.hpp"

namespace lomir::platform::webkitgtk {

namespace {

std::optional<PageMessage> page_message(JSCValue* value) {
  // Without this test the engine would convert other values to text, turning the number 5 into
  // "5".
  if (!jsc_value_is_string(value)) return std::nullopt;
  // GLib's allocator may be given back on any thread, so the text moves on
  // as it came.
  std::shared_ptr<const char> chars(jsc_value_to_string(value), g_free);
  if (!chars) return std::nullopt;
  // Moving the holder leaves the characters in place, so this view stays valid.
  const std::string_view text = chars.get();
  return PageMessage(std::move(chars), text);
}

}  // namespace

RelayPost relay_post(JSCValue* value) {
  RelayPost post;
  if (!jsc_value_is_array(value)) {
    post.items.push_back(page_message(value));
    return post;
  }
  post.array = true;
  const glib::GObjectRef<JSCValue> length_value =
      glib::GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(value, "length"));
  const auto length = static_cast<unsigned>(jsc_value_to_int32(length_value.get()));
  post.items.reserve(length);
  for (unsigned i = 0; i < length; ++i) {
    const glib::GObjectRef<JSCValue> item =
        glib::GObjectRef<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, i));
    // An element that is no string still takes its place as an empty item, so positions match the
    // array's.
    post.items.push_back(page_message(item.get()));
  }
  return post;
}

}  // namespace lomir::platform::webkitgtk
