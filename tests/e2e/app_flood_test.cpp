// Hostile content cannot make the shell pay for calls it will never run: a
// frame flooding the scheme with wrong keys, a foreign page posting huge
// messages, and a foreign page handing the key it holds to a frame of the
// studio's origin. Real engine, the studio on one loopback origin and a
// foreign site on another. Memory and main-loop figures are bounds far from
// what these floods cost when every call was kept and read.
#include <algorithm>
#include <chrono>
#include <iostream>

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/processes.hpp"
#include "harness/test_server.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;

constexpr std::size_t growth_bound_kib = 256u << 10;
constexpr auto stall_bound = 1500ms;

// Watches this process from the main loop while a flood lasts: the peak of
// resident memory above where it started, and the longest the loop went
// without turning (a timer due every 10 ms).
class LoopWatch {
 public:
  void start() {
    base_kib_ = resident_kib();
    peak_kib_ = base_kib_;
    last_ = std::chrono::steady_clock::now();
    timers_.poll(10ms, [this] {
      const auto now = std::chrono::steady_clock::now();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
      peak_kib_ = std::max(peak_kib_, resident_kib(false));
      return stopped_;
    });
  }
  void stop() { stopped_ = true; }
  std::size_t growth_kib() const { return peak_kib_ - base_kib_; }
  std::chrono::milliseconds longest_stall() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest_);
  }
  void print(std::string_view what) const {
    std::cout << what << ": resident memory +" << growth_kib() / 1024 << " MiB at most (from "
              << base_kib_ / 1024 << " MiB), main loop still for " << longest_stall().count()
              << " ms at most\n";
  }

 private:
  Timers timers_;
  std::size_t base_kib_ = 0, peak_kib_ = 0;
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::duration longest_{};
  bool stopped_ = false;
};

