/*
 * Delivers the one answer of an invocation and shapes it for either of two transports. ReplyHandle
 * gives the reply to its responder at most once, whichever caller comes first. For the scheme
 * transport the reply becomes an HTTP-style response whose Shell-Response header tells success
 * from failure; for the message transport it becomes a script that calls runCallback with the
 * success or the error id. JSON text bound for a script is validated first unless its form is
 * already known, because it is pasted into code as an expression.
 */
#include "bridge/reply.hpp"

#include <charconv>
#include <fmt/format.h>

#include "bridge/page_scripts.hpp"
#include "util/json.hpp"
#include "util/json_validate.hpp"
#include "util/log.hpp"

namespace lomir::bridge {

ReplyHandle::ReplyHandle(std::string command, std::uint32_t callback, std::uint32_t error,
                         Responder responder)
    : command_(std::move(command)), callback_(callback), error_(error), responder_(std::move(responder)) {}

void ReplyHandle::answer(BridgeReply reply) {
  Responder responder;
  {
    // The responder is taken out under the lock but called after its release, so two racing
    // answers cannot both get it, and a responder that calls answer again meets an empty slot
    // rather than a held mutex.
    std::lock_guard lock(mutex_);
    responder = std::exchange(responder_, nullptr);
  }
  if (!responder) {
    logger()->error("invocation of {} answered twice", command_);
    return;
  }
  responder(std::move(reply));
}

namespace {
// Room for the two an answer adds, so the list is allocated once.
platform::HeaderList base_headers() {
  platform::HeaderList headers;
  headers.reserve(4);
  headers.emplace_back("Access-Control-Allow-Origin", "*");
  // CORS hides response headers that are not listed here, so without this a page of another origin
  // could not read Shell-Response from script.
  headers.emplace_back("Access-Control-Expose-Headers", "Shell-Response");
  return headers;
}
}  // namespace

platform::SchemeResponse plain_response(std::uint16_t status, std::string_view text) {
  platform::SchemeResponse r;
  r.status = status;
  r.headers = base_headers();
  r.headers.emplace_back("Content-Type", "text/plain");
  r.body = std::string(text);
  return r;
}

platform::SchemeResponse preflight_response() {
  platform::SchemeResponse r;
  r.status = 200;
  r.headers = base_headers();
  r.headers.emplace_back("Access-Control-Allow-Headers", "*");
  return r;
}

platform::SchemeResponse scheme_response(BridgeReply reply) {
  platform::SchemeResponse r;
  // A failed command also gets status 200; the page must look at Shell-Response to learn the
  // outcome.
  r.status = 200;
  r.headers = base_headers();
  std::visit(
      [&](auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, JsonReply>) {
          r.headers.emplace_back("Content-Type", "application/json");
          r.headers.emplace_back("Shell-Response", "ok");
          r.body = std::move(value.json);
        } else if constexpr (std::is_same_v<T, BytesReply>) {
          r.headers.emplace_back("Content-Type", "application/octet-stream");
          r.headers.emplace_back("Shell-Response", "ok");
          r.body = std::move(value.bytes);
        } else {
          r.headers.emplace_back("Content-Type", "application/json");
          r.headers.emplace_back("Shell-Response", "error");
          r.body = json::dump(value.value);
        }
      },
      reply);
  return r;
}

namespace {
// The expression for a JSON text already known to be valid.
std::string literal_form(std::string_view json_text) {
  constexpr std::size_t parse_threshold = 10240;
  constexpr std::size_t max_literal = (std::size_t(1) << 30) - 2;
  // A text of exactly 10240 bytes still goes in as it is. The size test comes first and so also
  // keeps front() off an empty text.
  if (json_text.size() > parse_threshold && (json_text.front() == '{' || json_text.front() == '[')) {
    auto out = json_parse_literal(json_text);
    // If the wrapped form reaches 1073741822 bytes, the plain text is used instead.
    if (out.size() < max_literal) return out;
  }
  return std::string(json_text);
}

// Our serializer's text is well formed; the parser could still refuse it
// for bytes past ASCII (which may not be UTF-8) or nesting past its limit.
// A text that is neither needs no parse.
bool surely_valid(std::string_view serialized) {
  const std::size_t max_depth = boost::json::parse_options{}.max_depth;
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < serialized.size(); ++i) {
    const auto c = static_cast<unsigned char>(serialized[i]);
    if (c >= 0x80) return false;
    if (in_string) {
      // A backslash takes the next character with it, so an escaped quote does not end the string
      // and brackets inside strings do not count as nesting.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

Result<std::string> serialized_script_form(std::string_view serialized) {
  // A text this cheap scan cannot vouch for is not refused, only sent through the full check.
  if (!surely_valid(serialized)) return script_form(serialized);
  return literal_form(serialized);
}
}  // namespace

Result<std::string> script_form(std::string_view json_text) {
  if (auto valid = json::validate(json_text); !valid) return std::unexpected(valid.error());
  return literal_form(json_text);
}

std::string run_callback_script(std::uint32_t id, std::string_view expression) {
  return fmt::format("window.__SHELL_INTERNALS__.runCallback({}, {})", id, expression);
}

std::string bytes_as_json_array(const Bytes& bytes) {
  std::string out;
  // At most three digits and a comma per byte, plus two brackets: the bytes 1 and 255 reserve 10
  // characters and fill 7 with [1,255].
  out.reserve(bytes.size() * 4 + 2);
  out.push_back('[');
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(',');
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, bytes[i]);
    out.append(buf, end);
  }
  out.push_back(']');
  return out;
}

std::string message_reply_script(const BridgeReply& reply, std::uint32_t callback, std::uint32_t error) {
  std::uint32_t id = callback;
  Result<std::string> expression;
  if (const auto* j = std::get_if<JsonReply>(&reply)) {
    expression = j->serialized ? serialized_script_form(j->json) : script_form(j->json);
  } else if (const auto* b = std::get_if<BytesReply>(&reply)) {
    expression = literal_form(bytes_as_json_array(b->bytes));  // always a flat array of numbers
  } else {
    id = error;
    expression = serialized_script_form(json::dump(std::get<ErrorReply>(reply).value));
  }
  if (!expression) {
    // A malformed success becomes an error carrying the parser's text.
    return run_callback_script(error, json::quote(expression.error().message));
  }
  return run_callback_script(id, *expression);
}

}  // namespace lomir::bridge
