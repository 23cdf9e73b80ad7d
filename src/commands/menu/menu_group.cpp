#include "commands/menu/menu_group.hpp"

#include <initializer_list>
#include <span>
#include <string>

#include "commands/menu/menu_commands.hpp"

namespace lomir::commands {
namespace {

using menu::MenuCommand;

class MenuGroup final : public bridge::CommandTable {
 public:
  explicit MenuGroup(shell::App& app)
      : CommandTable("menu"), application_(std::make_shared<menu::ApplicationMenu>(app)) {
    for (auto family : {menu::container_commands(), menu::entity_commands(), menu::application_commands()})
      for (const MenuCommand& command : family) add(command);
  }

  Result<void> install_default_menu() { return application_->install_default(); }

  // A click reaches the page that registered a channel for the entity's id.
  void on_run_event(shell::App&, const shell::RunEvent& event) override {
    if (const auto* click = std::get_if<shell::run_event::MenuEvent>(&event)) channels_.deliver(click->id);
  }

  void on_page_ended(shell::App&, const std::string& webview_label) override {
    channels_.end_page(webview_label);
  }

 private:
  void add(const MenuCommand& command) {
    Handler handler = [this, body = command.body](bridge::Invocation& invocation) {
      return body(menu::MenuCall{invocation, *application_, channels_});
    };
    if (command.on_worker) {
      async(std::string(command.name), std::move(handler), command.grant);
    } else {
      sync(std::string(command.name), std::move(handler), command.grant);
    }
  }

  // Shared with the menu bar's and context menus' activation, which may
  // outlive a call.
  std::shared_ptr<menu::ApplicationMenu> application_;
  menu::MenuChannels channels_;
};

}  // namespace

Result<std::shared_ptr<bridge::CommandGroup>> make_menu_group(shell::App& app) {
  auto group = std::make_shared<MenuGroup>(app);
  if (auto installed = group->install_default_menu(); !installed) return std::unexpected(installed.error());
  return group;
}

}  // namespace lomir::commands
