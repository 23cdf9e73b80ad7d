/*
 * Declares, for each command, which JSON keys it takes and which reader turns each key into a
 * typed member. Every struct carries a static `fields` tuple tying members to keys, and
 * decode_args is given the struct type to produce a filled value. Commands receive plain data:
 * references, icons and shortcuts are still descriptions here, to be resolved by later steps.
 */
#pragma once
// The arguments of the `menu` commands. A command decodes each struct where
// it used to read those keys: some read arguments after looking an entity
// up, and which failure a page sees first follows that order.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/arguments.hpp"
#include "commands/geometry_json.hpp"
#include "commands/menu/menu_item_description.hpp"
#include "commands/menu/menu_readers.hpp"
#include "util/json.hpp"

namespace lomir::commands::menu {

using bridge::arg;
using bridge::decode_args;
using bridge::RidArgs;

// `rid` and `kind`: an entity reference given as two keys.
struct EntityArgs {
  // The initial values here and in the other structs are placeholders until decoding fills them; a
  // rid of 0 is not a marker for "none".
  std::uint32_t rid = 0;
  menu::MenuKind kind = menu::MenuKind::menu;
  static constexpr auto fields =
      std::tuple{arg<&EntityArgs::rid>("rid", json::as_u32), arg<&EntityArgs::kind>("kind", read_kind)};
};

struct NewArgs {
  menu::MenuKind kind = menu::MenuKind::menu;
  // Optional, so a new entity can be requested with its kind alone.
  std::optional<NewOptions> options;
  static constexpr auto fields =
      std::tuple{arg<&NewArgs::kind>("kind", read_kind), arg<&NewArgs::options>("options", read_new_options)};
};

struct ItemsArgs {
  // Full descriptions rather than references, so one call can carry several entries, nested ones
  // included.
  std::vector<ItemDescription> items;
  static constexpr auto fields = std::tuple{arg<&ItemsArgs::items>("items", read_item_descriptions)};
};

struct PositionArgs {
  std::uint64_t position = 0;
  static constexpr auto fields = std::tuple{arg<&PositionArgs::position>("position", json::as_u64)};
};

struct ItemArgs {
  // The whole reference sits under the single key `item`, unlike EntityArgs, which spreads it over
  // two keys.
  EntityRef item;
  static constexpr auto fields = std::tuple{arg<&ItemArgs::item>("item", read_entity_ref)};
};

struct IdArgs {
  std::string id;
  static constexpr auto fields = std::tuple{arg<&IdArgs::id>("id", json::as_string)};
};

struct TextArgs {
  std::string text;
  static constexpr auto fields = std::tuple{arg<&TextArgs::text>("text", json::as_string)};
};

struct EnabledArgs {
  bool enabled = false;
  static constexpr auto fields = std::tuple{arg<&EnabledArgs::enabled>("enabled", json::as_bool)};
};

struct AcceleratorArgs {
  // Still the raw text; its syntax is not checked by this reader. An empty optional is distinct
  // from an empty string.
  std::optional<std::string> accelerator;
  static constexpr auto fields =
      std::tuple{arg<&AcceleratorArgs::accelerator>("accelerator", json::as_string)};
};

struct CheckedArgs {
  // No kind travels with the rid, so the command has to supply the one it expects.
  std::uint32_t rid = 0;
  bool checked = false;
  static constexpr auto fields = std::tuple{arg<&CheckedArgs::rid>("rid", json::as_u32),
                                            arg<&CheckedArgs::checked>("checked", json::as_bool)};
};

struct IconArgs {
  // Names an icon without loading it; resolving it needs the resource table, which these readers
  // are not given.
  std::optional<IconArg> icon;
  static constexpr auto fields = std::tuple{arg<&IconArgs::icon>("icon", read_icon)};
};

// `window`: absent or null means the caller's window.
struct PopupArgs {
  std::optional<std::string> window;
  // Kept in the page's own form, because turning it into logical units takes the scale factor of
  // the target window.
  std::optional<PagePosition> at;
  static constexpr auto fields = std::tuple{arg<&PopupArgs::window>("window", json::as_string),
                                            arg<&PopupArgs::at>("at", position_from_json)};
};

// The rid is looked up as a menu by the command, so the page sends no kind. A missing `window`
// falls back to the caller's.
struct WindowMenuArgs {
  std::uint32_t rid = 0;
  std::optional<std::string> window;
  static constexpr auto fields = std::tuple{arg<&WindowMenuArgs::rid>("rid", json::as_u32),
                                            arg<&WindowMenuArgs::window>("window", json::as_string)};
};

}  // namespace lomir::commands::menu
