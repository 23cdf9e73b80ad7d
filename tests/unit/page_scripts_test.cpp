/*
 * Checks the text of the page scripts and the two helpers that fill in values, json_parse_literal
 * and substitute. Tests start from main_inputs, change what they need and render again. Scripts
 * are picked by their position in the returned list, so reordering them breaks these checks even
 * when their text is unchanged.
 */
#include "bridge/page_scripts.hpp"

#include <gtest/gtest.h>

#include "page_script_markers.hpp"

namespace lomir::bridge {
namespace {

// Neither key holds a quote or a backslash, so the expected script text below can be built by
// plain concatenation, without escaping.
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

using lomir::testing::contains;

// The groups' scripts follow these (tests/integration/page_scripts_test.cpp).
TEST(PageScripts, TheBridgesOwnScriptsComeInInjectionOrder) {
  const auto scripts = render_page_scripts(main_inputs());
  lomir::testing::expect_one_marker_each(scripts, lomir::testing::bridge_script_markers, key, remote_key, 2);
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

  inputs.freeze_prototype = true;
  EXPECT_TRUE(contains(render_page_scripts(inputs)[4], "Object.freeze(Object.prototype)"));
  EXPECT_EQ(render_transport_script(key, remote_key), scripts[2]);
}

TEST(PageScripts, JsonParseLiteralEscapesWhatASingleQuotedStringCannotHold) {
  // The JSON text lands inside a single-quoted JavaScript string, so it needs a second layer of
  // escaping: two backslashes become four, and the quote in it's gets a backslash. Raw line breaks
  // turn into \n and \r, since such a string cannot span lines.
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
  // A's value is itself a token for B. Replaced text must not be scanned again, so A yields
  // __LOMIR_B__ and not b. Unknown or unfinished tokens stay as they are.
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

}  // namespace
}  // namespace lomir::bridge
