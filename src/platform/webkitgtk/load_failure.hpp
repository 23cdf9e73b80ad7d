#pragma once
// Main-frame loads that fail, as the engine reports them, turned into what
// the portable side decides on. A certificate that is not valid is a
// failure like any other: no exception is ever made for it.
#include <functional>
#include <optional>

#include "platform/webkitgtk/webkit_api.hpp"

#include "platform/platform.hpp"

namespace lomir::platform::webkitgtk {

// The failure an engine error stands for; nothing for a load that was
// cancelled, replaced by another or handed elsewhere (not a failure).
std::optional<LoadFailure> load_failure(const char* uri, const GError* error);

// Reports every main-frame load of `view` that fails to `*report`, in place
// of the engine's own error page. `report` lives as long as the view.
void watch_load_failures(WebKitWebView* view, const std::function<void(LoadFailure)>* report);

}  // namespace lomir::platform::webkitgtk
