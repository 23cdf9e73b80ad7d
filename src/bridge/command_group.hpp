#pragma once
// A named set of commands the page may invoke (`plugin:<name>|<command>`).
#include <boost/json/value.hpp>
#include <string>
#include <vector>

#include "config/access_catalogue.hpp"
#include "shell/app.hpp"
#include "shell/run_event.hpp"
#include "util/result.hpp"

namespace lomir::bridge {

class Invocation;

class CommandGroup {
 public:
  virtual ~CommandGroup() = default;
  virtual const std::string& name() const = 0;
  // One-time setup with the group's own plugin settings, after every group
  // is registered.
  virtual Result<void> initialise(shell::App&, const boost::json::value& settings) {
    (void)settings;
    return {};
  }
  // Runs the command named by `invocation`; false when the group has no such
  // command (the caller answers "Command … not found").
  virtual bool handle(Invocation& invocation) = 0;
  // The commands it has, for the permission catalogue: each gets an `allow-`
  // and a `deny-` permission, and those granted by default join the group's
  // `default` set.
  virtual config::GroupCommands commands() const { return {config::entry_key_of(name()), {}, {}}; }
  // Its half in the page: the scripts it places into every document of web
  // view `webview_label` at document start, after the bridge's own and those
  // of the groups registered before it.
  virtual std::vector<std::string> page_scripts(const shell::App& app,
                                                const std::string& webview_label) const {
    (void)app;
    (void)webview_label;
    return {};
  }
  virtual void on_run_event(shell::App&, const shell::RunEvent&) {}
  // The document of web view `webview_label` was replaced: whatever the group
  // keeps for that page ends here (main thread).
  virtual void on_page_ended(shell::App&, const std::string& webview_label) { (void)webview_label; }
};

}  // namespace lomir::bridge
