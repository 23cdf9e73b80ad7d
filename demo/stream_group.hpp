#pragma once
// The stand-in studio's own command group, `demo`, with one command:
// `stream` sends a large generated payload to a page channel in chunks, so
// the page can show channel delivery with a progress bar.
#include <memory>

#include "bridge/command_group.hpp"

namespace lomir::demo {

// The group; `stream` is granted like the shell's own commands (to the
// window `main`, from its local pages).
std::shared_ptr<bridge::CommandGroup> make_stream_group();

}  // namespace lomir::demo
