// The invoke protocol end to end on the headless backend: request bytes in,
// HTTP answers and evaluated scripts out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "bridge/channel.hpp"
#include "bridge/command_table.hpp"
#include "bridge/decode.hpp"
#include "harness.hpp"

namespace lomir::testing {
namespace {

using ::testing::HasSubstr;

// Builds a request that passes every check, so that a test can spoil one part and know what caused
// the answer. The default URI is percent-encoded: %3A is the colon and %7C the bar of
// plugin:app|version.
platform::SchemeRequest post(const Harness& h, std::string uri = "ipc://localhost/plugin%3Aapp%7Cversion") {
  platform::SchemeRequest r;
  r.method = "POST";
  r.uri = std::move(uri);
  r.headers = h.standard_headers();
  r.body = {'{', '}'};
  return r;
}

// Drops each header of exactly this name, then appends the new value, so no old copy is left to be
// read first. An empty optional, written {} by the callers, only removes the header, while ""
// leaves it present with an empty value.
void set_header(platform::SchemeRequest& r, const std::string& name, std::optional<std::string> value) {
  std::erase_if(r.headers, [&](const auto& h) { return h.first == name; });
  if (value) r.headers.emplace_back(name, *value);
}

// Expected on refusals as well as on successes: without the expose entry, a page of another origin
// could not read Shell-Response from its script.
void expect_cors_headers(const HttpAnswer& a) {
  EXPECT_EQ(a.header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(a.header("Access-Control-Expose-Headers"), "Shell-Response");
}

TEST(SchemeTransport, MethodsOtherThanPost) {
  Harness h;
  auto request = post(h);
  request.method = "OPTIONS";
  auto preflight = h.send(request);
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 200);
  EXPECT_EQ(preflight->body, "");
  EXPECT_EQ(preflight->header("Access-Control-Allow-Headers"), "*");
  expect_cors_headers(*preflight);

  // The request is otherwise the same valid one, so the 405 can come from the method alone.
  request.method = "GET";
  auto get = h.send(request);
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->header("Content-Type"), "text/plain");
  EXPECT_EQ(get->body, "only POST and OPTIONS are allowed");
  expect_cors_headers(*get);
}

// Each case edits a valid request; the answer is a 500 with the given text.
TEST(SchemeTransport, DecodingFailures) {
  struct Case {
    const char* what;
    // Spoils a fresh copy of the valid request in place.
    std::function<void(platform::SchemeRequest&)> edit;
    std::string text;
  };
  using R = platform::SchemeRequest;
  // Ids must fit in a u32, so 4294967296 (2^32) is one too large, and leading zeros do not hide
  // that. Bytes that are not visible text get a different message from visible text that is not a
  // number.
  const std::vector<Case> cases = {
      {"no key, no origin",
       [](R& r) {
         // With both headers gone the answer names the key, which shows that the key is checked
         // before the origin.
         set_header(r, "Shell-Invoke-Key", {});
         set_header(r, "Origin", {});
       },
       "missing Shell-Invoke-Key header"},
      {"key not visible", [](R& r) { set_header(r, "Shell-Invoke-Key", "k\x01"); },
       "Shell invoke key header value must be a string"},
      {"no origin", [](R& r) { set_header(r, "Origin", {}); }, "missing Origin header"},
      {"origin not visible", [](R& r) { set_header(r, "Origin", "https://a\x7f"); },
       "Origin header value must be a string"},
      {"origin not a URL", [](R& r) { set_header(r, "Origin", "null"); }, "Origin header is not a valid URL"},
      {"no callback", [](R& r) { set_header(r, "Shell-Callback", {}); }, "missing Shell-Callback header"},
      {"callback -0", [](R& r) { set_header(r, "Shell-Callback", "-0"); },
       "Shell callback header value must be a numeric string"},
      {"callback +", [](R& r) { set_header(r, "Shell-Callback", "+"); },
       "Shell callback header value must be a numeric string"},
      {"callback empty", [](R& r) { set_header(r, "Shell-Callback", ""); },
       "Shell callback header value must be a numeric string"},
      {"callback 2^32", [](R& r) { set_header(r, "Shell-Callback", "4294967296"); },
       "Shell callback header value must be a numeric string"},
      {"callback 2^32 after zeros", [](R& r) { set_header(r, "Shell-Callback", "0004294967296"); },
       "Shell callback header value must be a numeric string"},
      {"callback spaced", [](R& r) { set_header(r, "Shell-Callback", " 7"); },
       "Shell callback header value must be a numeric string"},
      {"callback not visible", [](R& r) { set_header(r, "Shell-Callback", "7\n"); },
       "Shell callback header value must be a string"},
      {"no error id", [](R& r) { set_header(r, "Shell-Error", {}); }, "missing Shell-Error header"},
      {"error id ++1", [](R& r) { set_header(r, "Shell-Error", "++1"); },
       "Shell error header value must be a numeric string"},
      {"error id not visible", [](R& r) { set_header(r, "Shell-Error", "\x80"); },
       "Shell error header value must be a string"},
      {"text/plain", [](R& r) { set_header(r, "Content-Type", "text/plain"); },
       "content type text/plain is not implemented"},
      {"json with charset", [](R& r) { set_header(r, "Content-Type", "application/json; charset=utf-8"); },
       "content type application/json; charset=utf-8 is not implemented"},
      {"unparsable type", [](R& r) { set_header(r, "Content-Type", "json"); }, "unknown content type"},
      {"bad JSON",
       [](R& r) {
         r.body = {'{', 'x'};
       },
       "key must be a string at line 1 column 1"},
  };
  Harness h;
  for (const auto& c : cases) {
    auto request = post(h);
    c.edit(request);
    auto answer = h.send(request);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, 500) << c.what;
    EXPECT_EQ(answer->header("Content-Type"), "text/plain") << c.what;
    // The wording of the JSON parser is matched only on the part that gives the position; the
    // other answers must be exact.
    if (std::string(c.what) == "bad JSON")
      EXPECT_THAT(answer->body, HasSubstr("line 1 column")) << c.what;
    else
      EXPECT_EQ(answer->body, c.text) << c.what;
    expect_cors_headers(*answer);
  }
}

