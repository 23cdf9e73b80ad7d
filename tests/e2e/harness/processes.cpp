/*
 * Takes a snapshot of /proc and picks processes from it by ancestry and name prefix.
 * living_processes() reads the stat lines of the numeric directories, and the two queries filter
 * its map, so results come in ascending id order.
 */
#include "harness/processes.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace lomir::e2e {

namespace {

struct Process {
  pid_t parent = 0;
  std::string name;
};

// Every living process, by id.
std::map<pid_t, Process> living_processes() {
  std::map<pid_t, Process> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string id = entry.path().filename();
    if (id.empty() || !std::ranges::all_of(id, [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process can end between the directory listing and this read; it is then left out.
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('(');
    // A name may itself hold parentheses, so the last one closes it: `42 (a) b) S 7` gives the
    // name `a) b`, state S and parent 7.
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
    char state = 0;
    pid_t parent = 0;
    std::istringstream(line.substr(close + 2)) >> state >> parent;
    if (state == 'Z') continue;
    found[std::stoi(id)] = {parent, line.substr(open + 1, close - open - 1)};
  }
  return found;
}

}  // namespace

std::vector<pid_t> child_processes(pid_t parent, std::string_view prefix) {
  std::vector<pid_t> found;
  for (const auto& [pid, process] : living_processes())
    if (process.parent == parent && process.name.starts_with(prefix)) found.push_back(pid);
  return found;
}

std::vector<pid_t> descendant_processes(pid_t ancestor, std::string_view prefix) {
  const auto processes = living_processes();
  std::set<pid_t> family{ancestor};
  // Parents usually have lower ids, but ids wrap: repeat until nothing joins.
  for (bool grew = true; grew;) {
    grew = false;
    // With ancestor 900, child 20 and grandchild 10, the first pass adds 20, the second 10, and
    // the third adds nothing and ends the loop.
    for (const auto& [pid, process] : processes)
      if (family.contains(process.parent) && family.insert(pid).second) grew = true;
  }
  std::vector<pid_t> found;
  for (const auto& [pid, process] : processes)
    if (pid != ancestor && family.contains(pid) && process.name.starts_with(prefix)) found.push_back(pid);
  return found;
}

}  // namespace lomir::e2e
