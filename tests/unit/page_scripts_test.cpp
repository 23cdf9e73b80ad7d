#include "bridge/page_scripts.hpp"

#include "bridge/listener_scripts.hpp"
#include "node_run.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace lomir::bridge {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view key = "rK9#x.a-Z0{}[]&<>@%$";         // 20 Z85 characters
constexpr std::string_view remote_key = "Qz.8!w-Ty3^(7)*+=/?:";  // the same form

PageScriptInputs main_inputs() {
  PageScriptInputs inputs;
  inputs.invoke_key = key;
  inputs.remote_key = remote_key;
  inputs.window_label = "main";
  inputs.webview_label = "main";
  return inputs;
}

bool contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(PageScripts, MainWebViewGetsTheScriptsInInjectionOrder) {
  const auto scripts = render_page_scripts(main_inputs());
  // One marker that only the script at each position carries.
  const std::vector<std::string_view> markers = {
      "new CustomEvent(messageEvent",       // message port
      "'isShell'",                          // base
      "Shell-Invoke-Key",                   // transport
      "currentWebview",                     // metadata
      "transformCallback(callback",         // core
      "plugins, 'path'",                    // path group
      "__SHELL_EVENT_PLUGIN_INTERNALS__'",  // event group
      "data-shell-drag-region",             // window group
      "window.print =",                     // webview group
  };
  ASSERT_EQ(scripts.size(), markers.size());
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    for (std::size_t j = 0; j < markers.size(); ++j) {
      EXPECT_EQ(contains(scripts[i], markers[j]), i == j) << "script " << i << " marker " << markers[j];
    }
    EXPECT_FALSE(contains(scripts[i], "__LOMIR_")) << "unsubstituted token in script " << i;
    EXPECT_FALSE(contains(scripts[i], ")__lomir_js__\"")) << i;
    EXPECT_FALSE(contains(scripts[i], "set_webview_zoom")) << i;
    // The keys travel only in the transport script.
    EXPECT_EQ(contains(scripts[i], key), i == 2) << i;
    EXPECT_EQ(contains(scripts[i], remote_key), i == 2) << i;
  }
}

TEST(PageScripts, ExtraScriptsThenZoomComeLast) {
  auto inputs = main_inputs();
  inputs.zoom_hotkeys_enabled = true;
  inputs.extra_scripts = {"window.a = 1", "window.b = 2"};
  const auto scripts = render_page_scripts(inputs);
  ASSERT_EQ(scripts.size(), 12U);
  EXPECT_EQ(scripts[9], "window.a = 1");
  EXPECT_EQ(scripts[10], "window.b = 2");
  EXPECT_TRUE(contains(scripts[11], "plugin:webview|set_webview_zoom"));
}

TEST(PageScripts, ConstantsAreSubstituted) {
  auto inputs = main_inputs();
  inputs.window_label = "win-1";
  inputs.webview_label = "view:2";
  const auto scripts = render_page_scripts(inputs);
  EXPECT_TRUE(contains(scripts[2], "const invokeKey = window.__SHELL_LOCAL_PAGE__ === true ? JSON.parse('\"" +
                                       std::string(key) + "\"') : JSON.parse('\"" + std::string(remote_key) +
                                       "\"')"));
  EXPECT_TRUE(contains(scripts[2], R"(const osName = JSON.parse('"linux"'))"));
  EXPECT_TRUE(contains(scripts[2], R"(JSON.parse('"plugin:__SHELL_CHANNEL__|fetch"'))"));
  // Labels are plain JSON string literals, each in its own slot.
  EXPECT_TRUE(contains(scripts[3], R"(currentWindow: { label: "win-1" })"));
  EXPECT_TRUE(contains(scripts[3], R"(currentWebview: { label: "view:2" })"));
  EXPECT_TRUE(contains(scripts[4], R"(deepFreeze(JSON.parse('{"pattern":"brownfield"}')))"));
  EXPECT_FALSE(contains(scripts[4], "Object.freeze(Object.prototype)"));
  EXPECT_TRUE(contains(scripts[5], R"({ sep: JSON.parse('"/"'), delimiter: JSON.parse('":"') })"));

  inputs.freeze_prototype = true;
  EXPECT_TRUE(contains(render_page_scripts(inputs)[4], "Object.freeze(Object.prototype)"));
  EXPECT_EQ(render_transport_script(key, remote_key), scripts[2]);
}

TEST(PageScripts, JsonParseLiteralEscapesWhatASingleQuotedStringCannotHold) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("main")", R"(JSON.parse('"main"'))"},
      {R"({"a":"it's"})", R"(JSON.parse('{"a":"it\'s"}'))"},
      {R"(["back\\slash","q\"uote"])", R"(JSON.parse('["back\\\\slash","q\\"uote"]'))"},
      {"[1,\n2]\r", R"(JSON.parse('[1,\n2]\r'))"},
      {"", "JSON.parse('')"},
  };
  for (const auto& [json_text, expected] : cases) {
    EXPECT_EQ(json_parse_literal(json_text), expected) << json_text;
  }
}

TEST(PageScripts, SubstituteIsOnePassAndKeepsUnknownTokens) {
  const std::vector<std::pair<std::string_view, std::string>> values = {{"A", "__LOMIR_B__"}, {"B", "b"}};
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"x(__LOMIR_A__)", "x(__LOMIR_B__)"},
      {"__LOMIR_B__+__LOMIR_B__", "b+b"},
      {"__LOMIR_C__ __LOMIR_ __LOMIR_B", "__LOMIR_C__ __LOMIR_ __LOMIR_B"},
      {"no tokens", "no tokens"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(substitute(text, values), expected) << text;
  }
}

// --- the scripts themselves, run by node when it is installed ---------------

using lomir::testing::node_available;
using lomir::testing::run_command;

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
  auto inputs = main_inputs();
  inputs.zoom_hotkeys_enabled = true;
  inputs.freeze_prototype = true;
  const auto scripts = render_page_scripts(inputs);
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
  const auto dir = write_scripts(render_page_scripts(main_inputs()));
  // The listener scripts the checker runs itself, once the page is set up.
  fs::create_directories(dir / "listeners");
  std::ofstream(dir / "listeners" / "registration.js")
      << render_listener_registration("doc:saved", shell::EventTarget::any(), 4242, 4);
  const std::uint32_t ids[] = {3, 4};
  std::ofstream(dir / "listeners" / "delivery.js") << render_listener_delivery("doc:saved", "7", ids);
  // `timeout` guards against a script fault that never settles.
  const auto output = run_command("timeout 120 node '" + checker.string() + "' '" + dir.string() + "' '" +
                                  std::string(key) + "'");
  EXPECT_TRUE(output.ends_with("exit status 0")) << output;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lomir::bridge
