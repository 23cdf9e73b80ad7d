// The injected page scripts and both transports in the real engine: the
// whole application, its main window on a loopback studio page.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/channel.hpp"
#include "bridge/command_table.hpp"
#include "harness/full_app.hpp"
#include "harness/test_server.hpp"
#include "util/json.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;

// A JSON text of exactly `size` bytes: {"text":"ccc…"}.
bj::value json_of_size(std::size_t size, char c) {
  // The wrapper {"text":""} takes 11 bytes, so a size of 100 leaves room for 89 copies of `c`.
  // `size` must be at least 11, or the unsigned subtraction wraps, and `c` must be a character
  // JSON writes unescaped, or the text comes out longer than asked.
  return bj::object{{"text", std::string(size - std::string_view(R"({"text":""})").size(), c)}};
}

// The values follow the position and wrap at 256, so a lost, repeated or shifted stretch shows up
// in a comparison. With 2000 bytes the last one is 1999 % 256 = 207.
bridge::Bytes counting_bytes(std::size_t size) {
  bridge::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 256);
  return bytes;
}

// JSON has no byte type, so each byte becomes a number. Boost.JSON compares signed and unsigned
// integers by value, which lets the result equal a parsed text such as [7,8,9].
bj::value array_of(const bridge::Bytes& bytes) {
  bj::array out;
  for (auto b : bytes) out.emplace_back(b);
  return out;
}

// What the stand-in group saw of one call.
struct SeenCall {
  std::string transport;     // "scheme" or "message"
  std::string content_type;  // scheme calls only
  bj::value body;            // bytes as an array, JSON as its value
};

// Stands in for the image group, whose commands are granted: `size` answers
// the raw bytes 1, 2, 3 and notes the call; `new` streams four messages
// over the channel in `onEvent` (small and large JSON, small and large raw).
std::shared_ptr<bridge::CommandTable> stand_in_image_group(std::shared_ptr<std::vector<SeenCall>> seen) {
  auto group = std::make_shared<bridge::CommandTable>("image");
  // The handler holds its own share of `seen`, so the record stays valid for as long as the table
  // does, whoever lets go of it first.
  group->sync("size", [seen](bridge::Invocation& i) -> Result<bridge::Answer> {
    const auto& request = i.request();
    SeenCall call;
    // Only the scheme transport carries the key as a header.
    call.transport = request.headers.get("Shell-Invoke-Key") ? "scheme" : "message";
    // A call without this header is recorded with an empty string, not as an error.
    call.content_type = std::string(request.headers.get("Content-Type").value_or(""));
    // The body arrives in one of several forms: raw bytes, JSON still as text, or a parsed value.
    // All are brought to a JSON value here, so a test can compare bodies without knowing which
    // form a transport chose. The final std::get throws if the body is none of the three.
    if (const auto* bytes = std::get_if<bridge::Bytes>(&request.body)) {
      call.body = array_of(*bytes);
    } else if (const auto* text = std::get_if<bridge::JsonText>(&request.body)) {
      call.body = parse_report(std::string(text->text()));
    } else {
      call.body = std::get<bj::value>(request.body);
    }
    seen->push_back(std::move(call));
    // The same three bytes reach the page as an ArrayBuffer over the scheme and as a plain array
    // over messages, so the answer also shows which way it travelled.
    return bridge::Answer(bridge::BytesReply{{1, 2, 3}});
  });
  group->async("new", [](bridge::Invocation& i) -> Result<bridge::Answer> {
    auto channel = bridge::read_channel(i, "onEvent");
    // A call whose `onEvent` names no usable channel is answered with the reader's error, and
    // nothing is streamed.
    if (!channel) return std::unexpected(channel.error());
    (*channel)->send_json(json_of_size(100, 'a'));
    (*channel)->send_json(json_of_size(9000, 'b'));
    (*channel)->send(bridge::BytesReply{counting_bytes(10)});
    (*channel)->send(bridge::BytesReply{counting_bytes(2000)});
    return bridge::Answer(bj::value(nullptr));  // the last copy goes: the end notice follows
  });
  return group;
}