// The body is read only once the method, headers and key have passed; a
// reader stands in for the backend's asynchronous one.
TEST(SchemeTransport, BodyIsReadOnlyAfterHeadersAndKey) {
  struct Case {
    const char* what;
    std::function<void(platform::SchemeRequest&)> edit;
    // Handed to the receiver along with empty bytes, as a reader that gave up at the cap would do.
    bool too_large;
    bool read;
    std::optional<std::string> answer;  // the body of the answer; none: the request fails unread
  };
  using R = platform::SchemeRequest;
  const auto wrong_key = [](R& r) { set_header(r, "Shell-Invoke-Key", "00000000000000000000"); };
  // Where a refusal is due before the body, the over-the-cap flag doubles as a trap: an early read
  // would turn the answer into the size message. "wrong key, bad JSON" sets no such flag and
  // relies on the read count.
  const std::vector<Case> cases = {
      {"valid", [](R&) {}, false, true, R"("0.1.0")"},
      {"over the cap", [](R&) {}, true, true, "request body is larger than 67108864 bytes"},
      {"wrong key, over the cap", wrong_key, true, false, std::nullopt},
      {"wrong key, bad JSON", wrong_key, false, false, std::nullopt},
      {"no origin", [](R& r) { set_header(r, "Origin", {}); }, true, false, "missing Origin header"},
      {"preflight", [](R& r) { r.method = "OPTIONS"; }, true, false, ""},
  };
  Harness h;
  for (const auto& c : cases) {
    auto request = post(h);
    // With the stored body emptied, the reader below is the one source of the two bytes that make
    // the valid case succeed.
    request.body.clear();
    c.edit(request);
    // Shared with the reader, so the counter stays alive for as long as some copy of the request
    // keeps that function.
    auto reads = std::make_shared<int>(0);
    request.read_body = [reads, &c](platform::SchemeBodyReceiver receive) {
      ++*reads;
      receive(c.too_large ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{'{', '}'}, c.too_large);
    };
    ::testing::internal::CaptureStderr();
    // A wrong key writes a line to stderr; the capture around this call keeps it out of the test
    // output, and its text is not examined here.
    auto answer = h.send(request);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(*reads, c.read ? 1 : 0) << c.what;
    ASSERT_TRUE(answer) << c.what;
    // This tells a failed request from an answer with an empty body: the preflight expects "" and
    // must not fail, while a wrong key expects no answer and must fail. The body comparison below
    // sees "" for both.
    EXPECT_EQ(answer->failed, !c.answer) << c.what;
    EXPECT_EQ(answer->body, c.answer.value_or("")) << c.what;
  }
}

