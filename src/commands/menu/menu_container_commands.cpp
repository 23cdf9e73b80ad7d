/*
 * Builds menus for the page, places and removes their children, and reads them back. The commands
 * decode their arguments into references or descriptions, work on the entities through the model's
 * own methods, and answer with rids from `MenuCall` or with null. Those that change a container
 * refresh the application menu afterwards, so a menu shown in the bar follows. `append`, `prepend`
 * and `insert` share one routine and differ only in the position they use.
 */
#include <cstddef>
#include <utility>

#include "bridge/channel.hpp"
#include "commands/menu/menu_arguments.hpp"
#include "commands/menu/menu_builder.hpp"
#include "commands/menu/menu_commands.hpp"
#include "util/json.hpp"
#include "util/result_chain.hpp"

namespace lomir::commands::menu {
namespace {

using boost::json::value;

Result<Answer> create(const MenuCall& c) {
  auto args = decode_args<NewArgs>(c.invocation);
  if (!args) return std::unexpected(args.error());
  auto channel = bridge::read_channel(c.invocation, "handler");
  if (!channel) return std::unexpected(channel.error());
  auto made = and_then(describe_new(args->kind, std::move(args->options).value_or(NewOptions{})),
                       [&](const ItemDescription& d) { return build_entity(c, d); });
  if (!made) return std::unexpected(made.error());
  // Every kind routes its id, containers included.
  if (auto routed = c.channels.set(*made, std::move(*channel)); !routed)
    return std::unexpected(routed.error());
  // Handing out comes last, so an entity whose handler was refused gets no rid. If this step
  // fails, the route expires with the entity: the channels hold entities weakly and drop dead
  // routes at the next `set`.
  return c.hand_out(*made);
}

enum class Place { append, prepend, insert };

// Builds and places the elements one by one; the first failure stops the
// rest, and what was placed before it stays.
Result<Answer> place(const MenuCall& c, Place how) {
  auto container = c.container_arg();
  if (!container) return std::unexpected(container.error());
  // The whole list is decoded before the first item is built; a malformed element therefore places
  // nothing, unlike a failure in the loop below.
  auto descriptions = decode_args<ItemsArgs>(c.invocation);
  if (!descriptions) return std::unexpected(descriptions.error());
  std::size_t position = 0;
  if (how == Place::insert) {
    auto given = decode_args<PositionArgs>(c.invocation);
    if (!given) return std::unexpected(given.error());
    position = std::size_t(given->position);
  }
  Result<void> outcome;
  for (std::size_t k = 0; k < descriptions->items.size() && outcome; ++k) {
    outcome = and_then(build_entity(c, descriptions->items[k]), [&](const menu::MenuPtr& item) {
      switch (how) {
        case Place::append:
          return (*container)->append(item);
        case Place::prepend:
          return (*container)->prepend(item);
        case Place::insert:
          // Adding k keeps the given order: a, b, c inserted at 1 land at 1, 2 and 3. Prepending
          // one by one at 0 reverses it, so a, b, c end up as c, b, a.
          return (*container)->insert(item, position + k);
      }
      return Result<void>{};
    });
  }
  // Runs after a failure too, since the items placed before it stay.
  c.application.refresh(**container);
  return transform(outcome, []() -> Answer { return value(nullptr); });
}

Result<Answer> append(const MenuCall& c) { return place(c, Place::append); }
Result<Answer> prepend(const MenuCall& c) { return place(c, Place::prepend); }
Result<Answer> insert(const MenuCall& c) { return place(c, Place::insert); }

Result<Answer> remove(const MenuCall& c) {
  auto container = c.container_arg();
  if (!container) return std::unexpected(container.error());
  auto ref = decode_args<ItemArgs>(c.invocation);
  if (!ref) return std::unexpected(ref.error());
  // A top-level menu is never placed as a child, so it is refused before the table is asked.
  if (ref->item.kind == menu::MenuKind::menu) return fail(std::string(unexpected_kind_text));
  auto item = c.lookup(ref->item);
  if (!item) return std::unexpected(item.error());
  // Matched by identity, not by id, so a sibling that repeats the id stays.
  if (auto removed = (*container)->remove(**item); !removed) return std::unexpected(removed.error());
  c.application.refresh(**container);
  return value(nullptr);
}

Result<Answer> remove_at(const MenuCall& c) {
  auto container = c.container_arg();
  if (!container) return std::unexpected(container.error());
  auto position = decode_args<PositionArgs>(c.invocation);
  if (!position) return std::unexpected(position.error());
  auto removed = (*container)->remove_at(std::size_t(position->position));
  // A position past the end answers null rather than an error, and leaves the bar alone.
  if (!removed) return value(nullptr);
  c.application.refresh(**container);
  return c.hand_out_with_kind(removed);
}

Result<Answer> items(const MenuCall& c) {
  auto container = c.container_arg();
  if (!container) return std::unexpected(container.error());
  boost::json::array out;
  for (const auto& child : (*container)->items()) {
    // Each child gets a fresh rid on every call, so calling this twice on two children gives the
    // page four rids.
    auto handed = c.hand_out_with_kind(child);
    if (!handed) return std::unexpected(handed.error());
    out.push_back(std::move(*handed));
  }
  return value(std::move(out));
}

Result<Answer> get(const MenuCall& c) {
  auto container = c.container_arg();
  if (!container) return std::unexpected(container.error());
  auto id = decode_args<IdArgs>(c.invocation);
  if (!id) return std::unexpected(id.error());
  auto found = (*container)->find(id->id);
  if (!found) return value(nullptr);
  return c.hand_out_with_kind(found);
}

Result<Answer> create_default(const MenuCall& c) {
  return and_then(c.application.build_default(),
                  [&](const menu::MenuPtr& menu) -> Result<Answer> { return c.hand_out(menu); });
}

}  // namespace

void add_container_commands(bridge::CommandTable& group, const MenuHandlerOf& handler) {
  using enum bridge::DefaultGrant;
  group.sync("new", handler(create), granted)
      .sync("append", handler(append), granted)
      .sync("prepend", handler(prepend), granted)
      .sync("insert", handler(insert), granted)
      .sync("remove", handler(remove), granted)
      .sync("remove_at", handler(remove_at), granted)
      .sync("items", handler(items), granted)
      .sync("get", handler(get), granted)
      .sync("create_default", handler(create_default), granted);
}

}  // namespace lomir::commands::menu
