/*
 * Keeps the menu bar in step with the installed menu and carries clicks from the bar back to page
 * channels. Changes to the current menu end in show_current, which hands the platform a fresh
 * snapshot and a callback leading to activate.
 */
#include "commands/menu/application_menu.hpp"

#include <vector>

#include "util/result_chain.hpp"

namespace lomir::commands::menu {

using menu::MenuKind;
using menu::MenuPtr;

Result<MenuPtr> ApplicationMenu::build_default() const {
  const auto& context = app_.context();
  return menu::build_default_menu({context.package.name, context.package.version.text(),
                                   context.settings.copyright, context.settings.publisher});
}

Result<void> ApplicationMenu::install_default() {
  return transform(build_default(), [this](const MenuPtr& menu) {
    state_.install(menu);
    for (const auto& record : app_.settings().windows) state_.record_window_menu(record.label, menu);
    show_current();
  });
}

// The old menu is taken out before the new one goes in, so the value returned is the former menu,
// possibly null.
MenuPtr ApplicationMenu::replace(const MenuPtr& menu) {
  auto previous = state_.uninstall_current();
  state_.install(menu);
  show_current();
  return previous;
}

void ApplicationMenu::refresh(const menu::MenuEntity& changed) {
  if (auto current = state_.current(); current && current->contains(changed)) show_current();
}

void ApplicationMenu::activate(const MenuPtr& root, std::uint64_t token) {
  if (!root) return;
  auto entity = root->find_token(token);
  // Predefined entries and containers send no click to a channel.
  if (!entity || entity->kind() == MenuKind::predefined || entity->is_container()) return;
  if (entity->kind() == MenuKind::check) entity->set_checked(!entity->checked());
  // The posted task owns the entity and a copy of its id, so both outlast a menu replaced in the
  // meantime.
  app_.platform().post([self = shared_from_this(), entity, id = entity->id()] {
    if (entity->kind() == MenuKind::check) self->refresh(*entity);
    self->channels_->deliver(id);
  });
}

void ApplicationMenu::show_current() {
  auto current = state_.current();
  // The callback holds the menu weakly, so the bar does not keep a discarded tree alive; a late
  // click then locks to null and activate ignores it.
  std::weak_ptr<menu::MenuEntity> shown = current;
  app_.platform().set_menu_bar(
      current ? current->snapshot_children() : std::vector<platform::MenuEntry>{},
      [self = shared_from_this(), shown](std::uint64_t token) { self->activate(shown.lock(), token); });
}

}  // namespace lomir::commands::menu
