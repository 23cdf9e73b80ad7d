#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "commands/menu/menu_arguments.hpp"
#include "commands/menu/menu_commands.hpp"
#include "shell/worker_pool.hpp"
#include "util/json.hpp"
#include "util/result_chain.hpp"

namespace lomir::commands::menu {
namespace {

using boost::json::value;

// The window named by the argument `window`, else the caller's.
std::string window_label(const MenuCall& c, const std::optional<std::string>& given) {
  return given.value_or(c.invocation.webview()->window_label);
}

// Shows the menu and waits on the worker until it is dismissed, or the loop ends.
Result<Answer> popup(const MenuCall& c) {
  auto args = decode_args<PopupArgs>(c.invocation);
  if (!args) return std::unexpected(args.error());
  auto& platform = c.app().platform();
  // Held, as the app may be gone by the time the wait ends.
  const auto finished = c.app().finished();
  // The promise is the dismissal callback's alone: a platform that drops
  // the callback unrun (as it goes) ends the wait too.
  auto shown = shell::run_on_main(platform, [&]() -> Result<std::future<void>> {
    const std::string window = window_label(c, args->window);
    auto found = c.app().windows().find(window);
    if (!found) return std::future<void>();
    auto container = c.container_arg();
    if (!container) return std::unexpected(container.error());
    std::optional<platform::LogicalPosition> position;
    if (args->at) position = args->at->to_logical(found->native->scale_factor());
    auto dismissed = std::make_shared<std::promise<void>>();
    auto closed = dismissed->get_future();
    platform.popup_menu(
        window, (*container)->snapshot_children(), position,
        [application = c.application.shared_from_this(), root = *container](std::uint64_t token) {
          application->activate(root, token);
        },
        [dismissed = std::move(dismissed)] { dismissed->set_value(); });
    return closed;
  });
  if (!shown) return std::unexpected(shown.error());
  if (!*shown) return std::unexpected(shown->error());
  if (const std::future<void>& closed = **shown; closed.valid()) {
    while (closed.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
      if (finished->load()) break;
  }
  return value(nullptr);
}

Result<Answer> set_as_app_menu(const MenuCall& c) {
  auto args = decode_args<RidArgs>(c.invocation);
  if (!args) return std::unexpected(args.error());
  auto answer = shell::run_on_main(c.app().platform(), [&]() -> Result<Answer> {
    // Only the rid comes from the page; the kind is fixed to a menu here.
    return and_then(c.lookup({args->rid, MenuKind::menu}), [&](const MenuPtr& menu) -> Result<Answer> {
      auto previous = c.application.replace(menu);
      if (!previous) return value(nullptr);
      return c.hand_out(previous);
    });
  });
  if (!answer) return std::unexpected(answer.error());
  return std::move(*answer);
}

// Windows here show the application's bar; only the window's record changes.
Result<Answer> set_as_window_menu(const MenuCall& c) {
  auto args = decode_args<WindowMenuArgs>(c.invocation);
  if (!args) return std::unexpected(args.error());
  auto answer = shell::run_on_main(c.app().platform(), [&]() -> Result<Answer> {
    const std::string window = window_label(c, args->window);
    // Checked before the rid is looked up, so with an unknown window a bad rid goes unreported and
    // the answer is null.
    if (!c.app().windows().find(window)) return value(nullptr);
    return and_then(c.lookup({args->rid, MenuKind::menu}), [&](const MenuPtr& menu) -> Result<Answer> {
      auto previous = c.application.state().replace_window_menu(window, menu);
      if (!previous) return value(nullptr);
      return c.hand_out(previous);
    });
  });
  if (!answer) return std::unexpected(answer.error());
  return std::move(*answer);
}

Result<Answer> set_as_windows_menu(const MenuCall& c) {
  // A failed rid lookup passes through transform unchanged, and the registration runs only on
  // success.
  return transform(c.rid_arg(MenuKind::submenu), [&](const MenuPtr& submenu) -> Answer {
    c.application.state().register_window_menu(submenu);
    return value(nullptr);
  });
}

Result<Answer> set_as_help_menu(const MenuCall& c) {
  return transform(c.rid_arg(MenuKind::submenu), [&](const MenuPtr& submenu) -> Answer {
    c.application.state().register_help_menu(submenu);
    return value(nullptr);
  });
}

}  // namespace

void add_application_commands(bridge::CommandTable& group, const MenuHandlerOf& handler) {
  using enum bridge::DefaultGrant;
  // The first three are async because they hop to the main thread from a worker. Popup also blocks
  // until dismissal, which on the main thread would stall the loop that has to deliver it.
  group.async("popup", handler(popup), granted)
      .async("set_as_app_menu", handler(set_as_app_menu), granted)
      .async("set_as_window_menu", handler(set_as_window_menu), granted)
      .sync("set_as_windows_menu_for_nsapp", handler(set_as_windows_menu), granted)
      .sync("set_as_help_menu_for_nsapp", handler(set_as_help_menu), granted);
}

}  // namespace lomir::commands::menu
