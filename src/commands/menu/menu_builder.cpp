/*
 * Turns item descriptions into live menu entities, nested items included. build_entity creates one
 * entity through entity_for and then connects its handler; containers go through with_items, which
 * calls build_entity again for each child. Children are therefore complete, handlers and all,
 * before they are appended. The first failure ends the build and is returned in place of the
 * entity.
 */
#include "commands/menu/menu_builder.hpp"

#include <utility>

#include "bridge/channel.hpp"
#include "util/result_chain.hpp"

namespace lomir::commands::menu {
namespace {

using menu::MenuEntity;
using Form = ItemDescription::Form;

Result<MenuPtr> build_predefined(const MenuCall& call, const PredefinedArg& predefined,
                                 std::optional<std::string> text) {
  std::optional<platform::AboutInfo> about;
  if (predefined.about) {
    about = predefined.about->info;
    if (predefined.about->icon) {
      auto image = resolve_image(*predefined.about->icon, call.table());
      if (!image) return std::unexpected(image.error());
      // Stores a copy of the image record in the about info rather than the shared pointer from
      // the lookup.
      about->icon = **image;
    }
  }
  return MenuEntity::make_predefined(predefined.action, std::move(text), std::move(about),
                                     call.app().context().package.name);
}

// The icon a description names; none when it names none.
Result<menu::MenuIcon> icon_of(const MenuCall& call, const ItemDescription& d) {
  // A missing icon is a success with an empty MenuIcon, so callers need no separate path for it.
  if (!d.icon) return menu::MenuIcon{};
  return resolve_icon(*d.icon, call.table());
}

Result<MenuPtr> with_items(const MenuCall& call, MenuPtr container, const ItemDescription& d) {
  // Items are appended in the order described. If the third of five fails, the rest are not built
  // and the container with its first two is not returned.
  for (const auto& item : d.items) {
    auto built = build_entity(call, item);
    if (!built) return built;
    if (auto placed = container->append(*built); !placed) return std::unexpected(placed.error());
  }
  return container;
}

Result<MenuPtr> entity_for(const MenuCall& call, const ItemDescription& d) {
  // Missing text becomes empty for ordinary entries. The predefined case passes d.text itself, so
  // there absent text stays distinct from empty text.
  const std::string text = d.text.value_or("");
  switch (d.form) {
    case Form::existing:
      // A reference to a whole menu is refused before any lookup; submenus and single entries may
      // be reused.
      if (d.existing.kind == menu::MenuKind::menu) return fail(std::string(unexpected_kind_text));
      return call.lookup(d.existing);
    case Form::menu:
      return with_items(call, MenuEntity::make_menu(d.id), d);
    case Form::submenu: {
      auto icon = icon_of(call, d);
      if (!icon) return std::unexpected(icon.error());
      auto submenu = MenuEntity::make_submenu(d.id, text, d.enabled, std::move(*icon));
      if (!submenu) return submenu;
      return with_items(call, std::move(*submenu), d);
    }
    case Form::predefined:
      // Relies on the description having `predefined` set whenever its form says so.
      return build_predefined(call, *d.predefined, d.text);
    case Form::check:
      return MenuEntity::make_check(d.id, text, d.enabled, d.checked, d.accelerator);
    case Form::icon:
      return and_then(icon_of(call, d), [&](menu::MenuIcon icon) {
        return MenuEntity::make_icon(d.id, text, d.enabled, std::move(icon), d.accelerator);
      });
    case Form::item:
      return MenuEntity::make_item(d.id, text, d.enabled, d.accelerator);
  }
  return fail(std::string(unexpected_kind_text));
}

}  // namespace

Result<MenuPtr> build_entity(const MenuCall& call, const ItemDescription& description) {
  auto built = entity_for(call, description);
  // A failed build returns before a channel is opened. Without a handler the entity is returned as
  // it is, with no route set.
  if (!built || !description.handler) return built;
  // The route is set on the finished entity, and existing entities named by reference get theirs
  // here too. If setting it fails, the caller receives the error and not the entity.
  if (auto routed = call.channels.set(*built, bridge::open_channel(call.invocation, *description.handler));
      !routed)
    return std::unexpected(routed.error());
  return built;
}

}  // namespace lomir::commands::menu
