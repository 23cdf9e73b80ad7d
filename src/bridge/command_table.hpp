#pragma once
// How a group declares its commands: a table of named handlers.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bridge/command_group.hpp"
#include "bridge/invocation.hpp"

namespace lomir::bridge {

// Whether the studio's capability grants a command: in its group's `default`
// set, or only known to the catalogue.
enum class DefaultGrant { granted, not_granted };

// A command group made of named handlers, each run on the dispatching (main)
// thread or as a task on the worker pool, and each declared with its default
// grant; and the group's page scripts.
class CommandTable : public CommandGroup {
 public:
  using Handler = std::function<Result<Answer>(Invocation&)>;
  using PageScripts =
      std::function<std::vector<std::string>(const shell::App& app, const std::string& webview_label)>;
  explicit CommandTable(std::string name) : name_(std::move(name)) {}
  CommandTable& sync(std::string command, Handler handler, DefaultGrant grant = DefaultGrant::not_granted);
  CommandTable& async(std::string command, Handler handler, DefaultGrant grant = DefaultGrant::not_granted);
  // What page_scripts gives.
  CommandTable& scripts(PageScripts scripts);
  const std::string& name() const override { return name_; }
  bool handle(Invocation& invocation) override;
  config::GroupCommands commands() const override;
  std::vector<std::string> page_scripts(const shell::App& app,
                                        const std::string& webview_label) const override;

 private:
  struct Entry {
    Handler handler;
    bool async;
    DefaultGrant grant;
  };
  std::string name_;
  std::map<std::string, Entry, std::less<>> commands_;
  PageScripts scripts_;
};

}  // namespace lomir::bridge
