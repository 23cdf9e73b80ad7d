#pragma once
// What a page asks to be built: an element of `items`, or the kind and
// options of `new`. Read whole before anything is built, so a bad element
// creates nothing.
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/menu/menu_model.hpp"
#include "commands/menu/menu_readers.hpp"
#include "util/result.hpp"

namespace lomir::commands::menu {

struct ItemDescription {
  // `existing` names an entity the page holds; `menu` comes only from `new`.
  enum class Form { existing, menu, predefined, check, submenu, icon, item } form = Form::item;
  EntityRef existing;
  std::optional<PredefinedArg> predefined;
  std::optional<std::string> id, text, accelerator;
  std::optional<std::uint32_t> handler;  // the channel callback that receives its clicks
  bool enabled = true, checked = false;
  std::optional<IconArg> icon;
  std::vector<ItemDescription> items;
};

// An element of `items`: the first form it fits, in the order existing,
// predefined, check, submenu, icon, plain item.
Result<ItemDescription> read_item_description(const boost::json::value& v);
Result<std::vector<ItemDescription>> read_item_descriptions(const boost::json::value& v);

// The `options` of `new`: every member is read (and must have its type)
// whatever the kind uses.
struct NewOptions {
  std::optional<std::string> id, text, accelerator;
  std::optional<bool> enabled, checked;
  std::optional<PredefinedArg> item;
  std::optional<IconArg> icon;
  std::optional<std::vector<ItemDescription>> items;
};
Result<NewOptions> read_new_options(const boost::json::value& v);

// What `new` of `kind` builds from `options`, with the defaults of absent members.
Result<ItemDescription> describe_new(menu::MenuKind kind, NewOptions options);

}  // namespace lomir::commands::menu
