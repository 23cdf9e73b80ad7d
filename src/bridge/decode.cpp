/*
 * Turns raw page input into a BridgeRequest, the form both transports share. A scheme request is
 * decoded in two steps, address and headers first and the body second, so the caller can refuse it
 * in between. A message is a single JSON text and is decoded in one go. Decoding stops at the
 * first problem, so the order of the checks decides which error is reported. Key and origin are
 * only copied out here; judging them is the caller's work.
 */
#include "bridge/decode.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>
#include <optional>
#include <string>

#include "bridge/media_type.hpp"
#include "util/json.hpp"
#include "util/json_validate.hpp"
#include "util/utf8.hpp"

namespace lomir::bridge {
namespace {

// The value of header `name`, worded as `what` if it is not visible text.
// The error texts are made only for an error: this runs for every call.
Result<std::string_view> visible_header(const Headers& headers, std::string_view name,
                                        std::string_view what) {
  // The view handed back points into the headers, so a caller that keeps the text has to copy it,
  // as is done for the invoke key.
  auto value = headers.get(name);
  if (!value) return fail(fmt::format("missing {} header", name));
  if (!is_visible_text(*value)) return fail(fmt::format("{} header value must be a string", what));
  return *value;
}

Result<std::uint32_t> callback_header(const Headers& headers, std::string_view name, std::string_view what) {
  auto text = visible_header(headers, name, what);
  if (!text) return std::unexpected(text.error());
  auto id = parse_u32_text(*text);
  if (!id) return fail(fmt::format("{} header value must be a numeric string", what));
  return *id;
}

std::string_view path_of(std::string_view uri) {
  // Everything after `scheme://authority`, up to the query or fragment.
  auto scheme_end = uri.find("://");
  std::string_view rest = scheme_end == std::string_view::npos ? uri : uri.substr(scheme_end + 3);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return {};
  rest = rest.substr(slash);
  return rest.substr(0, rest.find_first_of("?#"));
}

bool is_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char
    // above 127 can have.
    if (std::isalnum(static_cast<unsigned char>(c))) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// serde-style position of a problem with the object as a whole: its end.
std::string at_end(std::string_view text) {
  std::size_t line = 1, column = 0;
  for (char c : text) {
    if (c == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return fmt::format(" at line {} column {}", line, column);
}

}  // namespace

std::optional<boost::urls::url> absolute_url(std::string_view text) {
  // Remembers the last URL parsed on this thread, since calls in a row often come from the same
  // page. Being per thread, it needs no lock. A text that fails to parse leaves the remembered one
  // in place.
  thread_local std::string last_text;
  thread_local std::optional<boost::urls::url> last_url;
  if (last_url && text == last_text) return last_url;
  auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) return std::nullopt;
  last_url = *parsed;
  last_text = text;
  return last_url;
}

// The same two steps without a check in between. The request is const, so its headers and body are
// copied.
Result<BridgeRequest> decode_scheme_request(const platform::SchemeRequest& request) {
  auto head = decode_scheme_head(request.headers, request.uri);
  if (!head) return std::unexpected(head.error());
  return decode_scheme_body(std::move(*head), request.body, request.body_too_large);
}

Result<SchemeHead> decode_scheme_head(platform::HeaderList header_list, std::string_view uri) {
  SchemeHead head;
  BridgeRequest& out = head.request;
  out.headers = Headers(std::move(header_list));
  const Headers& headers = out.headers;

  std::string_view path = path_of(uri);
  if (!path.empty()) path.remove_prefix(1);
  // Decoded only after the query was cut off, so an encoded question mark stays part of the
  // command: "a%3Fb" becomes "a?b". An empty path gives an empty command, which is no error at
  // this point.
  out.command = utf8::percent_decode_lossy(path);

  // Stands when the content type is missing or is not visible text, and the body is then taken as
  // raw bytes. One that is readable but does not parse is an error.
  MediaType media{"application", "octet-stream", {}};
  if (auto content_type = headers.get("Content-Type"); content_type && is_visible_text(*content_type)) {
    auto parsed = MediaType::parse(*content_type);
    if (!parsed) return fail("unknown content type");
    media = std::move(*parsed);
  }

  auto key = visible_header(headers, "Shell-Invoke-Key", "Shell invoke key");
  if (!key) return std::unexpected(key.error());
  out.invoke_key = std::string(*key);

  auto origin = visible_header(headers, "Origin", "Origin");
  if (!origin) return std::unexpected(origin.error());
  // The origin must be an absolute URL. The value "null", which browsers send for opaque origins,
  // is refused here.
  auto origin_url = absolute_url(*origin);
  if (!origin_url) return fail("Origin header is not a valid URL");
  out.origin = std::move(*origin_url);

  auto callback = callback_header(headers, "Shell-Callback", "Shell callback");
  if (!callback) return std::unexpected(callback.error());
  out.callback = *callback;
  auto error = callback_header(headers, "Shell-Error", "Shell error");
  if (!error) return std::unexpected(error.error());
  out.error = *error;
  head.media = std::move(media);
  return head;
}

Result<BridgeRequest> decode_scheme_body(SchemeHead head, std::vector<std::uint8_t> body, bool too_large) {
  static const MediaType octet_stream{"application", "octet-stream", {}};
  static const MediaType json_type{"application", "json", {}};
  BridgeRequest& out = head.request;
  const MediaType& media = head.media;
  if (too_large) return fail(fmt::format("request body is larger than {} bytes", platform::max_scheme_body));
  if (media == octet_stream) {
    out.body = Bytes(std::move(body));
  } else if (media == json_type) {
    // Empty text is not valid JSON, so this case is handled before validation. A call without
    // arguments can thus leave its body out.
    if (body.empty()) {
      out.body = boost::json::value(boost::json::object());
    } else {
      // The text is checked but kept as text, so no value tree is built at this point.
      JsonText text{std::move(body)};
      if (auto valid = json::validate(text.text()); !valid) return std::unexpected(valid.error());
      out.body = std::move(text);
    }
  } else {
    return fail(fmt::format("content type {} is not implemented", media.to_string()));
  }
  // out is a reference into head, so without the move the whole request would be copied.
  return std::move(out);
}

Result<BridgeRequest> decode_message(std::string_view message, std::string_view page_url) {
  if (message.size() > max_message_size)
    return fail(fmt::format("message is larger than {} bytes", max_message_size));
  auto parsed = json::parse(message);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object())
    return fail(
        fmt::format("invalid type: {}, expected struct Message{}", json::describe(*parsed), at_end(message)));
  auto& object = parsed->as_object();
  // The pointer returned leads into the parsed message and is good only while that value is left
  // unchanged.
  auto member = [&](std::string_view key) -> Result<boost::json::value*> {
    auto* found = object.if_contains(key);
    if (!found) return fail(fmt::format("missing field `{}`{}", key, at_end(message)));
    return found;
  };
  auto typed = [&]<typename T>(std::string_view key, auto read) -> Result<T> {
    auto found = member(key);
    if (!found) return std::unexpected(found.error());
    auto value = read(**found);
    if (!value) return fail(value.error().message + at_end(message));
    return *value;
  };

