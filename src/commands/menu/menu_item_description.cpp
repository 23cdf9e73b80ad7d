/*
 * Reads the JSON a page sends into item descriptions. Elements of `items` carry no tag, so
 * `read_item_description` tries the forms in a fixed order, and a member of the wrong type only
 * rules out the forms that use it. The options of `new` are read more strictly: `read_new_options`
 * fails on the first member of the wrong type, and `describe_new` then picks the members its kind
 * uses. Submenus nest by calling back into `read_item_descriptions`.
 */
#include "commands/menu/menu_item_description.hpp"

#include <utility>

#include "bridge/channel.hpp"
#include "util/json.hpp"
#include "util/result_chain.hpp"

namespace lomir::commands::menu {
namespace {

using boost::json::value;
using Form = ItemDescription::Form;

Result<std::uint32_t> read_handler(const value& v) {
  return and_then(json::as_string(v),
                  [](const std::string& text) { return bridge::parse_channel_text(text); });
}

// The optional members every created form shares; false when one has the wrong type.
bool read_common(const boost::json::object& o, ItemDescription& d, bool with_accelerator) {
  // `read_member` gives two layers: the result fails on a wrong type, and the optional inside is
  // empty when the member is absent.
  auto id = read_member(o, "id", json::as_string);
  auto enabled = read_member(o, "enabled", json::as_bool);
  if (!id || !enabled) return false;
  d.id = std::move(*id);
  d.enabled = enabled->value_or(true);
  // Submenus pass false: their `accelerator` and `handler` are not read, so a wrong type there
  // cannot rule the form out.
  if (with_accelerator) {
    auto accelerator = read_member(o, "accelerator", json::as_string);
    auto handler = read_member(o, "handler", read_handler);
    if (!accelerator || !handler) return false;
    d.accelerator = std::move(*accelerator);
    d.handler = *handler;
  }
  return true;
}

// The object forms that create an entity, tried in order; nothing when none fits.
std::optional<ItemDescription> read_created(const boost::json::object& o) {
  ItemDescription d;
  auto text = read_member(o, "text", json::as_string);
  if (o.contains("item")) {
    auto item = read_member(o, "item", read_predefined);
    // Text is optional here but must be a string when given. An `item` that cannot be read falls
    // through to the forms below, which need a text.
    if (item && *item && text) {
      d.form = Form::predefined;
      d.predefined = std::move(*item);
      d.text = std::move(*text);
      return d;
    }
  }
  if (!text || !*text) return std::nullopt;
  d.text = std::move(*text);
  auto checked = read_member(o, "checked", json::as_bool);
  // {"text": "A", "checked": "yes"} fails here because of the type, and with no `items` or `icon`
  // it ends as a plain item. {"text": "A", "checked": false} is a check item, since the member's
  // presence decides, not its value.
  if (checked && *checked && read_common(o, d, true)) {
    d.form = Form::check;
    d.checked = **checked;
    return d;
  }
  auto items = read_member(o, "items", read_item_descriptions);
  if (items && *items) {
    // For a submenu the icon may be absent but not malformed.
    auto icon = read_member(o, "icon", read_icon);
    if (icon && read_common(o, d, false)) {
      d.form = Form::submenu;
      d.items = std::move(**items);
      d.icon = std::move(*icon);
      return d;
    }
  }
  auto icon = read_member(o, "icon", read_icon);
  if (icon && *icon && read_common(o, d, true)) {
    d.form = Form::icon;
    d.icon = std::move(*icon);
    return d;
  }
  // `form` is still `item`, its default.
  if (read_common(o, d, true)) return d;
  return std::nullopt;
}

}  // namespace

Result<ItemDescription> read_item_description(const value& v) {
  if (auto existing = read_entity_ref(v)) {
    ItemDescription d;
    d.form = Form::existing;
    d.existing = *existing;
    return d;
  }
  if (v.is_object())
    if (auto created = read_created(v.get_object())) return std::move(*created);
  return fail("data did not match any variant of untagged enum MenuItemPayloadKind");
}

Result<std::vector<ItemDescription>> read_item_descriptions(const value& v) {
  return json::as_list(v, read_item_description);
}

Result<NewOptions> read_new_options(const value& v) {
  if (!v.is_object()) return std::unexpected(json::type_mismatch(v, "struct NewOptions"));
  const auto& o = v.get_object();
  NewOptions out;
  // Pairs each key with the member it fills; the reading order decides which error is reported
  // when several members are bad.
  const std::pair<std::string_view, std::optional<std::string>*> texts[] = {
      {"id", &out.id}, {"text", &out.text}, {"accelerator", &out.accelerator}};
  for (const auto& [key, slot] : texts) {
    auto got = read_member(o, key, json::as_string);
    if (!got) return std::unexpected(got.error());
    *slot = std::move(*got);
  }
  for (const auto& [key, slot] : {std::pair{"enabled", &out.enabled}, std::pair{"checked", &out.checked}}) {
    auto got = read_member(o, key, json::as_bool);
    if (!got) return std::unexpected(got.error());
    *slot = *got;
  }
  auto item = read_member(o, "item", read_predefined);
  if (!item) return std::unexpected(item.error());
  out.item = std::move(*item);
  auto icon = read_member(o, "icon", read_icon);
  if (!icon) return std::unexpected(icon.error());
  out.icon = std::move(*icon);
  auto items = read_member(o, "items", read_item_descriptions);
  if (!items) return std::unexpected(items.error());
  out.items = std::move(*items);
  return out;
}

Result<ItemDescription> describe_new(menu::MenuKind kind, NewOptions options) {
  using menu::MenuKind;
  // `handler` stays empty: `create` takes the channel from the arguments of `new` and registers it
  // itself.
  ItemDescription d;
  d.id = std::move(options.id);
  d.text = std::move(options.text);
  d.enabled = options.enabled.value_or(true);
  d.accelerator = std::move(options.accelerator);
  d.items = std::move(options.items).value_or(std::vector<ItemDescription>{});
  switch (kind) {
    case MenuKind::menu:
      d.form = Form::menu;
      break;
    case MenuKind::submenu:
      d.form = Form::submenu;
      d.icon = std::move(options.icon);
      break;
    case MenuKind::predefined:
      if (!options.item) return fail("a predefined menu item needs `item`");
      d.form = Form::predefined;
      d.predefined = std::move(options.item);
      break;
    case MenuKind::check:
      d.form = Form::check;
      d.checked = options.checked.value_or(false);
      break;
    case MenuKind::icon:
      d.form = Form::icon;
      // An icon item is given an icon in any case, so an absent one becomes the name "User"; a
      // submenu may go without.
      d.icon = std::move(options.icon).value_or(IconArg(std::string("User")));
      break;
    case MenuKind::item:
      d.form = Form::item;
      break;
  }
  return d;
}

}  // namespace lomir::commands::menu
