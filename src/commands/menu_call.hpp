#pragma once
// One call of a menu command: the invocation, what the group keeps, and the
// lookups and answers the commands share.
#include <boost/json/value.hpp>
#include <initializer_list>

#include "bridge/invocation.hpp"
#include "commands/application_menu.hpp"
#include "commands/menu_channels.hpp"
#include "commands/menu_readers.hpp"
#include "shell/menu_model.hpp"
#include "util/result.hpp"

namespace lomir::commands::menu {

using bridge::Answer;
using shell::MenuKind;
using shell::MenuPtr;

struct MenuCall {
  bridge::Invocation& invocation;
  ApplicationMenu& application;
  MenuChannels& channels;

  shell::App& app() const { return invocation.app(); }
  shell::ResourceTable& table() const { return invocation.webview()->resources; }

  // The entity the page holds under `ref`.
  Result<shell::MenuPtr> lookup(EntityRef ref) const;
  // The entity named by the arguments `rid` and `kind`, which must be one of `kinds`.
  Result<shell::MenuPtr> entity_arg(std::initializer_list<shell::MenuKind> kinds) const;
  // The "Menu" or "Submenu" named by the arguments `rid` and `kind`.
  Result<shell::MenuPtr> container_arg() const;
  // The entity of kind `kind` named by the argument `rid` alone.
  Result<shell::MenuPtr> rid_arg(shell::MenuKind kind) const;

  // `entity` handed to the page under a fresh rid: [rid, id], or with its
  // kind [rid, id, kind].
  Result<boost::json::value> hand_out(const shell::MenuPtr& entity) const;
  Result<boost::json::value> hand_out_with_kind(const shell::MenuPtr& entity) const;
};

// The signature every menu command shares.
using MenuCommandBody = Result<Answer> (*)(const MenuCall& call);

}  // namespace lomir::commands::menu
