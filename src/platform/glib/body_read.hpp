#pragma once
// Reading a scheme request's body without holding the main loop.
#include <gio/gio.h>

#include "platform/platform.hpp"

namespace lomir::platform::glib {

// Reads `stream` (null: no body), at most one byte past max_scheme_body,
// and hands the bytes to `done` (nothing and true when over the cap). Main
// thread.
void read_body(GInputStream* stream, SchemeBodyReceiver done);

}  // namespace lomir::platform::glib
