#include "harness/processes.hpp"

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lomir::e2e {

std::vector<pid_t> child_processes(pid_t parent, std::string_view prefix) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    char state = 0;
    pid_t parent_of = 0;
    std::istringstream(line.substr(close + 2)) >> state >> parent_of;
    if (parent_of == parent && state != 'Z' && name.starts_with(prefix)) {
      found.push_back(std::stoi(entry.path().filename()));
    }
  }
  return found;
}

std::size_t resident_kib(bool trim) {
  if (trim) malloc_trim(0);
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  std::size_t kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmRSS: %zu kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

}  // namespace lomir::e2e
