/*
 * Finds the entities a command's arguments name in the webview's resource table, and gives
 * entities out to the page as rids. The argument readers decode first and then go through
 * `lookup`, while `hand_out_with_kind` extends the answer of `hand_out`; the first failure becomes
 * the result.
 */
#include "commands/menu/menu_call.hpp"

#include <algorithm>

#include "commands/menu/menu_arguments.hpp"
#include "util/result_chain.hpp"

namespace lomir::commands::menu {

Result<MenuPtr> MenuCall::lookup(EntityRef ref) const {
  // Every kind is one type in the table; an id of another kind is unknown too.
  auto found = table().get<menu::MenuEntity>(ref.rid);
  if (found && (*found)->kind() != ref.kind) return std::unexpected(shell::invalid_resource_id(ref.rid));
  return found;
}

Result<MenuPtr> MenuCall::entity_arg(std::initializer_list<MenuKind> kinds) const {
  auto args = decode_args<EntityArgs>(invocation);
  if (!args) return std::unexpected(args.error());
  // The kind is judged before the table is asked, so a kind outside `kinds` gets this text even
  // when the rid is unknown too.
  if (std::ranges::find(kinds, args->kind) == kinds.end()) return fail(std::string(unexpected_kind_text));
  return lookup({args->rid, args->kind});
}

Result<MenuPtr> MenuCall::container_arg() const { return entity_arg({MenuKind::menu, MenuKind::submenu}); }

Result<MenuPtr> MenuCall::rid_arg(MenuKind kind) const {
  return and_then(decode_args<RidArgs>(invocation), [&](const RidArgs& args) {
    return lookup({args.rid, kind});
  });
}

Result<boost::json::value> MenuCall::hand_out(const MenuPtr& entity) const {
  return transform(table().add(entity), [&](std::uint32_t rid) -> boost::json::value {
    return boost::json::array{rid, boost::json::value(entity->id())};
  });
}

Result<boost::json::value> MenuCall::hand_out_with_kind(const MenuPtr& entity) const {
  return transform(hand_out(entity), [&](boost::json::value pair) {
    // For a check item, [7, "3"] becomes [7, "3", "Check"].
    pair.as_array().emplace_back(menu::menu_kind_name(entity->kind()));
    return pair;
  });
}

}  // namespace lomir::commands::menu
