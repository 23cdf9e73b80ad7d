/*
 * Builds the resources command group, whose close command looks for a resource id in ever wider
 * tables and stops at the first that holds it.
 */
#include "bridge/resources_group.hpp"

#include "bridge/arguments.hpp"

namespace lomir::bridge {

std::shared_ptr<CommandGroup> make_resources_group() {
  auto group = std::make_shared<CommandTable>("resources");
  using enum DefaultGrant;
  group->sync("close", with_args<RidArgs>([](Invocation& i, const RidArgs& args) -> Result<Answer> {
                // The calling web view's table, then its window's, then the application's.
                if (i.webview()->resources.close(args.rid)) return Answer(boost::json::value());
                // The window may be gone or may not hold the id; either way the search goes on.
                if (auto window = i.app().windows().find(i.webview()->window_label))
                  if (window->resources.close(args.rid)) return Answer(boost::json::value());
                // Only this last failure reaches the page; the misses before it are dropped.
                auto closed = i.app().resources().close(args.rid);
                if (!closed) return std::unexpected(closed.error());
                return Answer(boost::json::value());
              }),
              granted);
  return group;
}

}  // namespace lomir::bridge
