#include "fuzz/bridge_session.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "bridge/decode.hpp"
#include "fuzz/finding.hpp"
#include "util/json.hpp"
#include "util/json_member.hpp"
#include "util/json_validate.hpp"

namespace lomir::fuzz {

namespace {

// Generous: a loaded machine must not turn a slow answer into a finding.
constexpr int answer_timeout_ms = 20000;
constexpr std::string_view fetch_command = "plugin:__SHELL_CHANNEL__|fetch";
constexpr std::string_view elsewhere_url = "https://elsewhere.example/studio/";
constexpr std::string_view acl_refusal_end = " not allowed by ACL\"";

void expect_json(std::string_view text, std::string_view where) {
  if (!json::validate(text)) finding("answer is not JSON", fmt::format("{}: {}", where, text));
}

// The value expression of a runCallback script: JSON text, or JSON.parse
// with a single-quoted copy of it.
void expect_script_value(std::string_view expression, std::string_view script) {
  constexpr std::string_view parse_prefix = "JSON.parse('";
  if (!expression.starts_with(parse_prefix)) return expect_json(expression, script);
  if (!expression.ends_with("')")) finding("JSON.parse form is not closed", script);
  std::string_view quoted =
      expression.substr(parse_prefix.size(), expression.size() - parse_prefix.size() - 2);
  std::string json_text;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size())
      ++i;
    else if (quoted[i] == '\'')
      finding("unescaped quote inside JSON.parse", script);
    json_text.push_back(quoted[i]);
  }
  expect_json(json_text, script);
}

}  // namespace

testing::Harness& session() {
  // Never destroyed: workers may still answer while the process ends.
  static auto* harness = new testing::Harness();
  return *harness;
}

std::string with_key(std::string_view text) {
  std::string out(text);
  const std::string& key = session().key();
  for (std::size_t at = out.find("$KEY"); at != std::string::npos; at = out.find("$KEY", at + key.size()))
    out.replace(at, 4, key);
  return out;
}

std::optional<testing::HttpAnswer> checked_scheme_call(const platform::SchemeRequest& request) {
  // The engine hands the bridge only requests on its own scheme.
  if (!request.uri.starts_with("ipc:")) return std::nullopt;
  // The key is judged on the headers alone, before the body is read.
  auto head = request.method == "POST" ? bridge::decode_scheme_head(request.headers, request.uri)
                                       : Result<bridge::SchemeHead>();
  const bool wrong_key = request.method == "POST" && head && head->request.invoke_key != session().key();
  auto answer = session().send(request, "main", answer_timeout_ms);
  if (!answer) finding("no answer", request.uri);
  // A wrong key fails the request before anything runs, and tells nothing.
  if (wrong_key != answer->failed)
    finding("a wrong key and a failed request do not go together", request.uri);
  if (wrong_key) return std::nullopt;
  if (answer->header("Access-Control-Allow-Origin") != "*" ||
      answer->header("Access-Control-Expose-Headers") != "Shell-Response")
    finding("answer lacks its cross-origin headers", request.uri);
  const std::string response = answer->header("Shell-Response");
  const std::string type = answer->header("Content-Type");
  if (response == "error") {
    if (type != "application/json") finding("error answer is not JSON", answer->body);
    expect_json(answer->body, request.uri);
    if (!answer->json().is_string()) finding("error answer is not a string", answer->body);
  } else if (response == "ok") {
    if (type == "application/json")
      expect_json(answer->body, request.uri);
    else if (type != "application/octet-stream")
      finding("ok answer of unknown type", type);
  } else if (answer->status == 200 && request.method != "OPTIONS") {
    finding("200 answer without Shell-Response", request.uri);
  }
  return answer;
}

void checked_message_call(std::string_view message, bool from_elsewhere) {
  const std::string page_url =
      from_elsewhere ? std::string(elsewhere_url) : session().webview().current_url();
  // A key that is a string and not this run's drops the message unanswered,
  // before it is decoded; so does a decoded one with a wrong key.
  auto key = json::top_level_string(message, "__SHELL_INVOKE_KEY__");
  if (key && key->value && *key->value != session().key()) return;
  auto decoded = bridge::decode_message(message, page_url);
  if (decoded && decoded->invoke_key != session().key()) return;
  auto& view = session().webview();
  view.take_scripts();
  view.description().relay_handler("main", testing::relay_post(page_url, message));
  if (!decoded) {
    session().pump_until([&] { return !view.scripts().empty(); }, answer_timeout_ms);
    auto scripts = view.take_scripts();
    if (scripts.size() != 1 || !scripts[0].starts_with("console.error("))
      finding("undecodable message not answered by one console error", message);
    return;
  }
  const std::string callback = fmt::format("window.__SHELL_INTERNALS__.runCallback({}, ", decoded->callback);
  const std::string error = fmt::format("window.__SHELL_INTERNALS__.runCallback({}, ", decoded->error);
  std::string answer;
  // Channel notices for the same page may come before the answer.
  session().pump_until(
      [&] {
        for (auto& script : view.take_scripts()) {
          if (script.starts_with(callback) || script.starts_with(error)) answer = std::move(script);
          if (!answer.empty()) return true;
        }
        return false;
      },
      answer_timeout_ms);
  if (answer.empty()) finding("message not answered", message);
  if (!answer.ends_with(")")) finding("answer script is not closed", answer);
  const std::size_t prefix = answer.starts_with(callback) ? callback.size() : error.size();
  expect_script_value(std::string_view(answer).substr(prefix, answer.size() - prefix - 1), answer);
  // Nothing runs for a page on another origin: every answer is the refusal.
  if (from_elsewhere && decoded->command != fetch_command &&
      !(answer.starts_with(error) && answer.ends_with(std::string(acl_refusal_end) + ")")))
    finding("a page on another origin got past the access check", answer);
}

void end_input() {
  auto& h = session();
  h.app().resources().clear();
  h.platform().take_popups();
  if (auto view = h.app().webviews().find("main")) {
    view->resources.clear();
    h.webview().take_scripts();
  }
}

}  // namespace lomir::fuzz
