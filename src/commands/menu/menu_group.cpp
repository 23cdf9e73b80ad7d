/*
 * Puts together the `menu` command group: one object that holds the click channels and the
 * application menu, and wraps each command body so that it runs on both. The default menu is
 * installed after construction, where a failure can still be returned, and the end of a page drops
 * its channels.
 */
#include "commands/menu/menu_group.hpp"

#include <string>

#include "commands/menu/menu_commands.hpp"

namespace lomir::commands {
namespace {

class MenuGroup final : public bridge::CommandTable {
 public:
  explicit MenuGroup(shell::App& app)
      : CommandTable("menu"),
        channels_(std::make_shared<menu::MenuChannels>()),
        application_(std::make_shared<menu::ApplicationMenu>(app, channels_)) {
    // The handlers capture `this` and are stored in this same group's table, so they rely on the
    // object staying where it is.
    const menu::MenuHandlerOf handler = [this](menu::MenuCommandBody body) -> Handler {
      return [this, body](bridge::Invocation& invocation) {
        return body(menu::MenuCall{invocation, *application_, *channels_});
      };
    };
    menu::add_container_commands(*this, handler);
    menu::add_entity_commands(*this, handler);
    menu::add_application_commands(*this, handler);
  }

  Result<void> install_default_menu() { return application_->install_default(); }

  void on_page_ended(shell::App&, const std::string& webview_label) override {
    channels_->end_page(webview_label);
  }

 private:
  // Shared with the menu bar's and context menus' activation, which may
  // outlive a call.
  std::shared_ptr<menu::MenuChannels> channels_;
  // Declared after `channels_`, because its initialiser passes that pointer on.
  std::shared_ptr<menu::ApplicationMenu> application_;
};

}  // namespace

Result<std::shared_ptr<bridge::CommandGroup>> make_menu_group(shell::App& app) {
  auto group = std::make_shared<MenuGroup>(app);
  if (auto installed = group->install_default_menu(); !installed) return std::unexpected(installed.error());
  return group;
}

}  // namespace lomir::commands
