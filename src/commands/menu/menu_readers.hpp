#pragma once
// Readers of the JSON values menu commands take: kinds, entity references,
// predefined items with their about records, and icons.
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "commands/image/image_arg.hpp"
#include "commands/menu/menu_model.hpp"
#include "platform/platform.hpp"
#include "shell/resource_table.hpp"
#include "util/result.hpp"
#include "util/result_chain.hpp"

namespace lomir::commands::menu {

inline constexpr std::string_view unexpected_kind_text = "unexpected menu item kind";

// "Menu", "MenuItem", "Predefined", "Submenu", "Check" or "Icon".
Result<menu::MenuKind> read_kind(const boost::json::value& v);

// An entity a page holds: [rid, kind].
struct EntityRef {
  std::uint32_t rid = 0;
  menu::MenuKind kind = menu::MenuKind::item;
};
Result<EntityRef> read_entity_ref(const boost::json::value& v);

struct AboutArg {
  platform::AboutInfo info;
  std::optional<ImageArg> icon;
};

// "Copy" or {"Copy": null}; About only as {"About": null} or {"About": record}.
struct PredefinedArg {
  platform::PredefinedAction action = platform::PredefinedAction::separator;
  std::optional<AboutArg> about;
};
Result<PredefinedArg> read_predefined(const boost::json::value& v);

// A system icon name ("Add" or {"Add": null}), else an image argument.
using IconArg = std::variant<std::string, ImageArg>;
Result<IconArg> read_icon(const boost::json::value& v);
Result<menu::MenuIcon> resolve_icon(const IconArg& arg, const shell::ResourceTable& table);

// A member of `object` read by `read`; null counts as absent.
template <typename Read>
auto read_member(const boost::json::object& object, std::string_view key, Read read)
    -> Result<std::optional<typename decltype(read(std::declval<const boost::json::value&>()))::value_type>> {
  using T = typename decltype(read(std::declval<const boost::json::value&>()))::value_type;
  const auto* found = object.if_contains(key);
  if (found == nullptr || found->is_null()) return std::optional<T>();
  return transform(read(*found), [](T value) { return std::optional<T>(std::move(value)); });
}

}  // namespace lomir::commands::menu
