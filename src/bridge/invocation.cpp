/*
 * Reads a command's arguments out of the request body and sends its result to the reply handle.
 * `member` looks up one key through `payload`, which parses a text body on first use and keeps the
 * tree for later lookups. `answer` and `reject` both end in the same reply handle, with errors
 * passed through `error_reply`.
 */
#include "bridge/invocation.hpp"

#include <fmt/format.h>

#include "util/json.hpp"

namespace lomir::bridge {

Invocation::Invocation(shell::App& app, std::shared_ptr<BridgeRequest> request,
                       std::shared_ptr<shell::WebViewEntry> webview, std::string group, std::string command,
                       std::shared_ptr<ReplyHandle> reply)
    : app_(&app),
      request_(std::move(request)),
      webview_(std::move(webview)),
      group_(std::move(group)),
      command_(std::move(command)),
      reply_(std::move(reply)) {}

Error Invocation::wrap(std::string_view key, std::string_view inner) const {
  return Error{fmt::format("invalid args `{}` for command `{}`: {}", key, command_, inner)};
}

const boost::json::value& Invocation::payload() {
  if (const auto* tree = std::get_if<boost::json::value>(&request_->body)) return *tree;
  if (!parsed_) {
    // `std::get` throws for a body of bytes, so a caller must rule that out first, as `member`
    // does.
    auto value = json::parse(std::get<JsonText>(request_->body).text());  // validated when decoded
    // A failed parse is kept as null: later lookups then find no object instead of parsing the
    // text again.
    parsed_ = std::make_shared<boost::json::value>(value ? std::move(*value) : boost::json::value());
  }
  return *parsed_;
}

std::optional<std::string_view> Invocation::payload_text() const {
  const auto* text = std::get_if<JsonText>(&request_->body);
  if (!text) return std::nullopt;
  return text->text();
}

Result<const boost::json::value*> Invocation::member(std::string_view key, bool required) {
  if (std::holds_alternative<Bytes>(request_->body))
    return std::unexpected(wrap(key, fmt::format("command {} expected a value for key {} but the IPC "
                                                 "call used a bytes payload",
                                                 command_, key)));
  const auto& body = payload();
  const boost::json::value* found = nullptr;
  // A body that is not an object, such as an array, has no members, so the key counts as missing.
  if (body.is_object()) found = body.get_object().if_contains(key);
  // For `{"a":null}` a required read gets the null value and its reader judges it, while an
  // optional read gets nullptr, just as for an absent key.
  if (!found || (found->is_null() && !required)) {
    if (required)
      return std::unexpected(wrap(key, fmt::format("command {} missing required key {}", command_, key)));
    return nullptr;
  }
  // The pointer leads into the request's own tree or into `parsed_`, so it must not be kept longer
  // than they live.
  return found;
}

void Invocation::answer(Result<Answer> result) {
  if (!result) {
    reply_->answer(error_reply(result.error().message));
    return;
  }
  std::visit(
      [&](auto& value) {
        using T = std::decay_t<decltype(value)>;
        // Only a JSON value needs serialising here; ready JSON text and bytes are moved on as they
        // are.
        if constexpr (std::is_same_v<T, boost::json::value>)
          reply_->answer(JsonReply{json::dump(value), true});
        else
          reply_->answer(std::move(value));
      },
      *result);
}

void Invocation::reject(std::string message) { reply_->answer(error_reply(std::move(message))); }

}  // namespace lomir::bridge