// Each test adds its pages and replaces command groups first, then sets the report handler, then
// runs the app. The run lasts until a report handler calls exit or the time limit ends it, so a
// test that sets no handler can only time out.
class AppBridge : public testing::Test {
 protected:
  void exit_after_reports(std::size_t count) {
    server.on_report([this, count](const std::string&) {
      // The comparison is >= so that a surplus report still ends the run; the tests then check the
      // exact number themselves.
      if (server.reports().size() >= count) app.exit(0);
    });
  }
  // Runs the app and returns its reports, parsed.
  std::vector<bj::value> run() {
    // These are EXPECTs because an ASSERT cannot return from a function with a result. After a
    // timeout the reports received so far are printed, which shows how far the page got.
    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(app.timed_out()) << testing::PrintToString(server.reports());
    std::vector<bj::value> out;
    for (const auto& text : server.reports()) out.push_back(parse_report(text));
    return out;
  }
  // Serves `page` as the studio and returns the one report it makes.
  bj::value report_of(const std::string& page) {
    server.add_page("/studio/", page);
    exit_after_reports(1);
    const auto reports = run();
    EXPECT_EQ(reports.size(), 1u);
    // With no report a null value comes back, so the caller's comparison fails instead of reading
    // past the end of an empty vector.
    return reports.empty() ? bj::value() : reports[0];
  }

  // The order of these members matters: `app` is built from `server`, so the server must come
  // first, and it is destroyed after the app.
  TestServer server;
  FullApp app{server};
  std::shared_ptr<std::vector<SeenCall>> seen = std::make_shared<std::vector<SeenCall>>();
};

// The head script takes `before` ahead of the report helpers and then tries to overwrite, delete
// and redefine the globals. Sloppy-mode assignments to read-only properties fail silently and a
// sloppy delete yields false, so the same attempts are repeated in strict mode, where each must
// throw a TypeError. `after` then shows that nothing changed.
TEST_F(AppBridge, GlobalsExistBeforeThePageAndAreReadOnlyAndAbsentFromFrames) {
  // The first script of the page looks before anything else runs.
  server.add_page("/studio/", R"(<!doctype html><html><head><meta charset=utf-8><script>
    const internals = window.__SHELL_INTERNALS__;
    const before = {isShell: window.isShell, internals: typeof internals,
                    invoke: typeof internals?.invoke, ipc: typeof window.ipc?.postMessage,
                    window: internals?.metadata?.currentWindow?.label,
                    webview: internals?.metadata?.currentWebview?.label};
  </script><script>)" + report_script() +
                                  R"(
    window.isShell = false;
    window.__SHELL_INTERNALS__ = {};
    window.ipc = {};
    internals.invoke = null;
    const sloppyDelete = delete window.__SHELL_INTERNALS__;
    function strictly(f) { try { f(); return 'allowed'; } catch (e) { return e.name; } }
    const strict = {
      assign: strictly(() => { 'use strict'; window.isShell = false; }),
      remove: strictly(() => { 'use strict'; delete window.__SHELL_INTERNALS__; }),
      redefine: strictly(() => Object.defineProperty(window, 'isShell', {value: false})),
      replaceInvoke: strictly(() => { 'use strict'; internals.invoke = null; }),
      replacePost: strictly(() => { 'use strict'; window.ipc.postMessage = null; }),
    };
    const after = {isShell: window.isShell, same: window.__SHELL_INTERNALS__ === internals,
                   invoke: typeof internals.invoke, ipc: typeof window.ipc.postMessage};
    report({frame: 'top', before, sloppyDelete, strict, after});
  </script></head><body><iframe src='/studio/frame.html'></iframe></body></html>)");
  // The frame is served from the same origin as the top page, so the missing globals come from its
  // being a frame and not from its address. typeof is used because it gives "undefined" for an
  // absent name without throwing.
  server.add_page("/studio/frame.html", html_page(R"(<script>
    report({frame: 'child', isShell: typeof window.isShell, internals: typeof window.__SHELL_INTERNALS__,
            ipc: typeof window.ipc, events: typeof window.__internal_unstable_listeners_function_id__});
  </script>)"));
  exit_after_reports(2);
  bj::value top, child;
  // The two reports may arrive in either order, so they are told apart by their `frame` field. If
  // one is missing, or both come from the same place, the other variable stays null and its
  // comparison fails.
  for (auto& report : run()) (report.at("frame") == "top" ? top : child) = report;

  EXPECT_EQ(top, bj::parse(R"({"frame":"top",
    "before":{"isShell":true,"internals":"object","invoke":"function","ipc":"function",
              "window":"main","webview":"main"},
    "sloppyDelete":false,
    "strict":{"assign":"TypeError","remove":"TypeError","redefine":"TypeError",
              "replaceInvoke":"TypeError","replacePost":"TypeError"},
    "after":{"isShell":true,"same":true,"invoke":"function","ipc":"function"}})"));
  EXPECT_EQ(child, bj::parse(R"({"frame":"child","isShell":"undefined","internals":"undefined",
    "ipc":"undefined","events":"undefined"})"));
}

