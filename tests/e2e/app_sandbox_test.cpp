// The web content process in its sandbox, looked at from outside: the test
// finds it under the shell and reads its mount namespace, its mount table
// and its root.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness/full_app.hpp"
#include "harness/processes.hpp"
#include "harness/test_server.hpp"

namespace lomir::e2e {
namespace {

namespace fs = std::filesystem;

std::string mount_namespace(const std::string& pid) {
  std::error_code error;
  return fs::read_symlink("/proc/" + pid + "/ns/mnt", error).string();
}

// Files of the user's a page must never read, under the home folder.
const std::vector<std::string> kPrivateFiles = {"Documents/report.txt", ".ssh/id_ed25519",
                                                ".config/other-app/token", ".local/share/other-app/data",
                                                ".cache/other-app/session"};

// Where the process's mounts are, from its mount table.
std::vector<fs::path> mount_points(const std::string& pid) {
  std::vector<fs::path> points;
  std::ifstream table("/proc/" + pid + "/mountinfo");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (fields >> id >> parent >> device >> root >> point) points.emplace_back(point);
  }
  return points;
}

bool is_within(const fs::path& path, const fs::path& folder) {
  const auto [end, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// What the test saw of one web content process while the studio was up.
struct Seen {
  pid_t pid = 0;
  std::string mount_namespace;
  bool root_readable = false;          // its root shows the system libraries
  std::vector<std::string> reachable;  // private files present in its root
  std::vector<fs::path> cache_mounts;  // its mounts in the user's cache folder
};

TEST(AppSandbox, WebContentRunsInAMountNamespaceWithoutTheUsersFiles) {
  const fs::path home = g_get_home_dir();
  for (const auto& file : kPrivateFiles) {
    fs::create_directories((home / file).parent_path());
    std::ofstream(home / file) << "private\n";
  }
  TestServer server;
  server.add_page("/studio/", html_page("<script>report('up')</script>"));
  FullApp app(server);
  // The website data manager's caches, which the network process reads
  // back, lie beside the one folder the web process is given.
  const fs::path cache = g_getenv("XDG_CACHE_HOME");
  const fs::path own_cache = cache / app.app().settings().identifier;
  const fs::path web_process_cache = own_cache / "web-process";
  std::vector<Seen> seen;
  bool website_caches_made = false;
  std::string cache_contents;
  server.on_report([&](const std::string&) {
    // The engine keeps its HSTS store beside the HTTP cache (API level 4.1)
    // or in a folder of its own there (6.0).
    std::vector<fs::path> caches{own_cache / "WebKitCache"};
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(cache, ignored)) {
      cache_contents += entry.path().string() + "\n";
      if (entry.path().filename() == "hsts-storage.sqlite") caches.push_back(entry.path());
    }
    website_caches_made = fs::exists(caches.front()) && caches.size() == 2;
    for (const pid_t pid : descendant_processes(getpid(), "WebKitWebProces")) {
      const std::string id = std::to_string(pid);
      const fs::path root = "/proc/" + id + "/root";
      Seen one{pid, mount_namespace(id), fs::exists(root / "usr/lib"), {}, {}};
      for (const auto& file : kPrivateFiles) {
        if (fs::exists(root / (home / file).relative_path())) one.reachable.push_back(file);
      }
      for (const auto& path : caches) {
        if (fs::exists(root / path.relative_path())) one.reachable.push_back(path.filename());
      }
      for (const auto& point : mount_points(id)) {
        if (is_within(point, cache)) one.cache_mounts.push_back(point);
      }
      seen.push_back(std::move(one));
    }
    app.exit(0);
  });
  ASSERT_EQ(app.run(), 0);

  ASSERT_FALSE(seen.empty()) << "no web content process under the shell";
  EXPECT_TRUE(website_caches_made)
      << "the checks of the website caches below prove nothing; the cache holds:\n"
      << cache_contents;
  for (const auto& one : seen) {
    SCOPED_TRACE("web content process " + std::to_string(one.pid));
    EXPECT_FALSE(one.mount_namespace.empty());
    EXPECT_NE(one.mount_namespace, mount_namespace("self"));
    EXPECT_TRUE(one.root_readable) << "its root cannot be looked into, so the checks below prove nothing";
    EXPECT_EQ(one.reachable, std::vector<std::string>{});
    EXPECT_EQ(one.cache_mounts, std::vector<fs::path>{web_process_cache});
  }
  for (const auto& file : kPrivateFiles) EXPECT_TRUE(fs::exists(home / file)) << file;
}

}  // namespace
}  // namespace lomir::e2e
