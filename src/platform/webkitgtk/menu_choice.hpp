#pragma once
// What a chosen menu entry does, whichever toolkit drew the menu: an item,
// check or icon entry tells the page (through the platform's activation),
// a predefined one acts on its window or the application.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/platform.hpp"
#include "platform/webkitgtk/menu_content.hpp"
#include "platform/webkitgtk/toolkit_window.hpp"

namespace lomir::platform::webkitgtk {

// An entry as its native item or action keeps it.
struct MenuChoice {
  std::shared_ptr<const MenuServices> services;
  MenuEntry::Kind kind = MenuEntry::Kind::item;
  std::uint64_t token = 0;
  PredefinedAction action = PredefinedAction::separator;
  std::optional<AboutInfo> about;  // a predefined About entry's record

  // The choice of `entry`, whose menu reaches out through `services`.
  static MenuChoice of(const MenuEntry& entry, std::shared_ptr<const MenuServices> services);

  // Does what choosing the entry does, in `window`, the menu's (null once
  // it is gone). Main thread.
  void run(ToolkitWindow* window) const;
};

}  // namespace lomir::platform::webkitgtk