// A frame of another origin sends 1,000 calls of 1 MiB each with a wrong key,
// all at once, while the studio keeps making its own small calls.
TEST(UntrustedFloods, WrongKeyFloodFromAFrameCostsNothingAndTheStudioIsStillAnswered) {
  TestServer studio;
  TestServer foreign;
  FullApp app(studio);
  studio.add_page("/studio/", html_page(R"(<script>
    let flooding = true;
    const answers = {ok: 0, other: [], worst: 0};
    window.addEventListener('message', (event) => { if (event.data === 'flood done') flooding = false; });
    (async () => {
      const invoke = window.__SHELL_INTERNALS__.invoke;
      await report('ready');
      const frame = document.createElement('iframe');
      frame.src = )" + script_literal(foreign.url("/flood.html")) +
                                        R"(;
      document.body.appendChild(frame);
      do {
        const sent = performance.now();
        const a = await settle(invoke('plugin:app|version'));
        answers.worst = Math.max(answers.worst, performance.now() - sent);
        if (a.ok === '0.1.0') answers.ok++; else answers.other.push(a);
      } while (flooding);
      report({studio: answers});
    })();
  </script>)"));
  foreign.add_page("/flood.html", html_page(R"(<script>
    (async () => {
      const body = new Uint8Array(1 << 20).fill(120);
      const results = {failed: 0, other: []};
      const calls = [];
      for (let i = 0; i < 1000; ++i) {
        calls.push(fetch('ipc://localhost/plugin%3Aapp%7Cversion', {method: 'POST', body,
            headers: {'Content-Type': 'application/octet-stream', 'Shell-Callback': '1', 'Shell-Error': '2',
                      'Shell-Invoke-Key': '00000000000000000000'}})
          .then(async (r) => results.other.push({status: r.status, body: await r.text()}),
                () => results.failed++));
      }
      await Promise.all(calls);
      await report({frame: results});
      parent.postMessage('flood done', '*');
    })();
  </script>)"));
  LoopWatch watch;
  studio.on_report([&](const std::string& body) {
    if (body == "ready") return watch.start();
    watch.stop();
    app.exit(0);
  });

  ::testing::internal::CaptureStderr();
  ASSERT_EQ(app.run({}, 110s), 0);
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(app.timed_out());
  watch.print("1,000 x 1 MiB wrong-key calls from a frame");
  ASSERT_EQ(foreign.reports().size(), 1u);
  EXPECT_EQ(parse_report(foreign.reports()[0]), bj::parse(R"({"frame":{"failed":1000,"other":[]}})"));
  ASSERT_EQ(studio.reports().size(), 2u);
  const auto studio_answers = parse_report(studio.reports()[1]).at("studio");
  std::cout << "the studio's worst round trip during the flood: "
            << studio_answers.at("worst").to_number<double>() << " ms, " << studio_answers.at("ok").as_int64()
            << " calls answered\n";
  EXPECT_GE(studio_answers.at("ok").as_int64(), 1);
  EXPECT_TRUE(studio_answers.at("other").as_array().empty()) << studio_answers;
  EXPECT_LT(watch.growth_kib(), growth_bound_kib);
}

// A foreign top page posts messages near and over the size cap, with a wrong
// key and with the key its own transport holds, the bulk in the payload, in
// the callback id or in the command name, then one small call whose refusal
// comes after all of them (messages are handled in order). The relay sends
// each as a small fixed shape, so the shell's main loop barely notices.
TEST(UntrustedFloods, LargeMessagesFromAForeignPageNeitherGrowNorStallTheShell) {
  constexpr auto refusal_stall_bound = 500ms;
  struct Case {
    std::string name;
    std::string key;      // script expression
    std::string message;  // script expression of `key` and `filler`
    unsigned mib;
    unsigned count;
  };
  const std::string in_payload = "call(key, filler)";
  const std::vector<Case> cases = {
      {"63 MiB payload, wrong key", "'00000000000000000000'", in_payload, 63, 6},
      {"63 MiB payload, the page's own key", "ownKey", in_payload, 63, 6},
      {"65 MiB payload, over the cap", "ownKey", in_payload, 65, 3},
      {"63 MiB array in the callback id", "ownKey",
       R"('{"cmd":"plugin:app|version","callback":[' + '1,'.repeat(filler.length / 2) +
          '1],"error":2,"payload":{},"__SHELL_INVOKE_KEY__":' + JSON.stringify(key) + '}')",
       63, 8},
      {"63 MiB command name", "ownKey",
       R"('{"cmd":"' + filler + '","callback":1,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":' +
          JSON.stringify(key) + '}')",
       63, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer studio;
    TestServer foreign;
    FullApp app(studio);
    studio.add_page(
        "/studio/",
        html_page("<script>location.href = " + script_literal(foreign.url("/foreign.html")) + ";</script>"));
    foreign.add_page("/foreign.html", html_page(fmt::format(R"(<script>
      let ownKey = null;
      const send = window.fetch;
      window.fetch = function (url, init) {{
        ownKey = ownKey ?? new Headers(init?.headers).get('Shell-Invoke-Key');
        return send.call(this, url, init);
      }};
      const call = (key, payload) => JSON.stringify({{cmd: 'plugin:app|version', callback: 1, error: 2,
                                                     options: {{}}, payload, __SHELL_INVOKE_KEY__: key}});
      (async () => {{
        const internals = window.__SHELL_INTERNALS__;
        await settle(internals.invoke('plugin:app|version'));
        const filler = 'x'.repeat(({} << 20) - 200);
        const key = {};
        const message = {};
        await report('ready');
        for (let i = 0; i < {}; ++i) window.ipc.postMessage(message);
        const last = await settle(new Promise((resolve, reject) => {{
          const callback = internals.transformCallback(resolve, true);
          const error = internals.transformCallback(reject, true);
          window.ipc.postMessage(JSON.stringify({{cmd: 'plugin:app|version', callback, error, options: {{}},
                                                 payload: {{}}, __SHELL_INVOKE_KEY__: ownKey}}));
        }}));
        report({{last}});
      }})();
    </script>)",
                                                            c.mib, c.key, c.message, c.count)));
    LoopWatch watch;
    foreign.on_report([&](const std::string& body) {
      if (body == "ready") return watch.start();
      watch.stop();
      app.exit(0);
    });

    ::testing::internal::CaptureStderr();
    ASSERT_EQ(app.run({}, 110s), 0);
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(app.timed_out());
    watch.print(fmt::format("{} x {}", c.count, c.name));
    ASSERT_EQ(foreign.reports().size(), 2u);
    EXPECT_EQ(parse_report(foreign.reports()[1]),
              bj::parse(R"({"last":{"err":"Command plugin:app|version not allowed by ACL"}})"));
    EXPECT_LT(watch.growth_kib(), growth_bound_kib);
    EXPECT_LT(watch.longest_stall(), refusal_stall_bound);
  }
}

