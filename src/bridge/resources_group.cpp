#include "bridge/resources_group.hpp"

#include "bridge/invocation.hpp"
#include "util/json.hpp"

namespace lomir::bridge {

std::shared_ptr<CommandGroup> make_resources_group() {
  auto group = std::make_shared<CommandTable>("resources");
  group->sync("close", [](Invocation& i) -> Result<Answer> {
    auto rid = i.required("rid", json::as_u32);
    if (!rid) return std::unexpected(rid.error());
    // The calling web view's table, then its window's, then the application's.
    if (i.webview()->resources.close(*rid)) return Answer(boost::json::value());
    if (auto window = i.app().windows().find(i.webview()->window_label))
      if (window->resources.close(*rid)) return Answer(boost::json::value());
    auto closed = i.app().resources().close(*rid);
    if (!closed) return std::unexpected(closed.error());
    return Answer(boost::json::value());
  });
  return group;
}

}  // namespace lomir::bridge
