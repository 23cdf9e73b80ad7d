/*
 * Reads and changes the text, enabled and checked state, accelerator and icon of one entity. The
 * commands get the entity through `MenuCall`, which refuses kinds that do not have the property,
 * and the setters decode the new value from the arguments. Successful changes end in `changed`,
 * which refreshes the application menu and answers null; the readers answer the value itself.
 */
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

// `auto` deduces `std::initializer_list` here, and the arrays behind these namespace-scope lists
// live as long as the program, so the lists can be passed to `entity_arg` by value.
// `MenuKind::menu` is in none of them.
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
  // The entity comes first, so an unsuitable kind is reported before a bad `text`.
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
  // A refused accelerator leaves the entity as it was, so the refresh runs only on success.
  return transform((*e)->set_accelerator(args->accelerator), [&] { return changed(c, **e); });
}

Result<Answer> is_checked(const MenuCall& c) {
  return transform(c.rid_arg(MenuKind::check),
                   [](const MenuPtr& e) -> Answer { return value(e->checked()); });
}

Result<Answer> set_checked(const MenuCall& c) {
  // `rid` and `checked` are decoded together; no kind is asked for because only check items
  // qualify, and `lookup` treats a rid of another kind as unknown.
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
  // Two checks can stop this: resolving what the page named, and the model's test of the image
  // size. Either way the entity keeps its old icon and the bar is not refreshed.
  auto set = and_then(resolved, [&](menu::MenuIcon chosen) { return (*e)->set_icon(std::move(chosen)); });
  return transform(set, [&] { return changed(c, **e); });
}

}  // namespace

void add_entity_commands(bridge::CommandTable& group, const MenuHandlerOf& handler) {
  using enum bridge::DefaultGrant;
  group.sync("text", handler(text), granted)
      .sync("set_text", handler(set_text), granted)
      .sync("is_enabled", handler(is_enabled), granted)
      .sync("set_enabled", handler(set_enabled), granted)
      .sync("set_accelerator", handler(set_accelerator), granted)
      .sync("is_checked", handler(is_checked), granted)
      .sync("set_checked", handler(set_checked), granted)
      .sync("set_icon", handler(set_icon), granted);
}

}  // namespace lomir::commands::menu
