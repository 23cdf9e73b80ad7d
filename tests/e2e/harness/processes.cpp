#include "harness/processes.hpp"

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace lomir::e2e {

namespace {

struct Entry {
  pid_t parent = 0;
  std::string name;
  bool living = false;
};

std::map<pid_t, Entry> all_processes() {
  std::map<pid_t, Entry> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
    Entry process;
    process.name = line.substr(open + 1, close - open - 1);
    char state = 0;
    std::istringstream(line.substr(close + 2)) >> state >> process.parent;
    process.living = state != 'Z';
    found[std::stoi(pid)] = process;
  }
  return found;
}

}  // namespace

std::vector<pid_t> descendant_processes(pid_t ancestor, std::string_view prefix) {
  const auto processes = all_processes();
  const auto descends = [&](pid_t pid) {
    for (auto at = processes.find(pid); at != processes.end(); at = processes.find(at->second.parent)) {
      if (at->second.parent == ancestor) return true;
      if (at->second.parent <= 1) return false;
    }
    return false;
  };
  std::vector<pid_t> found;
  for (const auto& [pid, process] : processes) {
    if (process.living && process.name.starts_with(prefix) && descends(pid)) found.push_back(pid);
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