TEST(SchemeTransport, HeaderForms) {
  Harness h;
  struct Case {
    const char* what;
    std::function<void(platform::SchemeRequest&)> edit;
  };
  using R = platform::SchemeRequest;
  // The range applies to the value and not to the number of digits: +0000000004294967295 is still
  // the largest u32 and is taken. An empty body passes as JSON here, and the content type is
  // matched without regard to case.
  const std::vector<Case> accepted = {
      {"plus sign", [](R& r) { set_header(r, "Shell-Callback", "+7"); }},
      {"max u32", [](R& r) { set_header(r, "Shell-Error", "4294967295"); }},
      {"leading zeros", [](R& r) { set_header(r, "Shell-Error", "+0000000004294967295"); }},
      {"zeros only", [](R& r) { set_header(r, "Shell-Callback", "00000000000"); }},
      {"type case", [](R& r) { set_header(r, "Content-Type", "Application/JSON"); }},
      {"lower-case names",
       [](R& r) {
         // Header names have to be found whatever their case. The cast is needed because tolower
         // is undefined for a negative char.
         for (auto& [k, v] : r.headers)
           for (auto& ch : k) ch = char(std::tolower(static_cast<unsigned char>(ch)));
       }},
      {"empty JSON body", [](R& r) { r.body.clear(); }},
  };
  for (const auto& c : accepted) {
    auto request = post(h);
    c.edit(request);
    auto answer = h.send(request);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, 200) << c.what << ": " << answer->body;
    EXPECT_EQ(answer->body, "\"0.1.0\"") << c.what;
  }
}

TEST(SchemeTransport, MissingWebView) {
  Harness h;
  auto request = post(h);
  const auto& schemes = h.webview().description().schemes;
  std::optional<platform::SchemeResponse> got;
  // Calls the registered handler directly with a webview label that does not exist. The responder
  // writes to a local variable that is checked right afterwards, so the answer has to arrive
  // before the handler returns.
  for (const auto& [name, handler] : schemes)
    if (name == "ipc") handler("gone", request, [&](platform::SchemeResponse r) { got = r; });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 500);
  EXPECT_EQ(got->body.text(), "failed to acquire webview reference");
}

TEST(Dispatch, NamesAccessAndLookup) {
  struct Case {
    std::string command;
    // When false, the Origin header is replaced by a foreign one while the key stays valid.
    bool local;
    std::string error;  // the failure text; empty for a success
  };
  // The error text shows which step stopped the call. The access check comes first and ends in
  // "not allowed by ACL". After it, tray|new fails because there is no such group, and
  // app|register_listener because the group has no such handler. A local name without the plugin
  // prefix passes the check and fails in the lookup, while the same kind of call from a foreign
  // origin is already refused.
  const std::vector<Case> cases = {
      {"plugin:app|version", true, ""},
      {"plugin:window", true, "Command plugin:window not allowed by ACL"},
      {"plugin:tray|new", true, "plugin tray not found"},
      {"plugin:app|register_listener", true, "Command register_listener not found"},
      {"plugin:app|remove_listener", true, "Command remove_listener not found"},
      {"", true, "Command  not found"},
      {"", false, "Command  not allowed by ACL"},
      {"plugin:app|version", false, "Command plugin:app|version not allowed by ACL"},
      {"plugin:App|version", true, "Command plugin:App|version not allowed by ACL"},
      {"plugin:window|close", true, "Command plugin:window|close not allowed by ACL"},
      {"plugin:app|app_hide", true, "Command plugin:app|app_hide not allowed by ACL"},
      {"plugin:app|version|extra", true, "Command plugin:app|version|extra not allowed by ACL"},
      {"plugin:log|log", true, "Command plugin:log|log not allowed by ACL"},
      {"my_command", true, "Command my_command not found"},
  };
  Harness h;
  for (const auto& c : cases) {
    platform::HeaderList extra;
    // The command goes in without percent-encoding, unlike the default URI of post, so the raw
    // colon and bar must be understood as well.
    auto request = post(h, "ipc://localhost/" + c.command);
    if (!c.local) set_header(request, "Origin", "https://elsewhere.example");
    auto answer = h.send(request);
    ASSERT_TRUE(answer) << c.command;
    // A command that is refused or fails still answers 200; the page learns the outcome from
    // Shell-Response.
    EXPECT_EQ(answer->status, 200);
    if (c.error.empty()) {
      EXPECT_EQ(answer->header("Shell-Response"), "ok") << c.command;
    } else {
      EXPECT_EQ(answer->header("Shell-Response"), "error") << c.command;
      EXPECT_EQ(answer->header("Content-Type"), "application/json");
      EXPECT_EQ(answer->json(), boost::json::value(c.error)) << c.command;
    }
  }
}

