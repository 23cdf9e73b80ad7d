#pragma once
// One instance of the application per user and display. The running
// instance holds a lock file for its whole life and listens on a socket
// beside it, both in the user's runtime folder; a later launch hands its
// arguments over that socket and ends once the instance has taken them.
// While the lock is held no second instance starts. Needs no session bus.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lomir::platform::glib {

class SessionInstance {
 public:
  // Runs on the main loop with the arguments of a later launch (program
  // left out); the launch ends once it returns.
  using Handover = std::function<void(std::vector<std::string> arguments)>;

  struct State;
  SessionInstance(std::shared_ptr<State> state);
  ~SessionInstance();
  SessionInstance(const SessionInstance&) = delete;
  SessionInstance& operator=(const SessionInstance&) = delete;

  // Refuses later launches from now on (they wait for this process to end
  // and then start as usual).
  void stop_listening();

 private:
  std::shared_ptr<State> state_;
};

struct InstanceClaim {
  enum class Outcome {
    run_here,     // with `instance` this process is now the running instance;
                  // without, it runs on its own (no usable runtime folder or lock)
    handed_over,  // the running instance took the arguments
    unreachable,  // an instance runs but did not take them, however long it was tried
  };
  std::unique_ptr<SessionInstance> instance;
  Outcome outcome = Outcome::run_here;
};

// `key` names the application and the display; `arguments` are the
// process's own, program first.
InstanceClaim claim_session_instance(std::string_view key, const std::vector<std::string>& arguments,
                                     SessionInstance::Handover on_handover);

}  // namespace lomir::platform::glib
