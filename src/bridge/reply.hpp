#pragma once
// Answering an invocation: exactly once, in the form its transport needs.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/request.hpp"
#include "platform/platform.hpp"
#include "util/result.hpp"

namespace lomir::bridge {

class ReplyHandle {
 public:
  using Responder = std::function<void(BridgeReply)>;
  ReplyHandle(std::string command, std::uint32_t callback, std::uint32_t error, Responder responder);
  // The first answer goes out; a second one is a programming error, logged and dropped.
  void answer(BridgeReply reply);
  const std::string& command() const { return command_; }
  std::uint32_t callback() const { return callback_; }
  std::uint32_t error() const { return error_; }

 private:
  std::string command_;
  std::uint32_t callback_;
  std::uint32_t error_;
  std::mutex mutex_;
  Responder responder_;
};

// The HTTP answer of the scheme transport for a reply; raw bytes move into it.
platform::SchemeResponse scheme_response(BridgeReply reply);
// Plain-text answers (405, 500) with the headers every answer carries.
platform::SchemeResponse plain_response(std::uint16_t status, std::string_view text);
platform::SchemeResponse preflight_response();

// A JSON text as a script expression: JSON.parse('…') for large objects and
// arrays, the text itself otherwise. Fails when the text is not JSON.
Result<std::string> script_form(std::string_view json_text);
// `window.__SHELL_INTERNALS__.runCallback(<id>, <expression>)`
std::string run_callback_script(std::uint32_t id, std::string_view expression);
// The script of the message transport for a reply.
std::string message_reply_script(const BridgeReply& reply, std::uint32_t callback, std::uint32_t error);
// `[1,2,3]`
std::string bytes_as_json_array(const Bytes& bytes);

}  // namespace lomir::bridge
