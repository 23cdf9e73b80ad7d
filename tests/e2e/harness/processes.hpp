#pragma once
// Processes seen through /proc, for tests that kill a helper process of the
// web engine or wait for a child to end.
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace lomir::e2e {

// Living children of `parent` whose command name starts with `prefix`
// (the kernel keeps 15 characters of it: "WebKitWebProces").
std::vector<pid_t> child_processes(pid_t parent, std::string_view prefix);

// The same among all living descendants of `ancestor`: a sandboxed web
// process is a grandchild, with the sandbox launcher in between.
std::vector<pid_t> descendant_processes(pid_t ancestor, std::string_view prefix);

}  // namespace lomir::e2e
