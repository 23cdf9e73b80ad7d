#pragma once
// Whether web content can run confined: the engine runs every web content
// process in a bubblewrap sandbox (its own mount, PID and network
// namespaces, the user's files left out), and where that sandbox cannot
// start the studio is not shown unconfined.
#include <optional>
#include <string>

#include <gtk/gtk.h>

namespace lomir::platform::gtk {

// Why web content cannot run here, in plain words, or none. Settled on the
// first call (main thread, before the first web view), which also writes the
// reason to standard error; the engine's own opt-out variable set to 1 gives
// none, with a warning there instead.
const std::optional<std::string>& sandbox_refusal();

// What the page area shows in place of a web view while refused.
GtkWidget* make_sandbox_notice(const std::string& refusal);

}  // namespace lomir::platform::gtk