// Each call is awaited before the next, so the order in `seen` is the order in the page. `version`
// needs no arguments and accepts a bytes payload, while `listen` must find `event` in its
// arguments and refuses one. An empty `warnings` shows that no call had to fall back to messages.
TEST_F(AppBridge, SchemeTransportCarriesJsonAndBytesAndAnswersRawBytesAsArrayBuffer) {
  app.replace_group(stand_in_image_group(seen));
  server.add_page("/studio/", html_page(R"(<script>
    (async () => {
      const invoke = window.__SHELL_INTERNALS__.invoke;
      const r = {};
      r.version = await settle(invoke('plugin:app|version'));
      r.versionWithBytes = await settle(invoke('plugin:app|version', new Uint8Array([1, 2])));
      r.listenWithBytes = await settle(invoke('plugin:event|listen', new Uint8Array([1, 2])));
      r.rawWithJson = await settle(invoke('plugin:image|size', {width: 3}));
      r.rawWithBytes = await settle(invoke('plugin:image|size', new Uint8Array([7, 8, 9]).buffer));
      const printed = window.print();
      r.printIsPromise = printed instanceof Promise;
      r.print = await settle(printed);
      r.warnings = warnings;
      report(r);
    })();
  </script>)"));
  exit_after_reports(1);
  const auto reports = run();
  ASSERT_EQ(reports.size(), 1u);

  EXPECT_EQ(reports[0], bj::parse(R"({
    "version":{"ok":"0.1.0"},
    "versionWithBytes":{"ok":"0.1.0"},
    "listenWithBytes":{"err":"invalid args `event` for command `listen`: command listen expected a value for key event but the IPC call used a bytes payload"},
    "rawWithJson":{"ok":{"arrayBuffer":[1,2,3]}},
    "rawWithBytes":{"ok":{"arrayBuffer":[1,2,3]}},
    "printIsPromise":true,
    "print":{"err":"Command plugin:webview|print not allowed by ACL"},
    "warnings":[]})"));
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_EQ((*seen)[0].transport, "scheme");
  EXPECT_EQ((*seen)[0].content_type, "application/json");
  EXPECT_EQ((*seen)[0].body, bj::parse(R"({"width":3})"));
  EXPECT_EQ((*seen)[1].transport, "scheme");
  EXPECT_EQ((*seen)[1].content_type, "application/octet-stream");
  EXPECT_EQ((*seen)[1].body, bj::parse("[7,8,9]"));
}

// Bodies are read off the main loop's critical path and capped; calls made
// together still reach the shell in the order the page made them. (The engine
// hands the shell whole bodies, so a body that trickles in cannot be made here.)
TEST_F(AppBridge, LargeBodiesRoundTripInOrderAndABodyOverTheCapIsRefused) {
  // The handler appends each size as it runs, so this list is the order in which calls reached the
  // shell, whatever order the answers came back in.
  auto sizes = std::make_shared<std::vector<std::size_t>>();
  auto echo = std::make_shared<bridge::CommandTable>("image");
  echo->sync("size", [sizes](bridge::Invocation& i) -> Result<bridge::Answer> {
    const auto* bytes = std::get_if<bridge::Bytes>(&i.request().body);
    if (bytes == nullptr) return fail("expected bytes");
    sizes->push_back(bytes->size());
    // The reply is a copy of the request's bytes, so the page can compare what returns with what
    // it sent.
    return bridge::Answer(bridge::BytesReply{*bytes});
  });
  app.replace_group(echo);
  // The 8 MiB pattern repeats every 251 bytes, which does not line up with power-of-two block
  // sizes, so swapped or shifted blocks do not compare equal. The cap is 64 << 20 = 67108864
  // bytes, and the refused body is just one byte longer. The version call after it shows that a
  // refusal leaves the transport working.
  const auto report = report_of(html_page(R"(<script>
    const invoke = window.__SHELL_INTERNALS__.invoke;
    const big = new Uint8Array(8 << 20);
    for (let i = 0; i < big.length; ++i) big[i] = (i * 7) % 251;
    const same = (answer) => {
      const got = new Uint8Array(answer);
      return got.length === big.length && got.every((b, i) => b === big[i]);
    };
    (async () => {
      const r = {};
      [r.big, r.small, r.version] = await Promise.all([
          settle(invoke('plugin:image|size', big).then(same)),
          settle(invoke('plugin:image|size', new Uint8Array([5]))),
          settle(invoke('plugin:app|version'))]);
      r.overCap = await settle(invoke('plugin:image|size', new Uint8Array((64 << 20) + 1)));
      r.after = await settle(invoke('plugin:app|version'));
      r.warnings = warnings;
      report(r);
    })();
  </script>)"));
  EXPECT_EQ(report, bj::parse(R"({"big":{"ok":true},"small":{"ok":{"arrayBuffer":[5]}},
    "version":{"ok":"0.1.0"},"overCap":{"err":"request body is larger than 67108864 bytes"},
    "after":{"ok":"0.1.0"},"warnings":[]})"));
  // The 8 MiB call comes first although the one-byte call was ready sooner. There is no third
  // entry, so the body over the cap was refused before the handler ran.
  EXPECT_EQ(*sizes, (std::vector<std::size_t>{8u << 20, 1}));
}

// The first call must still succeed, since it is sent again as a message, and it leaves one
// fallback warning. The count is still one after three more calls, which shows that the page did
// not try the scheme again for each of them.
TEST_F(AppBridge, FailedSchemeRequestIsResentAsAMessageAndThePageStaysOnMessages) {
  app.replace_group(stand_in_image_group(seen));
  // The page's own policy forbids requests to the ipc scheme.
  server.add_page("/studio/", html_page(R"(
    <meta http-equiv='Content-Security-Policy' content="connect-src 'self'"><script>
    (async () => {
      const invoke = window.__SHELL_INTERNALS__.invoke;
      const r = {};
      r.first = await settle(invoke('plugin:app|version'));
      r.warningsAfterFirst = warnings.filter((w) => w.includes('falling back')).length;
      r.raw = await settle(invoke('plugin:image|size', {width: 3}));
      r.denied = await settle(invoke('plugin:webview|print'));
      r.again = await settle(invoke('plugin:app|version'));
      r.warnings = warnings.filter((w) => w.includes('falling back')).length;
      report(r);
    })();
  </script>)"));
  exit_after_reports(1);
  const auto reports = run();
  ASSERT_EQ(reports.size(), 1u);

  // Raw answers over messages arrive as arrays of byte values.
  EXPECT_EQ(reports[0], bj::parse(R"({"first":{"ok":"0.1.0"},"warningsAfterFirst":1,
    "raw":{"ok":[1,2,3]},"denied":{"err":"Command plugin:webview|print not allowed by ACL"},
    "again":{"ok":"0.1.0"},"warnings":1})"));
  // One entry means the command ran once: the blocked request did not also reach the handler.
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].transport, "message");
  EXPECT_EQ((*seen)[0].body, bj::parse(R"({"width":3})"));
}

// Everything written to standard error while it lives.
class StderrCapture {
 public:
  // The members are set in declaration order, so the real standard error is duplicated before dup2
  // replaces it. The flush sends text buffered earlier to the old destination. Redirecting the
  // descriptor itself, and not just the `stderr` stream, also catches code that writes straight to
  // descriptor 2.
  StderrCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() { std::fclose(file_); }
  // Call this once, before the object goes: it puts the saved descriptor back and closes it. The
  // flush must come first, or text still buffered would go to the restored standard error and be
  // missing from the result.
  std::string finish() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    // Descriptor 2 shared its file offset with `file_`, so the position is at the end of what was
    // written and reading must start over.
    std::rewind(file_);
    std::string text;
    // `c` is an int so that a byte of 0xFF is not mistaken for EOF.
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text.push_back(char(c));
    return text;
  }

 private:
  std::FILE* file_;
  int saved_;
};