  BridgeRequest out;
  // T appears only in the result type and cannot be deduced, which is why the call operator is
  // written out.
  auto cmd = typed.template operator()<std::string>("cmd", json::as_string);
  if (!cmd) return std::unexpected(cmd.error());
  out.command = std::move(*cmd);
  auto callback = typed.template operator()<std::uint32_t>("callback", json::as_u32);
  if (!callback) return std::unexpected(callback.error());
  out.callback = *callback;
  auto error = typed.template operator()<std::uint32_t>("error", json::as_u32);
  if (!error) return std::unexpected(error.error());
  out.error = *error;
  // Only its presence is checked: null or any other JSON value will do, but a missing payload is
  // an error.
  auto payload = member("payload");
  if (!payload) return std::unexpected(payload.error());
  auto key = typed.template operator()<std::string>("__SHELL_INVOKE_KEY__", json::as_string);
  if (!key) return std::unexpected(key.error());
  out.invoke_key = std::move(*key);

  // Options that are absent or null mean no headers, and the same goes for the headers member
  // inside them.
  if (auto* options = object.if_contains("options"); options && !options->is_null()) {
    if (!options->is_object())
      return fail(fmt::format("invalid type: {}, expected struct Options{}", json::describe(*options),
                              at_end(message)));
    if (auto* headers = options->as_object().if_contains("headers"); headers && !headers->is_null()) {
      if (!headers->is_object())
        return fail(
            fmt::format("invalid type: {}, expected a map{}", json::describe(*headers), at_end(message)));
      for (const auto& [name, value] : headers->as_object()) {
        std::string text = value.is_string() ? std::string(value.get_string()) : json::dump(value);
        if (!value.is_string())
          return fail(
              fmt::format("invalid type: {}, expected a string{}", json::describe(value), at_end(message)));
        // One bad header fails the whole message. A name with a space in it, such as "My Id", is
        // refused here.
        if (!is_header_name(name) || !is_visible_text(text))
          return fail(fmt::format("invalid header `{}` `{}`", std::string_view(name), text));
        out.headers.add(std::string(name), std::move(text));
      }
    }
    if (auto* blocked = options->as_object().if_contains("customProtocolIpcBlocked");
        blocked && !blocked->is_bool() && !blocked->is_null())
      return fail(
          fmt::format("invalid type: {}, expected a boolean{}", json::describe(*blocked), at_end(message)));
  }

  // The origin is the page URL given by the caller, not a member of the message, so a message
  // cannot claim another one.
  auto origin = absolute_url(page_url);
  if (!origin) return fail("page URL is not a valid URL");
  out.origin = std::move(*origin);
  // This empties the payload inside the parsed message, so it comes after the last check that can
  // fail.
  out.body = std::move(**payload);
  return out;
}

}  // namespace lomir::bridge
