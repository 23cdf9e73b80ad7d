#pragma once
// Channels: numbered message streams from the shell to one page callback.
// Small messages travel inside a script; large ones are parked in the
// ChannelDataStore and fetched by the page over the scheme.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "bridge/command_group.hpp"
#include "bridge/invocation.hpp"
#include "bridge/page_scripts.hpp"
#include "bridge/request.hpp"
#include "platform/platform.hpp"

namespace lomir::bridge {

inline constexpr std::string_view channel_group_name = "__SHELL_CHANNEL__";
inline constexpr std::string_view channel_id_header = "Shell-Channel-Id";

using ChannelBody = std::variant<JsonReply, BytesReply>;

// Large payloads parked for the page of one web view until it fetches them.
// Ids are random, so one page cannot guess another's; a page that never
// fetches cannot park more than `max_parked_per_webview` at a time.
class ChannelDataStore {
 public:
  static constexpr std::size_t max_parked_per_webview = 1024;
  // Nothing when the web view's page already has the maximum parked.
  std::optional<std::uint32_t> store(std::string webview_label, ChannelBody body);
  // Only the web view it was parked for gets it.
  std::optional<ChannelBody> take(std::string_view webview_label, std::uint32_t id);
  // The page of `webview_label` ended: what it did not fetch goes.
  void drop_page(std::string_view webview_label);

 private:
  struct Parked {
    std::string webview_label;
    ChannelBody body;
  };
  std::mutex mutex_;
  std::map<std::uint32_t, Parked> entries_;
};

class Channel;
// Copies share one message counter; the last copy released sends the end notice.
using ChannelRef = std::shared_ptr<Channel>;

class Channel {
 public:
  Channel(std::shared_ptr<platform::WebView> webview, std::uint32_t callback,
          std::shared_ptr<ChannelDataStore> store);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  std::uint32_t id() const { return callback_; }
  const std::string& webview_label() const { return webview_label_; }
  // False when the script cannot be handed to the web view.
  bool send(ChannelBody body);
  bool send_json(const boost::json::value& value);

 private:
  std::weak_ptr<platform::WebView> webview_;
  std::string webview_label_;
  std::uint32_t callback_;
  std::shared_ptr<ChannelDataStore> store_;
  std::atomic<std::uint64_t> counter_{0};
};

// The callback id of a channel text (`"__CHANNEL__:<id>"`).
Result<std::uint32_t> parse_channel_text(std::string_view text);
// A channel to callback `callback` of the calling page.
ChannelRef open_channel(Invocation& invocation, std::uint32_t callback);
// Reads a channel argument (`"__CHANNEL__:<id>"`) of the invocation.
Result<ChannelRef> read_channel(Invocation& invocation, std::string_view key);

// The `__SHELL_CHANNEL__` group with its one command, `fetch`.
std::shared_ptr<CommandGroup> make_channel_group(std::shared_ptr<ChannelDataStore> store);

}  // namespace lomir::bridge
