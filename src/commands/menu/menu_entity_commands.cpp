#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "commands/menu/menu_arguments.hpp"
#include "commands/menu/menu_commands.hpp"
#include "util/json.hpp"
#include "util/result_chain.hpp"

namespace lomir::commands::menu {
namespace {

using boost::json::value;
using menu::MenuEntity;

constexpr auto kTextKinds = {MenuKind::submenu, MenuKind::item, MenuKind::predefined, MenuKind::check,
                             MenuKind::icon};
constexpr auto kEnabledKinds = {MenuKind::submenu, MenuKind::item, MenuKind::check, MenuKind::icon};
constexpr auto kAcceleratorKinds = {MenuKind::item, MenuKind::check, MenuKind::icon};
constexpr auto kIconKinds = {MenuKind::submenu, MenuKind::icon};

// A change to `entity` that cannot fail, shown in the bar when it is part of it.
Answer changed(const MenuCall& c, const MenuEntity& entity) {
  c.application.refresh(entity);
  return value(nullptr);
}

Result<Answer> text(const MenuCall& c) {
  return transform(c.entity_arg(kTextKinds), [](const MenuPtr& e) -> Answer { return value(e->text()); });
}

Result<Answer> set_text(const MenuCall& c) {
  auto e = c.entity_arg(kTextKinds);
  if (!e) return std::unexpected(e.error());
  return transform(decode_args<TextArgs>(c.invocation), [&](const TextArgs& args) {
    (*e)->set_text(args.text);
    return changed(c, **e);
  });
}

Result<Answer> is_enabled(const MenuCall& c) {
  return transform(c.entity_arg(kEnabledKinds),
                   [](const MenuPtr& e) -> Answer { return value(e->enabled()); });
}

Result<Answer> set_enabled(const MenuCall& c) {
  auto e = c.entity_arg(kEnabledKinds);
  if (!e) return std::unexpected(e.error());
  return transform(decode_args<EnabledArgs>(c.invocation), [&](const EnabledArgs& args) {
    (*e)->set_enabled(args.enabled);
    return changed(c, **e);
  });
}

Result<Answer> set_accelerator(const MenuCall& c) {
  auto e = c.entity_arg(kAcceleratorKinds);
  if (!e) return std::unexpected(e.error());
  auto args = decode_args<AcceleratorArgs>(c.invocation);
  if (!args) return std::unexpected(args.error());
  return transform((*e)->set_accelerator(args->accelerator), [&] { return changed(c, **e); });
}

Result<Answer> is_checked(const MenuCall& c) {
  return transform(c.rid_arg(MenuKind::check),
                   [](const MenuPtr& e) -> Answer { return value(e->checked()); });
}

Result<Answer> set_checked(const MenuCall& c) {
  auto args = decode_args<CheckedArgs>(c.invocation);
  if (!args) return std::unexpected(args.error());
  return transform(c.lookup({args->rid, MenuKind::check}), [&](const MenuPtr& e) {
    e->set_checked(args->checked);
    return changed(c, *e);
  });
}

Result<Answer> set_icon(const MenuCall& c) {
  auto e = c.entity_arg(kIconKinds);
  if (!e) return std::unexpected(e.error());
  auto args = decode_args<IconArgs>(c.invocation);
  if (!args) return std::unexpected(args.error());
  // None removes both kinds of icon.
  auto resolved =
      args->icon ? resolve_icon(*args->icon, c.table()) : Result<menu::MenuIcon>(menu::MenuIcon{});
  auto set = and_then(resolved, [&](menu::MenuIcon chosen) { return (*e)->set_icon(std::move(chosen)); });
  return transform(set, [&] { return changed(c, **e); });
}

constexpr std::array kCommands{
    MenuCommand{"text", text},
    MenuCommand{"set_text", set_text},
    MenuCommand{"is_enabled", is_enabled},
    MenuCommand{"set_enabled", set_enabled},
    MenuCommand{"set_accelerator", set_accelerator},
    MenuCommand{"is_checked", is_checked},
    MenuCommand{"set_checked", set_checked},
    MenuCommand{"set_icon", set_icon},
};

}  // namespace

std::span<const MenuCommand> entity_commands() { return kCommands; }

}  // namespace lomir::commands::menu
