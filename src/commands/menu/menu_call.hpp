#pragma once
// One call of a menu command: the invocation, what the group keeps, and the
// lookups and answers the commands share.
#include <boost/json/value.hpp>
#include <initializer_list>

#include "bridge/invocation.hpp"
#include "commands/menu/application_menu.hpp"
#include "commands/menu/menu_channels.hpp"
#include "commands/menu/menu_model.hpp"
#include "commands/menu/menu_readers.hpp"
#include "util/result.hpp"

namespace lomir::commands::menu {

using bridge::Answer;
using menu::MenuKind;
using menu::MenuPtr;

struct MenuCall {
  bridge::Invocation& invocation;
  ApplicationMenu& application;
  MenuChannels& channels;

  shell::App& app() const { return invocation.app(); }
  shell::ResourceTable& table() const { return invocation.webview()->resources; }

  // The entity the page holds under `ref`.
  Result<menu::MenuPtr> lookup(EntityRef ref) const;
  // The entity named by the arguments `rid` and `kind`, which must be one of `kinds`.
  Result<menu::MenuPtr> entity_arg(std::initializer_list<menu::MenuKind> kinds) const;
  // The "Menu" or "Submenu" named by the arguments `rid` and `kind`.
  Result<menu::MenuPtr> container_arg() const;
  // The entity of kind `kind` named by the argument `rid` alone.
  Result<menu::MenuPtr> rid_arg(menu::MenuKind kind) const;

  // `entity` handed to the page under a fresh rid: [rid, id], or with its
  // kind [rid, id, kind].
  Result<boost::json::value> hand_out(const menu::MenuPtr& entity) const;
  Result<boost::json::value> hand_out_with_kind(const menu::MenuPtr& entity) const;
};

// The signature every menu command shares.
using MenuCommandBody = Result<Answer> (*)(const MenuCall& call);

}  // namespace lomir::commands::menu
