#pragma once
// Whether web content can run confined: the engine runs every web content
// process in a bubblewrap sandbox (its own mount, PID and network
// namespaces, the user's files left out), and where that sandbox cannot
// start the studio is not shown unconfined.
#include <optional>
#include <string>

#include <gtk/gtk.h>

namespace lomir::platform::webkitgtk {

// Starts settling the question below: the probe's sandbox starts on a
// thread of its own while the program sets itself up (it takes a good part
// of startup). Main thread, once, early; later calls do nothing.
void start_sandbox_probe();

// Why web content cannot run here, in plain words, or none; waits for the
// probe (started here if it was not). Settling also writes the reason to
// standard error; the engine's own opt-out variable set to 1 gives none,
// with a warning there instead.
const std::optional<std::string>& sandbox_refusal();

// What the page area shows in place of a web view while the sandbox is
// refused: the refusal, which the user can select and copy.
GtkWidget* new_sandbox_notice();

}  // namespace lomir::platform::webkitgtk
