#pragma once
// Processes seen through /proc, for tests that kill a helper process of the
// web engine, wait for a child to end or watch this process's memory.
#include <cstddef>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace lomir::e2e {

// Living children of `parent` whose command name starts with `prefix`
// (the kernel keeps 15 characters of it: "WebKitWebProces").
std::vector<pid_t> child_processes(pid_t parent, std::string_view prefix);

// Resident memory of this process (the shell's side of the engine) in KiB;
// with `trim`, after handing freed heap back to the system.
std::size_t resident_kib(bool trim = true);

}  // namespace lomir::e2e