// The studio's own large messages are answered, in order, with their
// decoding away from the main loop and their handover from the engine in
// pieces, each a short turn of the loop.
TEST(UntrustedFloods, TheStudiosOwnLargeMessagesAreAnsweredInOrder) {
  TestServer studio;
  FullApp app(studio);
  studio.add_page("/studio/", html_page(R"(<script>
    (async () => {
      const internals = window.__SHELL_INTERNALS__;
      const filler = 'x'.repeat((63 << 20) - 200);
      const order = [];
      const call = (i) => settle(new Promise((resolve, reject) => {
        window.ipc.postMessage(JSON.stringify({cmd: 'plugin:app|version', options: {}, payload: filler,
            callback: internals.transformCallback(resolve, true), error: internals.transformCallback(reject, true),
            __SHELL_INVOKE_KEY__: )" + invoke_key_literal(app.app()) +
                                        R"(}));
      })).then((a) => { order.push(i); return a; });
      await report('ready');
      const answers = await Promise.all([call(0), call(1), call(2), call(3)]);
      report({answers, order});
    })();
  </script>)"));
  LoopWatch watch;
  studio.on_report([&](const std::string& body) {
    if (body == "ready") return watch.start();
    watch.stop();
    app.exit(0);
  });

  ASSERT_EQ(app.run({}, 110s), 0);
  ASSERT_FALSE(app.timed_out());
  watch.print("4 x 63 MiB messages from the studio");
  ASSERT_EQ(studio.reports().size(), 2u);
  EXPECT_EQ(parse_report(studio.reports()[1]), bj::parse(R"({"answers":[{"ok":"0.1.0"},{"ok":"0.1.0"},
    {"ok":"0.1.0"},{"ok":"0.1.0"}],"order":[0,1,2,3]})"));
  EXPECT_LT(watch.longest_stall(), stall_bound);
}

// A foreign top page reads the key out of its own transport and hands it to
// a frame; whatever the frame's origin, its calls are refused, and the
// studio's own calls work on both transports before and after.
TEST(UntrustedFloods, AKeyFoundByAForeignPageRunsNothingInAFrameOfAnyOrigin) {
  TestServer studio;
  TestServer foreign;
  FullApp app(studio);
  studio.add_page("/studio/", html_page(R"(<script>
    (async () => {
      const internals = window.__SHELL_INTERNALS__;
      const viaMessage = () => settle(new Promise((resolve, reject) => {
        window.ipc.postMessage(JSON.stringify({cmd: 'plugin:app|version', options: {}, payload: {},
            callback: internals.transformCallback(resolve, true), error: internals.transformCallback(reject, true),
            __SHELL_INVOKE_KEY__: )" + invoke_key_literal(app.app()) +
                                        R"(}));
      }));
      const scheme = await settle(internals.invoke('plugin:app|version'));
      const message = await viaMessage();
      await report({studio: {scheme, message}});
      if (sessionStorage.getItem('back') === null) {
        sessionStorage.setItem('back', '1');
        location.href = )" + script_literal(foreign.url("/foreign.html")) +
                                        R"(;
      }
    })();
  </script>)"));
  // Each frame answers the key with what its scheme calls got.
  const std::string frame = html_page(R"(<script>
    window.addEventListener('message', async (event) => {
      const key = event.data;
      const r = {};
      for (const cmd of ['plugin:app|version', 'plugin:window|title']) {
        r[cmd] = await fetch('ipc://localhost/' + encodeURIComponent(cmd), {method: 'POST', body: '{}',
            headers: {'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2',
                      'Shell-Invoke-Key': key}})
          .then(async (a) => ({shell: a.headers.get('Shell-Response'), body: await a.text()}), () => 'failed');
      }
      parent.postMessage(r, '*');
    });
  </script>)");
  studio.add_page("/frame.html", frame);
  foreign.add_page("/frame.html", frame);
  foreign.add_page("/foreign.html", html_page(R"(<script>
    let key = null;
    const send = window.fetch;
    window.fetch = function (url, init) {
      key = key ?? new Headers(init?.headers).get('Shell-Invoke-Key');
      return send.call(this, url, init);
    };
    const ask = (src) => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      const heard = (event) => {
        if (event.source !== frame.contentWindow) return;
        window.removeEventListener('message', heard);
        resolve(event.data);
      };
      window.addEventListener('message', heard);
      frame.onload = () => frame.contentWindow.postMessage(key, '*');
      frame.src = src;
      document.body.appendChild(frame);
    });
    (async () => {
      await settle(window.__SHELL_INTERNALS__.invoke('plugin:app|version'));
      const found = typeof key === 'string' && key.length === 20;
      const studioFrame = await ask()" + script_literal(studio.url("/frame.html")) +
                                              R"();
      const foreignFrame = await ask('/frame.html');
      await report({found, studioFrame, foreignFrame});
      location.href = )" + script_literal(studio.url("/studio/")) +
                                              R"(;
    })();
  </script>)"));
  studio.on_report([&](const std::string&) {
    if (studio.reports().size() == 2) app.exit(0);
  });

  ASSERT_EQ(app.run(), 0);
  ASSERT_FALSE(app.timed_out());
  const auto refused = [](std::string_view cmd) {
    return bj::value{{"shell", "error"}, {"body", fmt::format("\"Command {} not allowed by ACL\"", cmd)}};
  };
  const bj::value frame_answers{{"plugin:app|version", refused("plugin:app|version")},
                                {"plugin:window|title", refused("plugin:window|title")}};
  ASSERT_EQ(foreign.reports().size(), 1u);
  EXPECT_EQ(parse_report(foreign.reports()[0]),
            (bj::value{{"found", true}, {"studioFrame", frame_answers}, {"foreignFrame", frame_answers}}));
  ASSERT_EQ(studio.reports().size(), 2u);
  for (const auto& report : studio.reports())
    EXPECT_EQ(parse_report(report),
              bj::parse(R"({"studio":{"scheme":{"ok":"0.1.0"},"message":{"ok":"0.1.0"}}})"));
}

}  // namespace
}  // namespace lomir::e2e
