/*
 * Looks up an invocation's command in a table of named handlers and answers with the handler's
 * result, either at once or from a worker task.
 */
#include "bridge/command_table.hpp"

#include "shell/worker_pool.hpp"

namespace lomir::bridge {

CommandTable& CommandTable::sync(std::string command, Handler handler, DefaultGrant grant) {
  // Declaring a command again, through sync or async, replaces its handler, mode and grant
  // together.
  commands_.insert_or_assign(std::move(command), Entry{std::move(handler), false, grant});
  return *this;
}

CommandTable& CommandTable::async(std::string command, Handler handler, DefaultGrant grant) {
  commands_.insert_or_assign(std::move(command), Entry{std::move(handler), true, grant});
  return *this;
}

CommandTable& CommandTable::scripts(PageScripts scripts) {
  scripts_ = std::move(scripts);
  return *this;
}

std::vector<std::string> CommandTable::page_scripts(const shell::App& app,
                                                    const std::string& webview_label) const {
  return scripts_ ? scripts_(app, webview_label) : std::vector<std::string>{};
}

config::GroupCommands CommandTable::commands() const {
  config::GroupCommands out{config::entry_key_of(name_), {}, {}};
  for (const auto& [command, entry] : commands_)
    (entry.grant == DefaultGrant::granted ? out.granted : out.ungranted).push_back(command);
  return out;
}

bool CommandTable::handle(Invocation& invocation) {
  auto it = commands_.find(invocation.command());
  if (it == commands_.end()) return false;
  if (!it->second.async) {
    invocation.answer(it->second.handler(invocation));
    return true;
  }
  // The task gets its own copies, as the caller's invocation may be gone when it runs. True is
  // returned before there is an answer, so the caller must not send one.
  shell::spawn(
      [handler = it->second.handler, invocation]() mutable { invocation.answer(handler(invocation)); });
  return true;
}

}  // namespace lomir::bridge
