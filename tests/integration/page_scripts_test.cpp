// What the studio's web view is given to run at document start, as the
// assembled application gives it: the bridge's own scripts, then each group's
// in the order the groups are registered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "bridge/listener_scripts.hpp"
#include "harness.hpp"
#include "node_run.hpp"
#include "page_script_markers.hpp"

namespace lomir::testing {
namespace {

namespace fs = std::filesystem;

// The main web view's main-world scripts after the first, which settles the
// local-page flag (tests/integration/trust_scripts_test.cpp).
std::vector<std::string> page_scripts(Harness& h) {
  const auto& all = h.webview().description().user_scripts;
  return {all.begin() + 1, all.end()};
}

// The main window's record asks for the zoom shortcuts; the core freezes
// Object.prototype.
config::Context zooming_context() {
  auto context = config::make_context();
  context.settings.freeze_prototype = true;
  for (auto& record : context.settings.windows)
    if (record.label == "main") record.zoom_hotkeys_enabled = true;
  return context;
}

TEST(PageScripts, TheBridgesScriptsThenEachGroupsInRegistrationOrder) {
  Harness h;
  const auto scripts = page_scripts(h);
  auto markers = bridge_script_markers;
  for (std::string_view group : {
           "plugins, 'path'",                    // path group
           "__SHELL_EVENT_PLUGIN_INTERNALS__'",  // event group
           "data-shell-drag-region",             // window group
           "window.print =",                     // webview group
       })
    markers.push_back(group);
  expect_one_marker_each(scripts, markers, h.key(), h.bridge().remote_key(), 2);
  EXPECT_TRUE(contains(scripts[5], R"({ sep: JSON.parse('"/"'), delimiter: JSON.parse('":"') })"));
}

TEST(PageScripts, ZoomShortcutsComeLastWhereTheWindowRecordAsksForThem) {
  Harness h({"app"}, true, zooming_context());
  const auto scripts = page_scripts(h);
  ASSERT_EQ(scripts.size(), 10u);
  EXPECT_TRUE(contains(scripts[8], "window.print ="));
  EXPECT_TRUE(contains(scripts[9], "plugin:webview|set_webview_zoom"));
  EXPECT_TRUE(contains(scripts[4], "Object.freeze(Object.prototype)"));
}

// --- the scripts themselves, run by node --------------------------------------

fs::path script_file(const fs::path& dir, std::size_t index) {
  return dir / ((index < 10 ? "0" : "") + std::to_string(index) + ".js");
}

fs::path write_scripts(const std::vector<std::string>& scripts) {
  const auto dir = fs::temp_directory_path() / ("lomir-page-scripts-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    std::ofstream(script_file(dir, i)) << scripts[i];
  }
  return dir;
}

TEST(PageScriptsInNode, EveryRenderedScriptParses) {
  ASSERT_TRUE(node_available()) << "node is not installed (scripts/setup.sh installs it)";
  Harness h({"app"}, true, zooming_context());
  const auto scripts = page_scripts(h);
  const auto dir = write_scripts(scripts);
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const auto output = run_command("node --check '" + script_file(dir, i).string() + "'");
    EXPECT_TRUE(output.ends_with("exit status 0")) << "script " << i << ":\n" << output;
  }
  fs::remove_all(dir);
}

TEST(PageScriptsInNode, FakePageSessionPassesEveryCheck) {
  const fs::path checker = LOMIR_PAGE_SCRIPTS_CHECKER;
  ASSERT_TRUE(node_available()) << "node is not installed (scripts/setup.sh installs it)";
  ASSERT_TRUE(fs::exists(checker)) << checker << " is missing";
  Harness h;
  const auto dir = write_scripts(page_scripts(h));
  // The listener scripts the checker runs itself, once the page is set up.
  fs::create_directories(dir / "listeners");
  std::ofstream(dir / "listeners" / "registration.js")
      << bridge::render_listener_registration("doc:saved", shell::EventTarget::any(), 4242, 4);
  const std::uint32_t ids[] = {3, 4};
  std::ofstream(dir / "listeners" / "delivery.js") << bridge::render_listener_delivery("doc:saved", "7", ids);
  // `timeout` guards against a script fault that never settles.
  const auto output =
      run_command("timeout 120 node '" + checker.string() + "' '" + dir.string() + "' '" + h.key() + "'");
  EXPECT_TRUE(output.ends_with("exit status 0")) << output;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lomir::testing
