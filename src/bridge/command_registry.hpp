#pragma once
// The command groups the bridge dispatches to, by name.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command_group.hpp"

namespace lomir::bridge {

class CommandRegistry {
 public:
  // Registering a name again replaces that group and moves it last.
  void add(std::shared_ptr<CommandGroup> group);
  // Once, in registration order, each group with its own plugin settings.
  Result<void> initialise(shell::App& app);
  std::shared_ptr<CommandGroup> find(std::string_view name) const;
  std::vector<std::shared_ptr<CommandGroup>> all() const;
  std::vector<std::string> names() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<CommandGroup>> groups_;
};

}  // namespace lomir::bridge