// Each transport is tried with both keys. The wrong-key calls get 1.5 seconds, because a dropped
// message can only be seen as a timeout; the right-key calls get 10 seconds, so a slow machine
// does not look like a refusal.
TEST_F(AppBridge, CallsWithAWrongInvokeKeyGetNothingReadableAndTheKeyIsNeverWritten) {
  // The same hand-made calls with the right key are answered, so the key is
  // the only difference. A wrong key's scheme request fails at once, as an
  // unreachable address would; its message is dropped.
  server.add_page("/studio/", html_page(R"(<script>
    const rightKey = )" + invoke_key_literal(app.app()) +
                                        R"(;
    const wrongKey = 'AAAAAAAAAAAAAAAAAAAA';
    const internals = window.__SHELL_INTERNALS__;
    function byScheme(key) {
      return fetch('ipc://localhost/plugin%3Aapp%7Cversion', {method: 'POST', body: '{}',
          headers: {'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2',
                    'Shell-Invoke-Key': key}})
        .then(async (response) => ({status: response.status, body: await response.text()}));
    }
    function byMessage(key) {
      return new Promise((resolve, reject) => {
        const callback = internals.transformCallback(resolve, true);
        const error = internals.transformCallback(reject, true);
        window.ipc.postMessage(JSON.stringify({cmd: 'plugin:app|version', callback, error,
            options: {}, payload: {}, __SHELL_INVOKE_KEY__: key}));
      });
    }
    Promise.all([within(byScheme(wrongKey), 1500), within(byMessage(wrongKey), 1500),
                 within(byScheme(rightKey), 10000), within(byMessage(rightKey), 10000)])
      .then(([schemeWrong, messageWrong, schemeRight, messageRight]) =>
            report({schemeWrong, messageWrong, schemeRight, messageRight}));
  </script>)"));
  exit_after_reports(1);
  StderrCapture captured;
  const auto reports = run();
  // Standard error is restored before the first ASSERT, which would leave the test early.
  const std::string written = captured.finish();
  ASSERT_EQ(reports.size(), 1u);
  // The scheme body is read as raw text, so the version keeps its JSON quotes there; the message
  // callback receives the decoded string.
  EXPECT_EQ(reports[0], bj::parse(R"({"schemeWrong":{"err":"TypeError: Load failed"},"messageWrong":"timeout",
    "schemeRight":{"ok":{"status":200,"body":"\"0.1.0\""}},"messageRight":{"ok":"0.1.0"}})"));
  // One diagnostic line for each wrong call; neither key is in it.
  std::size_t diagnostics = 0;
  // The search resumes one character past each hit, so every occurrence of the phrase is counted.
  for (std::size_t at = written.find("invoke key"); at != std::string::npos;
       at = written.find("invoke key", at + 1))
    ++diagnostics;
  EXPECT_EQ(diagnostics, 2u) << written;
  EXPECT_EQ(written.find(app.app().invoke_key()), std::string::npos) << written;
  EXPECT_EQ(written.find("AAAAAAAAAAAAAAAAAAAA"), std::string::npos) << written;
}

