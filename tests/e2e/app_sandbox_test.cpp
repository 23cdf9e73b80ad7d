// The web content process in its sandbox, looked at from outside: the test
// finds it under the shell and reads its mount namespace and its root.
#include <filesystem>
#include <fstream>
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
                                                ".config/other-app/token", ".local/share/other-app/data"};

// What the test saw of one web content process while the studio was up.
struct Seen {
  pid_t pid = 0;
  std::string mount_namespace;
  bool root_readable = false;          // its root shows the system libraries
  std::vector<std::string> reachable;  // private files present in its root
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
  std::vector<Seen> seen;
  server.on_report([&](const std::string&) {
    for (const pid_t pid : descendant_processes(getpid(), "WebKitWebProces")) {
      const fs::path root = "/proc/" + std::to_string(pid) + "/root";
      Seen one{pid, mount_namespace(std::to_string(pid)), fs::exists(root / "usr/lib"), {}};
      for (const auto& file : kPrivateFiles) {
        if (fs::exists(root / (home / file).relative_path())) one.reachable.push_back(file);
      }
      seen.push_back(std::move(one));
    }
    app.exit(0);
  });
  ASSERT_EQ(app.run(), 0);

  ASSERT_FALSE(seen.empty()) << "no web content process under the shell";
  for (const auto& one : seen) {
    SCOPED_TRACE("web content process " + std::to_string(one.pid));
    EXPECT_FALSE(one.mount_namespace.empty());
    EXPECT_NE(one.mount_namespace, mount_namespace("self"));
    EXPECT_TRUE(one.root_readable) << "its root cannot be looked into, so the checks below prove nothing";
    EXPECT_EQ(one.reachable, std::vector<std::string>{});
  }
  for (const auto& file : kPrivateFiles) EXPECT_TRUE(fs::exists(home / file)) << file;
}

}  // namespace
}  // namespace lomir::e2e
