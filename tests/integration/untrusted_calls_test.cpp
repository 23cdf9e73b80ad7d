// Calls that are not the studio's cost the shell next to nothing: a wrong key
// or a refused call ends before its body is read, a page cannot make the
// shell hold requests without bound, and a message is judged by its key
// before it is decoded.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "bridge/bridge.hpp"
#include "bridge/decode.hpp"
#include "bridge/in_flight.hpp"
#include "harness.hpp"

namespace lomir::testing {
namespace {

platform::SchemeRequest call(std::string key, std::string origin) {
  platform::SchemeRequest r;
  r.method = "POST";
  r.uri = "ipc://localhost/plugin%3Aapp%7Cversion";
  r.headers = {{"Content-Type", "application/json"},
               {"Shell-Callback", "11"},
               {"Shell-Error", "22"},
               {"Shell-Invoke-Key", std::move(key)},
               {"Origin", std::move(origin)}};
  return r;
}

std::string message(std::string_view key, std::string_view payload = "{}") {
  return R"({"cmd":"plugin:app|version","callback":1,"error":2,"payload":)" + std::string(payload) +
         R"(,"__SHELL_INVOKE_KEY__":")" + std::string(key) + R"("})";
}

TEST(UntrustedCalls, EachKeyAndOriginOnBothTransports) {
  Harness h;
  const std::string refused =
      boost::json::serialize(boost::json::value("Command plugin:app|version not allowed by ACL"));
  struct Case {
    const char* what;
    std::string key;
    std::string origin;                 // of the scheme request; the page URL of the message
    bool read;                          // the body was read
    std::optional<std::string> answer;  // JSON text; none: the request fails, the message is dropped
    bool is_error;
  };
  const std::string studio = h.local_origin() + "/";
  const std::vector<Case> cases = {
      {"studio", h.key(), studio, true, R"("0.1.0")", false},
      // A document that is not local holds the remote key: always judged remote.
      {"remote key from the studio's origin", h.bridge().remote_key(), studio, false, refused, true},
      {"remote key from elsewhere", h.bridge().remote_key(), "https://elsewhere.example/", false, refused,
       true},
      {"the studio's key from elsewhere", h.key(), "https://elsewhere.example/", false, refused, true},
      {"wrong key", "00000000000000000000", studio, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto request = call(c.key, c.origin.substr(0, c.origin.size() - 1));
    auto reads = std::make_shared<int>(0);
    request.read_body = [reads](platform::SchemeBodyReceiver receive) {
      ++*reads;
      receive({'{', '}'}, false);
    };
    ::testing::internal::CaptureStderr();
    auto answer = h.send(request);
    auto scripts = h.post_message(message(c.key), 1, c.origin, c.answer ? 3000 : 200);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(*reads, c.read ? 1 : 0) << c.what;
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->failed, !c.answer) << c.what;
    if (!c.answer) {
      EXPECT_TRUE(scripts.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(answer->header("Shell-Response"), c.is_error ? "error" : "ok") << c.what;
    EXPECT_EQ(answer->body, *c.answer) << c.what;
    ASSERT_EQ(scripts.size(), 1u) << c.what;
    EXPECT_EQ(scripts[0],
              fmt::format("window.__SHELL_INTERNALS__.runCallback({}, {})", c.is_error ? 2 : 1, *c.answer))
        << c.what;
  }
}

// The key is found without decoding the rest: a message whose key is a
// string and not ours goes nowhere, whatever else is wrong with it, while
// the same fault with the right key is worded on the console.
TEST(UntrustedCalls, MessageKeyIsJudgedBeforeDecoding) {
  Harness h;
  struct Case {
    const char* what;
    std::string text;  // $KEY stands for the key
    bool heard;        // a console line or an answer came
  };
  const std::vector<Case> cases = {
      {"missing payload", R"({"cmd":"x","callback":1,"error":2,"__SHELL_INVOKE_KEY__":"$KEY"})", true},
      {"callback of the wrong type",
       R"({"cmd":"x","callback":"1","error":2,"payload":0,"__SHELL_INVOKE_KEY__":"$KEY"})", true},
      {"key before the payload",
       R"({"__SHELL_INVOKE_KEY__":"$KEY","cmd":"plugin:app|version","callback":1,"error":2,"payload":{"a":[1,{"__SHELL_INVOKE_KEY__":"nested"}]}})",
       true},
      {"escaped key", R"({"cmd":"x","callback":1,"error":2,"payload":0,"__SHELL_INVOKE_\u004bEY__":"$KEY"})",
       true},
  };
  for (const auto& c : cases) {
    for (const bool right : {true, false}) {
      std::string text = c.text;
      text.replace(text.find("$KEY"), 4, right ? h.key() : "00000000000000000000");
      ::testing::internal::CaptureStderr();
      auto scripts = h.post_message(text, 1, {}, right ? 3000 : 200);
      ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(!scripts.empty(), right && c.heard) << c.what << (right ? " (right key)" : " (wrong key)");
    }
  }
  // The last of duplicate keys counts, as in the decoded object.
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(h.post_message(R"({"cmd":"x","callback":1,"error":2,"payload":0,"__SHELL_INVOKE_KEY__":")" +
                                 h.key() + R"(","__SHELL_INVOKE_KEY__":"nope"})",
                             1, {}, 200)
                  .empty());
  ::testing::internal::GetCapturedStderr();
}

// The relay sends a document that is not local only a small fixed shape, so
// anything longer from one is dropped unread; the studio's long messages are
// answered as ever.
TEST(UntrustedCalls, ALongMessageOfADocumentThatIsNotLocalIsDroppedUnread) {
  Harness h;
  const std::string elsewhere = "https://elsewhere.example/";
  const std::string studio = h.local_origin() + "/";
  const std::string padding = "\"" + std::string(bridge::max_refused_message, 'x') + "\"";
  struct Case {
    const char* what;
    std::string key;
    std::string page_url;
    std::string payload;
    bool heard;
  };
  const std::vector<Case> cases = {
      {"short, elsewhere", h.bridge().remote_key(), elsewhere, "{}", true},
      {"long, elsewhere", h.bridge().remote_key(), elsewhere, padding, false},
      {"long, elsewhere, with the studio's key", h.key(), elsewhere, padding, false},
      {"long, from the studio", h.key(), studio, padding, true},
  };
  for (const auto& c : cases) {
    auto scripts = h.post_message(message(c.key, c.payload), 1, c.page_url, c.heard ? 3000 : 200);
    EXPECT_EQ(scripts.size(), c.heard ? 1u : 0u) << c.what;
  }
}

TEST(UntrustedCalls, AWebViewHoldsOnlySoManyRequestsUnanswered) {
  Harness h;
  const auto& schemes = h.webview().description().schemes;
  const auto ipc = std::ranges::find_if(schemes, [](const auto& s) { return s.first == "ipc"; });
  ASSERT_NE(ipc, schemes.end());
  // Each body read waits until the test lets it go.
  std::vector<platform::SchemeBodyReceiver> waiting;
  std::vector<platform::SchemeResponse> answers;
  auto send = [&] {
    auto request = call(h.key(), h.local_origin());
    request.read_body = [&](platform::SchemeBodyReceiver receive) { waiting.push_back(std::move(receive)); };
    ipc->second("main", std::move(request),
                [&](platform::SchemeResponse r) { answers.push_back(std::move(r)); });
  };
  for (std::size_t i = 0; i < bridge::max_requests_in_flight; ++i) send();
  EXPECT_EQ(h.bridge().requests_in_flight("main"), bridge::max_requests_in_flight);
  EXPECT_TRUE(answers.empty());
  // One more fails at once, unread.
  send();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].failed);
  EXPECT_EQ(waiting.size(), bridge::max_requests_in_flight);
  // An answer frees its place.
  std::exchange(waiting.front(), {})({'{', '}'}, false);
  h.pump_until([&] { return answers.size() == 2; });
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[1].failed);
  EXPECT_EQ(h.bridge().requests_in_flight("main"), bridge::max_requests_in_flight - 1);
  send();
  EXPECT_EQ(answers.size(), 2u);
  EXPECT_EQ(h.bridge().requests_in_flight("main"), bridge::max_requests_in_flight);
  // Dropped unanswered (the view went away), a request frees its place too.
  waiting.clear();
  EXPECT_EQ(h.bridge().requests_in_flight("main"), 0u);
}

// A large message is decoded off the main thread; the calls still run in the
// order they came.
TEST(UntrustedCalls, LargeMessagesKeepTheirPlace) {
  Harness h;
  auto& view = h.webview();
  view.take_scripts();
  const std::string large = message(h.key(), "\"" + std::string(4u << 20, 'x') + "\"");
  auto numbered = [&](std::string text, int n) {
    text.replace(text.find(R"("callback":1)"), 12, "\"callback\":" + std::to_string(n));
    return text;
  };
  const std::vector<std::string> texts = {numbered(large, 10), numbered(message(h.key()), 11),
                                          numbered(large, 12), numbered(message(h.key()), 13)};
  for (const auto& text : texts)
    view.description().relay_handler("main", relay_post(view.current_url(), text));
  h.pump_until([&] { return view.scripts().size() >= texts.size(); }, 10000);
  const auto scripts = view.take_scripts();
  ASSERT_EQ(scripts.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(scripts[i],
              "window.__SHELL_INTERNALS__.runCallback(" + std::to_string(10 + i) + ", \"0.1.0\")");
}

}  // namespace
}  // namespace lomir::testing
