#pragma once
// Where the clicks of menu entities go: the channel each entity id was
// registered with, bounded per page and dropped when its page ends.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/channel.hpp"
#include "commands/menu/menu_model.hpp"
#include "util/result.hpp"

namespace lomir::commands::menu {

class MenuChannels {
 public:
  // Channels of live entities one page may have registered at once.
  static constexpr std::size_t max_per_webview = 4096;

  // Sends `entity`'s clicks to `channel` from now on; the channel registered
  // before under the same id ends.
  Result<void> set(const menu::MenuPtr& entity, bridge::ChannelRef channel);
  // Sends `id` to the channel registered for it, if any (main thread).
  void deliver(const std::string& id);
  // The page of `webview_label` ended: its channels end, clicks on their
  // items reach nobody.
  void end_page(const std::string& webview_label);

 private:
  struct ClickRoute {
    bridge::ChannelRef channel;
    // Every entity registered under the id: ids may repeat, and a click on
    // any of them still reaches the channel.
    std::vector<std::weak_ptr<menu::MenuEntity>> entities;
  };
  std::size_t count_for(const std::string& webview_label) const;

  mutable std::mutex mutex_;
  std::map<std::string, ClickRoute, std::less<>> routes_;
};

}  // namespace lomir::commands::menu
