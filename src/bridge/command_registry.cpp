/*
 * Keeps the command groups in registration order under one mutex and hands out shared pointers
 * copied from the list, so a group replaced while a caller uses it stays alive until that caller
 * is done.
 */
#include "bridge/command_registry.hpp"

#include <algorithm>

namespace lomir::bridge {

void CommandRegistry::add(std::shared_ptr<CommandGroup> group) {
  std::lock_guard lock(mutex_);
  std::erase_if(groups_, [&](const auto& g) { return g->name() == group->name(); });
  groups_.push_back(std::move(group));
}

Result<void> CommandRegistry::initialise(shell::App& app) {
  const auto& settings = app.settings().plugin_settings;
  for (const auto& group : all()) {
    auto it = settings.find(group->name());
    // A group without settings gets a null value. The first failure ends the loop, and the groups
    // after it stay uninitialised.
    if (auto r = group->initialise(app, it == settings.end() ? boost::json::value() : it->second); !r)
      return r;
  }
  return {};
}

std::shared_ptr<CommandGroup> CommandRegistry::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = std::ranges::find(groups_, name, [](const auto& g) -> std::string_view { return g->name(); });
  return it == groups_.end() ? nullptr : *it;
}

std::vector<std::shared_ptr<CommandGroup>> CommandRegistry::all() const {
  std::lock_guard lock(mutex_);
  return groups_;
}

std::vector<std::string> CommandRegistry::names() const {
  std::vector<std::string> names;
  for (const auto& g : all()) names.push_back(g->name());
  return names;
}

}  // namespace lomir::bridge
