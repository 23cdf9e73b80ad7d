#include "bridge/channel.hpp"

#include <fmt/format.h>

#include "bridge/reply.hpp"
#include "util/json.hpp"

namespace lomir::bridge {
namespace {
std::atomic<std::uint32_t> next_data_id{0};
constexpr std::size_t inline_json_limit = 8192;
constexpr std::size_t inline_bytes_limit = 1024;
}  // namespace

std::uint32_t ChannelDataStore::store(ChannelBody body) {
  std::uint32_t id = next_data_id.fetch_add(1);
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(id, std::move(body));
  return id;
}

std::optional<ChannelBody> ChannelDataStore::take(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  ChannelBody body = std::move(it->second);
  entries_.erase(it);
  return body;
}

Channel::Channel(std::shared_ptr<platform::WebView> webview, std::uint32_t callback,
                 std::shared_ptr<ChannelDataStore> store)
    : webview_(webview), callback_(callback), store_(std::move(store)) {}

Channel::~Channel() {
  if (auto webview = webview_.lock())
    webview->evaluate(run_callback_script(callback_, fmt::format("{{ end: true, index: {} }}", counter_.load())));
}

bool Channel::send(ChannelBody body) {
  auto webview = webview_.lock();
  if (!webview) return false;
  std::uint64_t index = counter_.fetch_add(1);
  std::string script;
  if (const auto* j = std::get_if<JsonReply>(&body); j && j->json.size() < inline_json_limit) {
    script = run_callback_script(callback_, fmt::format("{{ message: {}, index: {} }}", j->json, index));
  } else if (const auto* b = std::get_if<BytesReply>(&body); b && b->bytes.size() < inline_bytes_limit) {
    script = run_callback_script(
        callback_, fmt::format("{{ message: new Uint8Array({}).buffer, index: {} }}",
                               bytes_as_json_array(b->bytes), index));
  } else {
    std::uint32_t data_id = store_->store(std::move(body));
    script = fmt::format(
        "window.__SHELL_INTERNALS__.invoke('{}', null, {{ headers: {{ '{}': '{}' }} }}).then((response) "
        "=> window.__SHELL_INTERNALS__.runCallback({}, {{ message: response, index: {} }})).catch("
        "console.error)",
        channel_fetch_command, channel_id_header, data_id, callback_, index);
  }
  webview->evaluate(std::move(script));
  return true;
}

bool Channel::send_json(const boost::json::value& value) { return send(JsonReply{json::dump(value)}); }

Result<ChannelRef> read_channel(Invocation& invocation, std::string_view key) {
  auto text = invocation.required(key, json::as_string);
  if (!text) return std::unexpected(text.error());
  constexpr std::string_view prefix = "__CHANNEL__:";
  std::optional<std::uint32_t> id;
  if (std::string_view(*text).starts_with(prefix)) id = parse_u32_text(std::string_view(*text).substr(prefix.size()));
  if (!id)
    return fail(fmt::format("invalid channel value `{}`, expected a string in the `__CHANNEL__:ID` format",
                            *text));
  auto store = invocation.app().state<ChannelDataStore>();
  return std::make_shared<Channel>(invocation.webview()->native, *id, store);
}

std::shared_ptr<shell::CommandGroup> make_channel_group(std::shared_ptr<ChannelDataStore> store) {
  auto group = std::make_shared<CommandTable>(std::string(channel_group_name));
  group->sync("fetch", [store](Invocation& invocation) -> Result<Answer> {
    auto header = invocation.request().headers.get(channel_id_header);
    std::optional<std::uint32_t> id;
    if (header && is_visible_text(*header)) id = parse_u32_text(*header);
    if (!id) return fail("missing channel id header");
    auto body = store->take(*id);
    if (!body) return fail("data not found");
    return std::visit([](auto& b) -> Answer { return std::move(b); }, *body);
  });
  return group;
}

}  // namespace lomir::bridge
