#pragma once
// Application-level events of the event loop, delivered one at a time to the
// shell, then every command group's hook, then the run callback.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/platform.hpp"

namespace lomir::shell {

// One-shot answer a receiver may give (prevent exit / prevent close).
using PreventFlag = std::shared_ptr<std::atomic<bool>>;

namespace run_event {
struct Ready {};
struct WindowEvent {
  std::string label;
  platform::WindowEvent event;
};
struct CloseRequested {
  std::string label;
  PreventFlag prevent;
};
struct ExitRequested {
  std::optional<int> code;
  PreventFlag prevent;
};
struct Exit {};
struct Reopen {
  bool has_visible_windows;
};
struct Opened {
  std::vector<std::string> urls;
};
}  // namespace run_event

using RunEvent =
    std::variant<run_event::Ready, run_event::WindowEvent, run_event::CloseRequested,
                 run_event::ExitRequested, run_event::Exit, run_event::Reopen, run_event::Opened>;

}  // namespace lomir::shell