TEST(Dispatch, TrayCommandsPassTheCheckButHaveNoGroup) {
  Harness h;
  for (std::string cmd : {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip",
                          "set_title", "set_visible", "set_temp_dir_path", "set_icon_as_template",
                          "set_icon_with_as_template", "set_show_menu_on_left_click"}) {
    auto answer = h.invoke("plugin:tray|" + cmd);
    ASSERT_TRUE(answer);
    // The text proves that the call got past the access check, since a name missing from the
    // tables would be answered with "not allowed by ACL".
    EXPECT_EQ(answer->json(), boost::json::value("plugin tray not found")) << cmd;
  }
}

TEST(Dispatch, WrongKeyFailsTheRequestAndTellsNothing) {
  Harness h;
  auto request = post(h);
  set_header(request, "Shell-Invoke-Key", "00000000000000000000");
  ::testing::internal::CaptureStderr();
  auto answer = h.send(request);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answer);
  // The page gets a bare failure with no status text, headers or body to learn from; the reason
  // goes to stderr as a single line, which must not contain the real key.
  EXPECT_TRUE(answer->failed);
  EXPECT_TRUE(answer->headers.empty());
  EXPECT_TRUE(answer->body.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_THAT(err, ::testing::Not(HasSubstr(h.key())));

  ::testing::internal::CaptureStderr();
  // The message transport behaves alike: no script runs, not even the console.error that a
  // malformed message gets, and one line is written.
  auto scripts = h.post_message(
      R"({"cmd":"plugin:app|version","callback":1,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":"nope"})", 1,
      {}, 200);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(scripts.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(Dispatch, AFloodOfWrongKeysWritesAFewLinesNotOneEach) {
  Harness h;
  auto request = post(h);
  set_header(request, "Shell-Invoke-Key", "00000000000000000000");
  constexpr int calls = 300;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < calls; ++i) h.send(request);
  std::string err = ::testing::internal::GetCapturedStderr();
  const auto lines = std::count(err.begin(), err.end(), '\n');
  EXPECT_GE(lines, 1);
  // For 300 calls the count must lie between 1 and 149: the first refusals stay visible, but the
  // log may not grow in step with the calls.
  EXPECT_LT(lines, calls / 2) << err;
}

TEST(Arguments, ReadingErrors) {
  Harness h;
  struct Case {
    std::string command, body, content_type, error;
  };
  // A JSON array has no keys, so it reads as a missing key, while a bytes payload gets its own
  // message. For a u32, -1 and 4294967296 are invalid values and "7" is an invalid type. The
  // number 7 is read without error, and the last message comes from the command itself, which has
  // no resource under that id.
  const std::vector<Case> cases = {
      {"plugin:event|listen", "{}", "application/json",
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {"plugin:event|listen", "[1,2]", "application/json",
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {"plugin:event|listen", "\x01\x02", "application/octet-stream",
       "invalid args `event` for command `listen`: command listen expected a value for key event but the "
       "IPC call used a bytes payload"},
      {"plugin:resources|close", R"({"rid":-1})", "application/json",
       "invalid args `rid` for command `close`: invalid value: integer `-1`, expected u32"},
      {"plugin:resources|close", R"({"rid":4294967296})", "application/json",
       "invalid args `rid` for command `close`: invalid value: integer `4294967296`, expected u32"},
      {"plugin:resources|close", R"({"rid":"7"})", "application/json",
       "invalid args `rid` for command `close`: invalid type: string \"7\", expected u32"},
      {"plugin:resources|close", R"({"rid":7})", "application/json", "The resource id 7 is invalid."},
  };
  for (const auto& c : cases) {
    auto answer = h.invoke(c.command, c.body, {}, c.content_type);
    ASSERT_TRUE(answer) << c.command;
    EXPECT_EQ(answer->json(), boost::json::value(c.error)) << c.command << " " << c.body;
  }
}

TEST(MessageTransport, AnswersAsScripts) {
  Harness h;
  // Success goes to the callback id, 5. The unknown field "extra" and the additional option must
  // not make the message malformed.
  auto scripts = h.post_message(
      R"({"cmd":"plugin:app|version","callback":5,"error":6,"payload":{},"__SHELL_INVOKE_KEY__":")" +
      h.key() + R"(","options":{"headers":{"X-Test":"1"},"customProtocolIpcBlocked":true},"extra":1})");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], "window.__SHELL_INTERNALS__.runCallback(5, \"0.1.0\")");

  // A failure goes to the error id, 6, through the same runCallback. This message has no options
  // field, so that field is optional.
  scripts = h.post_message(
      R"({"cmd":"plugin:tray|new","callback":5,"error":6,"payload":{},"__SHELL_INVOKE_KEY__":")" + h.key() +
      R"("})");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], "window.__SHELL_INTERNALS__.runCallback(6, \"plugin tray not found\")");
}

