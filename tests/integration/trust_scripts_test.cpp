#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "bridge/page_scripts.hpp"
#include "harness.hpp"
#include "node_run.hpp"
#include "platform/platform.hpp"
#include "shell/relay_reader.hpp"
#include "util/json.hpp"
#include "util/random.hpp"

namespace lomir::testing {
namespace {

namespace fs = std::filesystem;

// The scripts the studio's web view is described with, run in node in fake
// documents at the studio's address and elsewhere: the first main-world
// script settles the local-page flag, the first isolated script relays what
// each document may send; the second, the navigation watch, is the engine's
// to run (tests/e2e/app_navigation_test.cpp).
TEST(TrustScripts, TheStudiosWebViewSettlesTrustFirstAndRelaysWhatEachDocumentMaySend) {
  const fs::path checker = LOMIR_TRUST_SCRIPTS_CHECKER;
  ASSERT_TRUE(node_available()) << "node is not installed (scripts/setup.sh installs it)";
  Harness h;
  const auto& view = h.webview().description();
  ASSERT_FALSE(view.user_scripts.empty());
  ASSERT_EQ(view.isolated_scripts.size(), 2u);
  for (const auto& script : view.user_scripts) {
    EXPECT_EQ(script.find(platform::relay_next_piece), std::string::npos) << "the relay in the page's world";
  }

  const auto dir = fs::temp_directory_path() / ("lomir-trust-scripts-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "local_page_flag.js") << view.user_scripts.front();
  std::ofstream(dir / "relay.js") << view.isolated_scripts.front();
  std::ofstream(dir / "setup.json") << json::dump(json::object{
      {"localUrl", h.local_origin() + "/index.html?x#y"},
      {"foreignUrl", "https://elsewhere.test/index.html"},
      {"flag", platform::local_page_flag},
      {"handler", platform::page_message_handler},
      {"event", bridge::page_message_event},
      {"nextPiece", platform::relay_next_piece},
      {"cap", shell::max_page_message},
      {"keyLength", key_length},
  });
  // `timeout` guards against a script fault that never settles.
  const auto output = run_command("timeout 120 node '" + checker.string() + "' '" + dir.string() + "'");
  EXPECT_TRUE(output.ends_with("exit status 0")) << output;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lomir::testing
