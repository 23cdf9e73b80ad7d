/*
 * Sends numbered messages to one page callback, small ones inside the script and large ones
 * through a store. For a large body the script carries only an id, with which the page calls the
 * fetch command; that call takes the body out of the store. Each script has an index because a
 * fetched message can arrive after a later small one. The store is shared between the channels and
 * the fetch handler, and its mutex guards the entries.
 */
#include "bridge/channel.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "bridge/command_table.hpp"
#include "bridge/reply.hpp"
#include "util/json.hpp"
#include "util/random.hpp"

namespace lomir::bridge {
namespace {
// Both limits are exclusive: 8191 bytes of JSON go inline, 8192 are parked. Raw bytes have the
// lower limit because each can take four characters as an array element, as in "255,".
constexpr std::size_t inline_json_limit = 8192;
constexpr std::size_t inline_bytes_limit = 1024;
}  // namespace

std::optional<std::uint32_t> ChannelDataStore::store(std::string webview_label, ChannelBody body) {
  std::lock_guard lock(mutex_);
  // Counted under the same lock as the insertion, so two threads cannot both take the last place.
  // With 1023 parked one more fits, and the next is refused.
  const auto parked = std::ranges::count_if(
      entries_, [&](const auto& entry) { return entry.second.webview_label == webview_label; });
  if (static_cast<std::size_t>(parked) >= max_parked_per_webview) return std::nullopt;
  for (;;) {
    std::uint32_t id = random_u32();
    if (entries_.try_emplace(id, Parked{std::move(webview_label), std::move(body)}).second) return id;
  }
}

std::optional<ChannelBody> ChannelDataStore::take(std::string_view webview_label, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  // Another view's id gets the same answer as an unknown one, and the entry stays for its owner.
  if (it == entries_.end() || it->second.webview_label != webview_label) return std::nullopt;
  ChannelBody body = std::move(it->second.body);
  entries_.erase(it);
  return body;
}

void ChannelDataStore::drop_page(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.webview_label == webview_label; });
}

// A null web view is accepted; send then returns false. The label is copied so that it can be read
// after the view has gone.
Channel::Channel(std::shared_ptr<platform::WebView> webview, std::uint32_t callback,
                 std::shared_ptr<ChannelDataStore> store)
    : webview_(webview),
      webview_label_(webview ? webview->label() : std::string()),
      callback_(callback),
      store_(std::move(store)) {}

Channel::~Channel() {
  // The notice carries the next free index. After messages 0, 1 and 2 it says 3, which tells the
  // page what must come before the end.
  if (auto webview = webview_.lock())
    webview->evaluate_in_local_page(
        run_callback_script(callback_, fmt::format("{{ end: true, index: {} }}", counter_.load())));
}

bool Channel::send(ChannelBody body) {
  auto webview = webview_.lock();
  if (!webview) return false;
  // fetch_add returns the old value, so numbering starts at 0 and concurrent senders get different
  // numbers.
  std::uint64_t index = counter_.fetch_add(1);
  std::string script;
  if (const auto* j = std::get_if<JsonReply>(&body); j && j->json.size() < inline_json_limit) {
    script = run_callback_script(callback_, fmt::format("{{ message: {}, index: {} }}", j->json, index));
  } else if (const auto* b = std::get_if<BytesReply>(&body); b && b->bytes.size() < inline_bytes_limit) {
    script = run_callback_script(callback_, fmt::format("{{ message: new Uint8Array({}).buffer, index: {} }}",
                                                        bytes_as_json_array(b->bytes), index));
  } else {
    auto data_id = store_->store(webview_label_, std::move(body));
    if (!data_id) return false;
    script = fmt::format(
        "window.__SHELL_INTERNALS__.invoke('{}', null, {{ headers: {{ '{}': '{}' }} }}).then((response) "
        "=> window.__SHELL_INTERNALS__.runCallback({}, {{ message: response, index: {} }})).catch("
        "console.error)",
        channel_fetch_command, channel_id_header, *data_id, callback_, index);
  }
  webview->evaluate_in_local_page(std::move(script));
  // True means that the script was handed over, not that the page has run it or fetched the body.
  return true;
}

bool Channel::send_json(const boost::json::value& value) { return send(JsonReply{json::dump(value), true}); }

// For example, "__CHANNEL__:42" gives 42, while "42" without the prefix is an error.
Result<std::uint32_t> parse_channel_text(std::string_view text) {
  constexpr std::string_view prefix = "__CHANNEL__:";
  std::optional<std::uint32_t> id;
  if (text.starts_with(prefix)) id = parse_u32_text(text.substr(prefix.size()));
  if (!id)
    return fail(
        fmt::format("invalid channel value `{}`, expected a string in the `__CHANNEL__:ID` format", text));
  return *id;
}

ChannelRef open_channel(Invocation& invocation, std::uint32_t callback) {
  // This must be the same store that make_channel_group was given, or fetch would not find what
  // the channel parks.
  return std::make_shared<Channel>(invocation.webview()->native, callback,
                                   invocation.app().state<ChannelDataStore>());
}

Result<ChannelRef> read_channel(Invocation& invocation, std::string_view key) {
  auto text = invocation.required(key, json::as_string);
  if (!text) return std::unexpected(text.error());
  auto id = parse_channel_text(*text);
  if (!id) return std::unexpected(id.error());
  return open_channel(invocation, *id);
}

namespace {
class ChannelGroup final : public CommandTable {
 public:
  explicit ChannelGroup(std::shared_ptr<ChannelDataStore> store)
      : CommandTable(std::string(channel_group_name)), store_(std::move(store)) {}
  void on_page_ended(shell::App&, const std::string& webview_label) override {
    // Otherwise the old page's leftovers would count against the limit of the page that replaces
    // it.
    store_->drop_page(webview_label);
  }
  // Its one command is never checked against the access tables, so the
  // permission catalogue holds nothing of it.
  config::GroupCommands commands() const override { return CommandGroup::commands(); }

 private:
  std::shared_ptr<ChannelDataStore> store_;
};
}  // namespace

std::shared_ptr<CommandGroup> make_channel_group(std::shared_ptr<ChannelDataStore> store) {
  auto group = std::make_shared<ChannelGroup>(store);
  group->sync("fetch", [store](Invocation& invocation) -> Result<Answer> {
    auto header = invocation.request().headers.get(channel_id_header);
    std::optional<std::uint32_t> id;
    if (header && is_visible_text(*header)) id = parse_u32_text(*header);
    if (!id) return fail("missing channel id header");
    // The label comes from the invocation, not from the page, so a page can only ask for its own
    // data. Taking removes the entry, and a second fetch with the same id fails.
    auto body = store->take(invocation.webview()->label, *id);
    if (!body) return fail("data not found");
    return std::visit([](auto& b) -> Answer { return std::move(b); }, *body);
  });
  return group;
}

}  // namespace lomir::bridge