// The answer to a local document's call is guarded by the local-page flag:
// when another document took over the view before it arrived, that document
// never sees it, while a refusal, which carries nothing of the studio's,
// reaches whatever document shows.
TEST(MessageTransport, AnswersReachOnlyALocalDocument) {
  Harness h;
  const std::string studio = h.local_origin() + "/studio/";
  // Builds messages that differ in the key alone, so different outcomes come from the key or from
  // the document on show.
  const auto call = [&](std::string_view key) {
    return R"({"cmd":"plugin:app|version","callback":5,"error":6,"payload":{},"__SHELL_INVOKE_KEY__":")" +
           std::string(key) + R"("})";
  };
  // From here the view shows a foreign document, although the next message still names the studio
  // page as its sender.
  h.webview().commit("https://elsewhere.example/");
  EXPECT_THAT(h.post_message(call(h.key()), 1, studio, 200), ::testing::IsEmpty());
  // With the key meant for remote pages the call is refused, and that refusal does run as a script
  // in the foreign document.
  const auto refused = h.post_message(call(h.bridge().remote_key()), 1, {}, 200);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_THAT(refused[0], HasSubstr("runCallback("));

  // Once a local document is back, the first message gets its answer, so the empty result above
  // was due to the document and not to the message.
  h.webview().commit(studio);
  EXPECT_EQ(h.post_message(call(h.key()), 1, studio),
            std::vector<std::string>{"window.__SHELL_INTERNALS__.runCallback(5, \"0.1.0\")"});
}

TEST(MessageTransport, MalformedMessagesOnlyReachTheConsole) {
  Harness h;
  const std::string key = h.key();
  // Fills in the harness's key for each $KEY, which raw string literals can't do themselves. The
  // search restarts at the front after each replacement, so it ends only if the key does not
  // contain $KEY.
  const auto with_key = [&](std::string text) {
    for (auto at = text.find("$KEY"); at != std::string::npos; at = text.find("$KEY"))
      text.replace(at, 4, key);
    return text;
  };
  // Pairs a message with the start of the script it must cause. Some expected texts stop before
  // the closing quote because the parser adds a position after them.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"not json", "console.error(\"syntax error at line 1 column 1\")"},
      {R"({"cmd":"plugin:app|version","callback":1,"error":2,"__SHELL_INVOKE_KEY__":"$KEY"})",
       "console.error(\"missing field `payload`"},
      {R"({"cmd":"plugin:app|version","callback":-1,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":"$KEY"})",
       "console.error(\"invalid value: integer `-1`, expected u32"},
      {R"({"cmd":"plugin:app|version","callback":1,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":"$KEY","options":{"headers":{"Bad Name":"x"}}})",
       "console.error(\"invalid header `Bad Name` `x`\")"},
      {R"({"cmd":"plugin:app|version","callback":1,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":"$KEY","options":{"headers":{"X":"a\u0001"}}})",
       "console.error(\"invalid header `X` `a\\u0001`\")"},
  };
  // Over the cap, even a well-formed call with the right key is refused undecoded.
  std::string oversized = R"({"cmd":"plugin:app|version","callback":1,"error":2,"__SHELL_INVOKE_KEY__":")" +
                          key + R"(","payload":")";
  // The payload alone fills the cap, so the fields around it push the message over. The key is
  // already in place, so with_key leaves this text as it is.
  oversized.append(bridge::max_message_size, 'x');
  oversized += R"("})";
  cases.emplace_back(std::move(oversized), "console.error(\"message is larger than 67108864 bytes\")");
  for (const auto& [message, prefix] : cases) {
    auto scripts = h.post_message(with_key(message), 1, {}, 500);
    // The message is cut for the failure output, since one of the cases is over 64 MiB long.
    ASSERT_EQ(scripts.size(), 1u) << message.substr(0, 200);
    EXPECT_TRUE(scripts[0].starts_with(prefix)) << scripts[0].substr(0, 200);
  }
}

