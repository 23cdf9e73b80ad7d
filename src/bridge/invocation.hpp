#pragma once
// One call of a group command as its handler sees it: who called, the
// arguments, and the one answer it owes.
#include <boost/json/value.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/reply.hpp"
#include "bridge/request.hpp"
#include "shell/app.hpp"
#include "util/result.hpp"

namespace lomir::bridge {

// What a successful command answers: a JSON value, ready JSON text, or bytes.
using Answer = std::variant<boost::json::value, JsonReply, BytesReply>;

class Invocation {
 public:
  Invocation(shell::App& app, std::shared_ptr<BridgeRequest> request,
             std::shared_ptr<shell::WebViewEntry> webview, std::string group, std::string command,
             std::shared_ptr<ReplyHandle> reply);

  shell::App& app() const { return *app_; }
  const BridgeRequest& request() const { return *request_; }
  const std::string& group() const { return group_; }
  const std::string& command() const { return command_; }
  const std::shared_ptr<shell::WebViewEntry>& webview() const { return webview_; }

  // The raw payload member for `key`: nullptr when missing (or null, for
  // optional arguments); errors are already wrapped for the page.
  Result<const boost::json::value*> member(std::string_view key, bool required);
  // The payload's JSON text when it arrived as text (for direct readers).
  std::optional<std::string_view> payload_text() const;

  template <typename Read>
  auto required(std::string_view key, Read read)
      -> Result<typename decltype(read(std::declval<const boost::json::value&>()))::value_type> {
    auto found = member(key, true);
    if (!found) return std::unexpected(found.error());
    auto value = read(**found);
    if (!value) return std::unexpected(wrap(key, value.error().message));
    return std::move(*value);
  }
  // "invalid args `key` for command `cmd`: inner"
  Error wrap(std::string_view key, std::string_view inner) const;

  void answer(Result<Answer> result);
  void reject(std::string message);

 private:
  const boost::json::value& payload();

  shell::App* app_;
  std::shared_ptr<BridgeRequest> request_;
  std::shared_ptr<shell::WebViewEntry> webview_;
  std::string group_;
  std::string command_;
  std::shared_ptr<ReplyHandle> reply_;
  std::shared_ptr<boost::json::value> parsed_;  // lazily parsed JsonText payload
};

}  // namespace lomir::bridge
