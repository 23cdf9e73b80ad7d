#pragma once
// The stand-in studio's own command group, `demo`, with one command:
// `stream` sends a large generated payload to a page channel in chunks, so
// the page can show channel delivery with a progress bar.
#include <memory>

#include "bridge/command_group.hpp"
#include "config/access_tables.hpp"

namespace lomir::demo {

// The group; granted to the window `main` by grant_stream().
std::shared_ptr<bridge::CommandGroup> make_stream_group();

// Lets local pages in `main` call `plugin:demo|stream`.
void grant_stream(config::AccessTables& tables);

}  // namespace lomir::demo