TEST(ScriptForm, ParseThresholdAndEscaping) {
  // Valid JSON of exactly 10240 bytes, a pair of brackets around 10238 spaces, which is still
  // written into the script as it stands.
  std::string exactly(10240, ' ');
  exactly.front() = '[';
  exactly.back() = ']';
  EXPECT_EQ(*bridge::script_form(exactly), exactly);
  // One byte more, still valid: the added last byte becomes the closing bracket and the old
  // bracket a space, giving 10241 bytes. That is enough to switch to JSON.parse.
  std::string longer = exactly + " ";
  longer.back() = ']';
  longer[longer.size() - 2] = ' ';
  EXPECT_EQ(*bridge::script_form(longer), "JSON.parse('" + longer + "')");

  // The text sits in a single-quoted script literal, so each backslash is doubled and each single
  // quote escaped; double quotes stay. The two backslashes of the JSON become four, and the script
  // engine turns them back into two before JSON.parse sees them.
  std::string quoted = "[\"it's \\\\ \"" + std::string(10240, ' ') + "]";
  EXPECT_EQ(*bridge::script_form(quoted),
            "JSON.parse('[\"it\\'s \\\\\\\\ \"" + std::string(10240, ' ') + "]')");
  // A bare string is not wrapped however long it is: 20002 bytes stay as they are.
  std::string long_string = "\"" + std::string(20000, 'a') + "\"";
  EXPECT_EQ(*bridge::script_form(long_string), long_string);
  EXPECT_FALSE(bridge::script_form("{oops"));
}

TEST(ScriptForm, BytesOnTheMessageTransport) {
  EXPECT_EQ(bridge::message_reply_script(bridge::BytesReply{{1, 2, 3}}, 1, 2),
            "window.__SHELL_INTERNALS__.runCallback(1, [1,2,3])");
  // Text that is not JSON goes to the error id, 2, in place of the callback id. 43 is the length
  // of the expected start up to the opening quote, so the parser's wording is left out.
  EXPECT_EQ(bridge::message_reply_script(bridge::JsonReply{"{bad"}, 1, 2).substr(0, 43),
            "window.__SHELL_INTERNALS__.runCallback(2, \"");
}

