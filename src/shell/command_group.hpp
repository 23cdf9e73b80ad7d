#pragma once
// A named set of commands the page may invoke (`plugin:<name>|<command>`).
#include <boost/json/value.hpp>
#include <string>

#include "shell/run_event.hpp"
#include "util/result.hpp"

namespace lomir::bridge {
class Invocation;  // the bridge's view of one call
}

namespace lomir::shell {

class App;

class CommandGroup {
 public:
  virtual ~CommandGroup() = default;
  virtual const std::string& name() const = 0;
  // One-time setup; later calls do nothing.
  Result<void> initialise(App& app, const boost::json::value& settings) {
    if (initialised_) return {};
    initialised_ = true;
    return setup(app, settings);
  }
  // Runs the command named by `invocation`; false when the group has no such
  // command (the caller answers "Command … not found").
  virtual bool handle(bridge::Invocation& invocation) = 0;
  virtual void on_run_event(App&, const RunEvent&) {}
  // The document of web view `webview_label` was replaced: whatever the group
  // keeps for that page ends here (main thread).
  virtual void on_page_ended(App&, const std::string& webview_label) { (void)webview_label; }

 protected:
  virtual Result<void> setup(App&, const boost::json::value&) { return {}; }

 private:
  bool initialised_ = false;
};

}  // namespace lomir::shell
