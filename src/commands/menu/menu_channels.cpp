#include "commands/menu/menu_channels.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace lomir::commands::menu {

Result<void> MenuChannels::set(const menu::MenuPtr& entity, bridge::ChannelRef channel) {
  // Ended channels tell their page so; that happens after the lock is released.
  bridge::ChannelRef replaced;
  std::vector<ClickRoute> gone;
  std::lock_guard lock(mutex_);
  // An entity nothing holds any more can never be clicked; a route whose
  // entities are all gone goes.
  for (auto it = routes_.begin(); it != routes_.end();) {
    std::erase_if(it->second.entities, [](const auto& held) { return held.expired(); });
    if (it->second.entities.empty()) {
      gone.push_back(std::move(it->second));
      it = routes_.erase(it);
    } else {
      ++it;
    }
  }
  if (!routes_.contains(entity->id()) && count_for(channel->webview_label()) >= max_per_webview)
    return fail(fmt::format("too many menu handlers: a page may register at most {}", max_per_webview));
  auto& route = routes_[entity->id()];
  replaced = std::exchange(route.channel, std::move(channel));
  const bool known = std::ranges::any_of(route.entities, [&](const auto& held) {
    return !held.owner_before(entity) && !entity.owner_before(held);
  });
  if (!known) route.entities.push_back(entity);
  return {};
}

void MenuChannels::deliver(const std::string& id) {
  // Sending evaluates a script in the page: never under the lock.
  bridge::ChannelRef channel;
  {
    std::lock_guard lock(mutex_);
    if (auto it = routes_.find(id); it != routes_.end()) channel = it->second.channel;
  }
  if (channel) (void)channel->send_json(boost::json::value(id));
}

void MenuChannels::end_page(const std::string& webview_label) {
  std::vector<ClickRoute> ended;  // released after the lock, like those of `set`
  std::lock_guard lock(mutex_);
  for (auto it = routes_.begin(); it != routes_.end();) {
    if (it->second.channel->webview_label() == webview_label) {
      ended.push_back(std::move(it->second));
      it = routes_.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t MenuChannels::count_for(const std::string& webview_label) const {
  return static_cast<std::size_t>(std::ranges::count_if(
      routes_, [&](const auto& entry) { return entry.second.channel->webview_label() == webview_label; }));
}

}  // namespace lomir::commands::menu