// Skipping the check for our serializer's text must change no script: the
// parser still refuses what it refused, and takes what it took.
TEST(ScriptForm, SerializedTextGetsTheSameScriptAsCheckedText) {
  // For example, nested(3, "1") gives [[[1]]].
  const auto nested = [](int depth, std::string_view inner) {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
  };
  // Comes to 12003 bytes (2 + 4000 * 3 + 1), above the 10240 limit, so this case also covers the
  // JSON.parse form.
  std::string large = "[1";
  for (int i = 0; i < 4000; ++i) large += ",12";
  large += "]";
  // Brackets inside strings must not count as nesting, and escaped quotes must not end a string
  // early. The depths 32 and 33 sit on either side of the parser's limit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain object", R"({"a":[1,2.5,null,true],"b":"x"})"},
      {"brackets and quotes inside strings", R"(["[[[{{\"]]\\",{"k]":"}"}])"},
      {"valid UTF-8", "[\"\xe7\xbd\x97\xe7\xb1\xb3\"]"},
      {"invalid UTF-8", "[\"\xff\xfe\"]"},
      {"nesting at the parser's limit", nested(32, "1")},
      {"nesting one past the limit", nested(33, "1")},
      {"nesting far past the limit", nested(40, "\"[\"")},
      {"large array", large},
      {"string", "\"it's\""},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_EQ(bridge::message_reply_script(bridge::JsonReply{text, true}, 1, 2),
              bridge::message_reply_script(bridge::JsonReply{text, false}, 1, 2))
        << name;
  }
  // Equality alone would also hold if both forms accepted the text, so this pins the outcome: one
  // level too deep goes to the error id even when marked as serialized.
  EXPECT_TRUE(bridge::message_reply_script(bridge::JsonReply{nested(33, "1"), true}, 1, 2)
                  .starts_with("window.__SHELL_INTERNALS__.runCallback(2, "));
}

// A test-only group whose commands send on channels.
std::shared_ptr<bridge::CommandGroup> channel_test_group() {
  // Borrows the names event and listen because the access tables already allow
  // plugin:event|listen; a new name would be refused before reaching the handler.
  auto group = std::make_shared<bridge::CommandTable>("event");
  group->sync("listen", [](bridge::Invocation& i) -> Result<bridge::Answer> {
    auto channel = bridge::read_channel(i, "onEvent");
    // The channel is read before the sizes, so a bad channel value is reported whatever the sizes
    // hold.
    if (!channel) return std::unexpected(channel.error());
    auto sizes = i.required("sizes", [](const boost::json::value& v) -> Result<boost::json::array> {
      if (!v.is_array()) return fail("not an array");
      return v.get_array();
    });
    if (!sizes) return std::unexpected(sizes.error());
    for (const auto& s : *sizes) {
      auto n = static_cast<std::size_t>(s.at(1).to_number<double>());
      // Each entry is a kind and a size in bytes. For JSON the size includes the two quotes, so
      // 8192 means 8190 letters; it must be at least 2, or the unsigned subtraction would wrap.
      if (s.at(0) == "json")
        (*channel)->send(bridge::JsonReply{"\"" + std::string(n - 2, 'x') + "\""});
      else
        (*channel)->send(bridge::BytesReply{bridge::Bytes(n, 7)});
    }
    return bridge::Answer(boost::json::value());
  });
  return group;
}

TEST(Channels, InlineBelowTheLimitsFetchedAbove) {
  Harness h;
  h.bridge().groups().add(channel_test_group());
  // Discards scripts queued before the call, so that the positions below count from the first
  // send.
  h.webview().take_scripts();
  // Each pair straddles a limit: JSON text is sent inline up to 8191 bytes and parked from 8192,
  // raw bytes inline up to 1023 and parked from 1024.
  auto answer = h.invoke(
      "plugin:event|listen",
      R"({"onEvent":"__CHANNEL__:77","sizes":[["json",8191],["json",8192],["raw",1023],["raw",1024]]})");
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->header("Shell-Response"), "ok") << answer->body;
  auto scripts = h.webview().take_scripts();
  // Four payloads and the closing message, which carries the next index although the handler made
  // no send for it.
  ASSERT_EQ(scripts.size(), 5u);
  EXPECT_TRUE(scripts[0].starts_with("window.__SHELL_INTERNALS__.runCallback(77, { message: \"xxx"));
  EXPECT_TRUE(scripts[0].ends_with("\", index: 0 })"));
  // Parked payloads get random data ids.
  const auto data_id = [](const std::string& script) {
    std::smatch found;
    EXPECT_TRUE(std::regex_search(script, found, std::regex("'Shell-Channel-Id': '([0-9]+)'")));
    return found.size() > 1 ? found[1].str() : std::string();
  };
  const std::string first_id = data_id(scripts[1]);
  const std::string second_id = data_id(scripts[3]);
  EXPECT_NE(first_id, second_id);
  // The index travels in the script and not in the fetched data, so the page can restore the order
  // when a fetch finishes after later inline messages.
  EXPECT_EQ(scripts[1],
            "window.__SHELL_INTERNALS__.invoke('plugin:__SHELL_CHANNEL__|fetch', null, { headers: { "
            "'Shell-Channel-Id': '" +
                first_id +
                "' } }).then((response) => window.__SHELL_INTERNALS__.runCallback(77, { "
                "message: response, index: 1 })).catch(console.error)");
  EXPECT_TRUE(
      scripts[2].starts_with("window.__SHELL_INTERNALS__.runCallback(77, { message: new Uint8Array([7,7,"));
  EXPECT_TRUE(scripts[2].ends_with("]).buffer, index: 2 })"));
  EXPECT_THAT(scripts[3], HasSubstr("index: 3 })"));
  EXPECT_EQ(scripts[4], "window.__SHELL_INTERNALS__.runCallback(77, { end: true, index: 4 })");

  // The page fetches the parked payloads once each.
  auto fetch = [&](std::string id) {
    // An empty id leaves the header out altogether, to tell a missing header from the unreadable
    // "x"; both get the same answer.
    platform::HeaderList extra;
    if (!id.empty()) extra.emplace_back("Shell-Channel-Id", id);
    return *h.invoke("plugin:__SHELL_CHANNEL__|fetch", "{}", extra);
  };
  auto first = fetch(first_id);
  EXPECT_EQ(first.header("Shell-Response"), "ok");
  EXPECT_EQ(first.header("Content-Type"), "application/json");
  EXPECT_EQ(first.body.size(), 8192u);
  auto second = fetch(second_id);
  EXPECT_EQ(second.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(second.body, std::string(1024, '\x07'));
  // The first fetch took the payload away, so the same id finds nothing the second time.
  EXPECT_EQ(fetch(first_id).json(), boost::json::value("data not found"));
  EXPECT_EQ(fetch("").json(), boost::json::value("missing channel id header"));
  EXPECT_EQ(fetch("x").json(), boost::json::value("missing channel id header"));
}

TEST(Channels, ParkedDataIsOnlyForTheLocalPageItWasParkedFor) {
  Harness h;
  h.bridge().groups().add(channel_test_group());
  h.webview().take_scripts();
  // Sends 9000 bytes of JSON, over the inline limit, so the first script carries a data id, which
  // is returned. The scripts are kept in a named variable because the regex match points into
  // their text.
  const auto park = [&] {
    h.invoke("plugin:event|listen", R"({"onEvent":"__CHANNEL__:5","sizes":[["json",9000]]})");
    const auto scripts = h.webview().take_scripts();
    std::smatch found;
    EXPECT_TRUE(!scripts.empty() &&
                std::regex_search(scripts[0], found, std::regex("'Shell-Channel-Id': '([0-9]+)'")));
    return found.size() > 1 ? found[1].str() : std::string();
  };
  // Goes through post rather than invoke so that the origin can be chosen; the key stays the
  // studio's in both uses.
  const auto fetch = [&](const std::string& id, const std::string& origin) {
    auto request = post(h, "ipc://localhost/plugin%3A__SHELL_CHANNEL__%7Cfetch");
    set_header(request, "Origin", origin);
    set_header(request, "Shell-Channel-Id", id);
    return h.send(request)->json();
  };

  // Another origin is refused, and the payload stays for the studio.
  const std::string id = park();
  EXPECT_EQ(fetch(id, "https://elsewhere.example"),
            boost::json::value("Command plugin:__SHELL_CHANNEL__|fetch not allowed by ACL"));
  // Succeeds after the refusal above, so a refused fetch does not use up the payload. Parsing
  // drops the two quotes, which leaves 8998 characters.
  EXPECT_EQ(fetch(id, h.local_origin()).as_string().size(), 9000u - 2);
  // What a document left unfetched goes with it.
  const std::string orphan = park();
  // The new document has the same origin, so it is the change of document that discards the
  // payload and not a change of origin.
  h.webview().commit(h.local_origin() + "/studio/");
  EXPECT_EQ(fetch(orphan, h.local_origin()), boost::json::value("data not found"));
}

TEST(Channels, InvalidChannelValues) {
  Harness h;
  h.bridge().groups().add(channel_test_group());
  // The id after the prefix must be present and fit in a u32, which rules out an empty one, -1 and
  // 4294967296; the text quoted in the error is the value as sent.
  for (std::string value : {"__CHANNEL__:", "__CHANNEL__:-1", "CHANNEL:5", "__CHANNEL__:4294967296"}) {
    auto answer = h.invoke("plugin:event|listen", R"({"onEvent":")" + value + R"(","sizes":[]})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->json(), boost::json::value("invalid channel value `" + value +
                                                 "`, expected a string in the `__CHANNEL__:ID` format"));
  }
  // A value that is not a string fails earlier, in the general argument reading, and so gets the
  // wording for a wrong type instead of the channel format message.
  auto number = h.invoke("plugin:event|listen", R"({"onEvent":5,"sizes":[]})");
  EXPECT_EQ(number->json(),
            boost::json::value(
                "invalid args `onEvent` for command `listen`: invalid type: integer `5`, expected a string"));
}

}  // namespace
}  // namespace lomir::testing
