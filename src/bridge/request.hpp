#pragma once
// One decoded invocation and the answer it gets.
#include <boost/json/value.hpp>
#include <boost/url/url.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lomir::bridge {

using Bytes = std::vector<std::uint8_t>;

// Header names compare without regard to case; values are byte strings.
class Headers {
 public:
  Headers() = default;
  explicit Headers(std::vector<std::pair<std::string, std::string>> entries) : entries_(std::move(entries)) {}
  void add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }
  // The first value given under `name`.
  std::optional<std::string_view> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// JSON that arrived as text and was only checked; read on demand. Kept in
// the bytes it arrived in, so a large body is not copied into a string.
struct JsonText {
  std::vector<std::uint8_t> bytes;
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};
using Body = std::variant<boost::json::value, JsonText, Bytes>;

struct BridgeRequest {
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  boost::urls::url origin;
  Body body;
  Headers headers;
  std::string invoke_key;
};

// A success carries JSON text or raw bytes; a failure carries a JSON value
// (always a string holding a message here).
struct JsonReply {
  std::string json;
  // Written by our own serializer, so its form needs no second look.
  bool serialized = false;
};
struct BytesReply {
  Bytes bytes;
};
struct ErrorReply {
  boost::json::value value;
};
using BridgeReply = std::variant<JsonReply, BytesReply, ErrorReply>;

inline BridgeReply error_reply(std::string message) {
  return ErrorReply{boost::json::value(boost::json::string(message))};
}

// Bytes 0x20-0x7E and tab.
bool is_visible_text(std::string_view value);
// Decimal digits (leading zeros allowed) with one optional leading "+", at
// most 4294967295.
std::optional<std::uint32_t> parse_u32_text(std::string_view text);

}  // namespace lomir::bridge