// The studio page sends the window to a second server, whose page then makes the call. `version`
// is answered for the studio in the tests above, so the refusal here comes from the origin and not
// from the command.
TEST_F(AppBridge, PageOnAnotherOriginHasTheScriptsButNoGrants) {
  TestServer other;
  server.add_page("/studio/",
                  html_page("<script>location.href = '" + other.url("/elsewhere.html") + "';</script>"));
  other.add_page("/elsewhere.html", html_page(R"(<script>
    const internals = window.__SHELL_INTERNALS__;
    (async () => report({isShell: window.isShell, invoke: typeof internals.invoke,
                         version: await settle(internals.invoke('plugin:app|version'))}))();
  </script>)"));
  // The reports go to `other`, so the fixture's helpers, which watch `server`, cannot end or read
  // this run.
  other.on_report([&](const std::string&) { app.exit(0); });
  EXPECT_EQ(app.run(), 0);
  ASSERT_EQ(other.reports().size(), 1u);
  EXPECT_EQ(parse_report(other.reports()[0]), bj::parse(R"({"isShell":true,"invoke":"function",
    "version":{"err":"Command plugin:app|version not allowed by ACL"}})"));
  EXPECT_TRUE(server.reports().empty());
}

// The page resolves only when the end notice has come and all messages before it are delivered.
// Suppose 0, 2, end, 1, 3 arrive: 0 is delivered, 2 waits, the end sets 4, then 1 releases both 1
// and 2, and 3 brings `next` to 4, which resolves the promise.
TEST_F(AppBridge, ChannelDeliversInlineAndFetchedMessagesInOrderThenTheEndNotice) {
  app.replace_group(stand_in_image_group(seen));
  // The page puts messages back in index order, as the page library does:
  // fetched ones may overtake the inline ones sent after them.
  server.add_page("/studio/", html_page(R"(<script>
    const internals = window.__SHELL_INTERNALS__;
    const arrivals = [];
    const pending = new Map();
    const delivered = [];
    let next = 0;
    let end = null;
    const ended = new Promise((resolve) => {
      const id = internals.transformCallback((m) => {
        arrivals.push(m.end ? 'end' : m.index);
        if (m.end) end = m.index; else pending.set(m.index, m.message);
        for (; pending.has(next); ++next) {
          delivered.push({index: next, message: plain(pending.get(next))});
          pending.delete(next);
        }
        if (end !== null && next === end) resolve(id);
      });
      window.channelId = id;
    });
    Promise.all([settle(internals.invoke('plugin:image|new', {onEvent: '__CHANNEL__:' + window.channelId})),
                 within(ended, 10000)])
      .then(([answer]) => report({answer, delivered, end, arrivals}));
  </script>)"));
  exit_after_reports(1);
  const auto reports = run();
  ASSERT_EQ(reports.size(), 1u);
  const auto& report = reports[0].as_object();
  // The serialized sizes are checked first, since the small and large cases mean something only if
  // the texts really have these lengths.
  ASSERT_EQ(json::dump(json_of_size(100, 'a')).size(), 100u);
  ASSERT_EQ(json::dump(json_of_size(9000, 'b')).size(), 9000u);

  EXPECT_EQ(report.at("answer"), bj::parse(R"({"ok":null})"));
  // The end notice takes the next index after the messages 0 to 3, so its index equals the number
  // of messages sent.
  EXPECT_EQ(report.at("end"), 4);
  const bj::array expected{
      bj::object{{"index", 0}, {"message", json_of_size(100, 'a')}},
      bj::object{{"index", 1}, {"message", json_of_size(9000, 'b')}},
      bj::object{{"index", 2}, {"message", bj::object{{"arrayBuffer", array_of(counting_bytes(10))}}}},
      bj::object{{"index", 3}, {"message", bj::object{{"arrayBuffer", array_of(counting_bytes(2000))}}}}};
  EXPECT_EQ(report.at("delivered"), expected);
  // Every message arrived once.
  auto arrivals = report.at("arrivals").as_array();
  EXPECT_EQ(arrivals.size(), 5u);
  // Arrival order is left open, because a fetched message may come later than an inline one sent
  // after it. The line printed below records the order seen without testing it.
  EXPECT_THAT(arrivals, testing::UnorderedElementsAreArray(bj::parse(R"([0,1,2,3,"end"])").as_array()));
  std::cout << "[ measure  ] channel arrival order: " << bj::serialize(arrivals) << "\n";
}

}  // namespace
}  // namespace lomir::e2e
