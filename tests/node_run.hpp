#pragma once
// Running the page's scripts in node from a test. scripts/setup.sh installs
// node; a machine without it fails these checks rather than passing them
// unseen.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lomir::testing {

// What `command` wrote (standard output and error), then "exit status N".
inline std::string run_command(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (const auto n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    output += "\nexit status " + std::to_string(::pclose(pipe));
  }
  return output;
}

inline bool node_available() { return std::system("node --version > /dev/null 2>&1") == 0; }

}  // namespace lomir::testing
