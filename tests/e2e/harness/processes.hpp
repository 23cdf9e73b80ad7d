#pragma once
// Processes seen through /proc, for tests that kill a helper process of the
// web engine, look into its sandbox, wait for a child to end or watch this
// process's memory.
#include <cstddef>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace lomir::e2e {

// Living descendants of `ancestor` whose command name starts with `prefix`
// (the kernel keeps 15 characters of it: "WebKitWebProces"). The web
// content process is one: its sandbox (bwrap) sits between it and the shell.
std::vector<pid_t> descendant_processes(pid_t ancestor, std::string_view prefix);

// Resident memory of this process (the shell's side of the engine) in KiB;
// with `trim`, after handing freed heap back to the system.
std::size_t resident_kib(bool trim = true);

}  // namespace lomir::e2e
