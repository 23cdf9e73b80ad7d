#pragma once
// Processes seen through /proc, for tests that kill a helper process of the
// web engine, look into its sandbox or wait for a child to end.
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace lomir::e2e {

// Living descendants of `ancestor` whose command name starts with `prefix`
// (the kernel keeps 15 characters of it: "WebKitWebProces"). The web
// content process is one: its sandbox (bwrap) sits between it and the shell.
std::vector<pid_t> descendant_processes(pid_t ancestor, std::string_view prefix);

}  // namespace lomir::e2e
