/*
 * Turns the embedded script templates into the text that runs in a page. `substitute` fills named
 * tokens, and the two literal helpers first turn values into script expressions, so that quotes or
 * line breaks in them cannot end a string early. The render functions pair each template with its
 * values, and both ends of a shared name, such as the message event, take it from the same
 * constant.
 */
#include "bridge/page_scripts.hpp"

#include <algorithm>

#include "bridge/embedded_scripts.hpp"
#include "platform/platform.hpp"
#include "shell/relay_reader.hpp"
#include "util/json.hpp"
#include "util/random.hpp"

namespace lomir::bridge {
namespace {

constexpr std::string_view token_prefix = "__LOMIR_";

bool is_token_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

std::string substitute(std::string_view script,
                       const std::vector<std::pair<std::string_view, std::string>>& values) {
  // One pass, so a substituted value is never itself scanned for tokens.
  std::string out;
  out.reserve(script.size());
  std::size_t pos = 0;
  while (pos < script.size()) {
    const auto start = script.find(token_prefix, pos);
    if (start == std::string_view::npos) {
      break;
    }
    auto end = start + token_prefix.size();
    // The run takes in underscores, so it covers the name and its closing `__`. Two tokens in a
    // row need some other character between them, or they are read as one run.
    while (end < script.size() && is_token_char(script[end])) {
      ++end;
    }
    const auto run = script.substr(start + token_prefix.size(), end - start - token_prefix.size());
    const std::string* replacement = nullptr;
    // `__LOMIR_ID__` gives the run `ID__` and the name `ID`. A run of two or fewer characters has
    // no room for a name and is left alone.
    if (run.size() > 2 && run.ends_with("__")) {
      const auto name = run.substr(0, run.size() - 2);
      const auto it = std::ranges::find_if(values, [&](const auto& v) { return v.first == name; });
      if (it != values.end()) {
        replacement = &it->second;
      }
    }
    out.append(script.substr(pos, start - pos));
    // A token with no value is copied whole, and the scan goes on after it.
    out.append(replacement != nullptr ? std::string_view(*replacement) : script.substr(start, end - start));
    pos = end;
  }
  // Copies what follows the last token, or the whole script when it has none.
  out.append(script.substr(std::min(pos, script.size())));
  return out;
}

std::string json_parse_literal(std::string_view json_text) {
  std::string out = "JSON.parse('";
  // Room for the 14 characters of the wrapper and about one escape in 16 characters. This only
  // saves reallocations; the string still grows when more are needed.
  out.reserve(json_text.size() + json_text.size() / 16 + 16);
  for (const char c : json_text) {
    switch (c) {
      case '\\':
      case '\'':
        // The script's string literal undoes one level of escaping before `JSON.parse` sees the
        // text, so JSON's own backslashes must be doubled. Otherwise an escaped `\n` inside a JSON
        // string would reach the parser as a raw line break, which it rejects.
        out.push_back('\\');
        out.push_back(c);
        break;
      // JSON may carry line breaks between tokens; a string literal may not.
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      default:
        out.push_back(c);
    }
  }
  out.append("')");
  return out;
}

// Quoting first makes the text a JSON string, then the wrapper escapes it for the script: `it's`
// becomes `JSON.parse('"it\'s"')`.
std::string json_string_literal(std::string_view text) { return json_parse_literal(json::quote(text)); }

std::string render_transport_script(std::string_view invoke_key, std::string_view remote_key,
                                    std::string_view os_name) {
  // The flag's name goes in bare, while the keys and names go in as complete expressions that need
  // no quotes around them in the template.
  return substitute(embedded::transport_js,
                    {{"LOCAL_PAGE_FLAG", std::string(platform::local_page_flag)},
                     {"INVOKE_KEY", json_string_literal(invoke_key)},
                     {"REMOTE_KEY", json_string_literal(remote_key)},
                     {"OS_NAME", json_string_literal(os_name)},
                     {"FETCH_CHANNEL_DATA_COMMAND", json_string_literal(channel_fetch_command)}});
}

TrustScripts render_trust_scripts(std::string_view local_page_test) {
  const std::string test(local_page_test);
  // The flag script and the relay get the same test, so the main world and the isolated world
  // judge a document by one condition. The order here must follow the fields of `TrustScripts`.
  return {
      substitute(embedded::local_page_flag_js,
                 {{"LOCAL_PAGE_FLAG", std::string(platform::local_page_flag)}, {"LOCAL_PAGE_TEST", test}}),
      substitute(embedded::relay_js, {{"LOCAL_PAGE_TEST", test},
                                      {"MESSAGE_HANDLER", std::string(platform::page_message_handler)},
                                      {"MESSAGE_CAP", std::to_string(shell::max_page_message)},
                                      {"KEY_LENGTH", std::to_string(key_length)},
                                      {"NEXT_PIECE", std::string(platform::relay_next_piece)},
                                      {"MESSAGE_EVENT", json_string_literal(bridge::page_message_event)}}),
      substitute(embedded::navigation_watch_js,
                 {{"NAVIGATION_HANDLER", std::string(platform::navigation_message_handler)}})};
}

std::vector<std::string> render_page_scripts(const PageScriptInputs& inputs) {
  std::vector<std::string> scripts;
  scripts.reserve(5);
  // This event name must match the one given to the relay, or the page's messages would be
  // dispatched with nobody listening.
  scripts.push_back(substitute(embedded::message_port_js,
                               {{"MESSAGE_EVENT", json_string_literal(bridge::page_message_event)}}));
  scripts.emplace_back(embedded::base_js);
  scripts.push_back(render_transport_script(inputs.invoke_key, inputs.remote_key, inputs.os_name));
  // The labels go in as plain quoted JSON strings, not wrapped in `JSON.parse`.
  scripts.push_back(
      substitute(embedded::metadata_js, {{"WINDOW_LABEL", json::quote(inputs.window_label)},
                                         {"WEBVIEW_LABEL", json::quote(inputs.webview_label)}}));
  // With freezing off, the token still gets an empty value: left out of the list, it would stay in
  // the script as an undefined name.
  scripts.push_back(
      substitute(embedded::core_js,
                 {{"FREEZE_PROTOTYPE", inputs.freeze_prototype ? "Object.freeze(Object.prototype);" : ""},
                  {"PATTERN", json_parse_literal(inputs.pattern_json)}}));
  return scripts;
}

}  // namespace lomir::bridge
