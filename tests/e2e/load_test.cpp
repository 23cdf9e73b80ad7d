// The shell under load and faults, in the real engine: thousands of
// invocations in flight on both transports, a channel streaming hundreds of
// megabytes, the web content process killed and the page reloading itself
// mid-flight, a channel entry that is never fetched. Figures (wall time,
// calls/s, resident memory) are printed, not asserted.
#include <csignal>
#include <cstdio>
#include <future>
#include <iostream>

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "bridge/channel.hpp"
#include "bridge/command_table.hpp"
#include "harness/full_app.hpp"
#include "harness/processes.hpp"
#include "harness/test_server.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;

// Page script: call(i) gives [command, payload, expected settle(...)] for
// invocation i, mixing answers that depend on i with a refusal; byMessage
// sends on the message port with callbacks that count every answer.
std::string mixed_calls_script(const shell::App& app) {
  // The key is pasted in because byMessage posts to window.ipc directly and must carry it itself.
  // Parity picks the transport and i % 4 the call, so version and basename travel on the scheme,
  // join and the refused close on the message port. For example, 5 joins ['a', '5'] by message and
  // expects {ok: 'a/5'}, while 6 takes the basename of /x/6.txt on the scheme and expects {ok:
  // '6.txt'}.
  return "const key = " + invoke_key_literal(app) + R"(;
    const internals = window.__SHELL_INTERNALS__;
    function call(i) {
      switch (i % 4) {
        case 0: return ['plugin:app|version', {}, {ok: '0.1.0'}];
        case 1: return ['plugin:path|join', {paths: ['a', String(i)]}, {ok: 'a/' + i}];
        case 2: return ['plugin:path|basename', {path: '/x/' + i + '.txt'}, {ok: i + '.txt'}];
        default: return ['plugin:window|close', {}, {err: 'Command plugin:window|close not allowed by ACL'}];
      }
    }
    // A second answer after the first finds no callback: it shows as a warning.
    function byMessage(cmd, payload, counted) {
      return new Promise((resolve, reject) => {
        const done = () => { counted(); internals.unregisterCallback(callback); internals.unregisterCallback(error); };
        const callback = internals.transformCallback((v) => { done(); resolve(v); });
        const error = internals.transformCallback((e) => { done(); reject(e); });
        window.ipc.postMessage(JSON.stringify({cmd, callback, error, options: {}, payload,
                                               __SHELL_INVOKE_KEY__: key}));
      });
    }
    // Invocation i: even ones on the scheme, odd ones on the message port.
    function start(i, counted = () => {}) {
      const [cmd, payload] = call(i);
      return i % 2 ? byMessage(cmd, payload, counted) : internals.invoke(cmd, payload).finally(counted);
    }
  )";
}

// Runs three rounds in one page load. A round starts all N calls before it waits for them, then
// compares the JSON text of each result with the one call(i) predicts. Both problem lists stop at
// five entries, so a bad round still sends a short report. The app is built before the page
// because the script embeds its invoke key.
TEST(AppLoad, TenThousandInvocationsInFlightOnBothTransportsSettleOnceWithTheirOwnAnswers) {
  TestServer server;
  FullApp app(server);
  server.add_page("/studio/", html_page("<script>" + mixed_calls_script(app.app()) + R"(
    const N = 10000;
    async function round(r) {
      const answers = new Uint32Array(N);
      const begin = performance.now();
      const settled = await Promise.all(Array.from({length: N}, (_, i) => settle(start(i, () => { answers[i]++; }))));
      const ms = performance.now() - begin;
      await delay(500);  // room for a stray second answer to show
      const wrong = [], notOnce = [];
      settled.forEach((s, i) => {
        if (JSON.stringify(s) !== JSON.stringify(call(i)[2]) && wrong.length < 5) wrong.push({i, got: s});
      });
      answers.forEach((n, i) => { if (n !== 1 && notOnce.length < 5) notOnce.push({i, n}); });
      return {round: r, settled: settled.length, wrong, notOnce, warnings: warnings.length, ms: Math.round(ms)};
    }
    (async () => {
      await report({ready: true});
      for (let r = 1; r <= 3; ++r) {
        await report(await round(r));
        await delay(500);
      }
    })().catch((e) => report({error: String(e)}));
  </script>)"));
  std::vector<std::size_t> rss;
  std::vector<bj::value> rounds;
  // Memory is sampled at every report, the ready one included, so a full run leaves four samples
  // and three rounds. An error report also ends the loop, which leaves rounds short and makes the
  // size check below print what the page sent.
  server.on_report([&](const std::string& text) {
    rss.push_back(resident_kib());
    auto value = parse_report(text);
    if (value.is_object() && value.as_object().contains("round")) rounds.push_back(value);
    if (rounds.size() == 3 || (value.is_object() && value.as_object().contains("error"))) app.exit(0);
  });
  EXPECT_EQ(app.run({}, 400s), 0);
  EXPECT_FALSE(app.timed_out());
  ASSERT_EQ(rounds.size(), 3u) << testing::PrintToString(server.reports());
  for (const auto& round : rounds) {
    const auto& r = round.as_object();
    EXPECT_EQ(r.at("settled"), 10000) << round;
    EXPECT_EQ(r.at("wrong"), bj::array()) << round;
    EXPECT_EQ(r.at("notOnce"), bj::array()) << round;
    // The script does not clear warnings between rounds, so one stray answer fails its own round
    // and those after it.
    EXPECT_EQ(r.at("warnings"), 0) << round;
    const double ms = r.at("ms").to_number<double>();
    std::cout << fmt::format(
        "[ measure  ] round {}: 10000 calls in flight settled in {:.0f} ms ({:.0f} calls/s)\n",
        r.at("round").as_int64(), ms, 10000 / (ms / 1000));
  }
  // The index reads below need all four samples. Growth is measured from rss[1], not the baseline,
  // so memory the first round takes once is not counted; the allowance is 64 * 1024 = 65536 KiB,
  // or 64 MiB.
  ASSERT_EQ(rss.size(), 4u);
  std::cout << fmt::format("[ measure  ] resident KiB: baseline {}, after rounds {} {} {}\n", rss[0], rss[1],
                           rss[2], rss[3]);
  // No growth across rounds: the third ends where the first did, within
  // allocator noise.
  EXPECT_LT(rss[3], rss[1] + 64 * 1024) << "resident memory grew across rounds";
}

// Streams `total` bytes on the channel in `onEvent`: 1 MiB raw messages
// (fetched by the page) alternating with small JSON ones (inline). Raw
// message j holds bytes (j + k) % 251; JSON message j is {"j": j}.
std::shared_ptr<bridge::CommandTable> streaming_image_group(std::size_t total) {
  auto group = std::make_shared<bridge::CommandTable>("image");
  // total is captured by value since the handler runs after this function has returned. If the
  // channel cannot be read, that error becomes the call's result.
  group->async("new", [total](bridge::Invocation& i) -> Result<bridge::Answer> {
    auto channel = bridge::read_channel(i, "onEvent");
    if (!channel) return std::unexpected(channel.error());
    constexpr std::size_t chunk = 1 << 20;
    // Two messages per MiB: 256 MiB gives 512, indices 0 to 511, of which the 256 even ones are
    // raw. A total that is no multiple of 1 MiB is rounded down.
    for (std::size_t j = 0; j < 2 * (total / chunk); ++j) {
      if (j % 2 == 1) {
        (*channel)->send_json(bj::object{{"j", j}});
        continue;
      }
      bridge::Bytes bytes(chunk);
      // The start shifts with j and the period 251 is no power of two, so swapped neighbours or
      // data displaced by 256 or 4096 bytes would not match. Message 300 begins with 300 % 251 =
      // 49.
      for (std::size_t k = 0; k < chunk; ++k) bytes[k] = static_cast<std::uint8_t>((j + k) % 251);
      (*channel)->send(bridge::BytesReply{std::move(bytes)});
    }
    // Returned after the last send. No end is sent explicitly here, yet the page waits for an end
    // entry as well as this answer.
    return bridge::Answer(bj::value(nullptr));
  });
  return group;
}

// The page parks early arrivals in pending and hands them on by index through next, and a repeated
// index is recorded as an error. The end entry carries the number of messages sent, 512 here; the
// stream counts as finished once next reaches it, even if the notice arrives before the last
// fetched body.
TEST(AppLoad, ChannelStreams256MiBInOrderWithContentIndicesAndTheEndNotice) {
  constexpr std::size_t total = std::size_t(256) << 20;
  TestServer server;
  FullApp app(server);
  app.replace_group(streaming_image_group(total));
  server.add_page("/studio/", html_page(R"(<script>
    const internals = window.__SHELL_INTERNALS__;
    const errors = [];
    const pending = new Map();
    let next = 0, bytes = 0, end = null;
    function check(index, message) {
      if (index % 2 === 1) {
        if (JSON.stringify(message) !== JSON.stringify({j: index})) errors.push({index, message});
        return;
      }
      if (!(message instanceof ArrayBuffer) || message.byteLength !== 1 << 20) {
        errors.push({index, type: String(message)});
        return;
      }
      const view = new Uint8Array(message);
      for (let k = 0; k < view.length; ++k) {
        if (view[k] !== (index + k) % 251) { errors.push({index, at: k, got: view[k]}); return; }
      }
      bytes += view.length;
    }
    const ended = new Promise((resolve) => {
      window.channelId = internals.transformCallback((m) => {
        if (m.end) end = m.index;
        else if (pending.has(m.index) || m.index < next) errors.push({twice: m.index});
        else pending.set(m.index, m.message);
        // Fetched messages may overtake inline ones: deliver in index order.
        for (; pending.has(next); ++next) { check(next, pending.get(next)); pending.delete(next); }
        if (end !== null && next === end) resolve();
      });
    });
    (async () => {
      await report({ready: true});
      const begin = performance.now();
      const answer = await settle(internals.invoke('plugin:image|new', {onEvent: '__CHANNEL__:' + window.channelId}));
      const finished = await within(ended, 300000);
      report({answer, finished, end, delivered: next, bytes, errors: errors.slice(0, 5),
              ms: Math.round(performance.now() - begin)});
    })();
  </script>)"));
  std::vector<std::size_t> rss;
  // The first report is the ready one, so rss[0] is taken before the stream and rss[1] after it;
  // the second report ends the loop.
  server.on_report([&](const std::string&) {
    rss.push_back(resident_kib());
    if (server.reports().size() == 2) app.exit(0);
  });
  ASSERT_EQ(app.run({}, 400s), 0);
  EXPECT_FALSE(app.timed_out());
  ASSERT_EQ(server.reports().size(), 2u);
  const auto report = parse_report(server.reports()[1]).as_object();
  EXPECT_EQ(report.at("answer"), bj::parse(R"({"ok":null})"));
  EXPECT_EQ(report.at("finished"), bj::parse(R"({"ok":null})"));
  EXPECT_EQ(report.at("end"), 512);
  EXPECT_EQ(report.at("delivered"), 512);
  // The page adds to bytes only after a raw body has matched in full, so this equality means all
  // 256 bodies of 1048576 bytes were right.
  EXPECT_EQ(report.at("bytes").to_number<std::size_t>(), total);
  EXPECT_EQ(report.at("errors"), bj::array());
  const double ms = report.at("ms").to_number<double>();
  std::cout << fmt::format(
      "[ measure  ] 256 MiB in 512 channel messages: {:.0f} ms ({:.1f} MiB/s); "
      "resident KiB before {}, after {}\n",
      ms, 256 / (ms / 1000), rss.at(0), rss.at(1));
}

TEST(AppFaults, KilledWebContentProcessWithInvocationsInFlightLeavesAWorkingShell) {
  TestServer server;
  FullApp app(server);
  // The page reports without awaiting its calls, so the report can arrive while they are still
  // open. Their rejections are swallowed because losing them is expected here.
  server.add_page("/studio/", html_page("<script>" + mixed_calls_script(app.app()) + R"(
    for (let i = 0; i < 1000; ++i) start(i).catch(() => {});
    report({inFlight: 1000});
  </script>)"));
  const std::string after_crash = html_page("<script>" + mixed_calls_script(app.app()) + R"(
    (async () => {
      const settled = await Promise.all(Array.from({length: 100}, (_, i) => within(start(i), 30000)));
      const wrong = settled.filter((s, i) => JSON.stringify(s) !== JSON.stringify(call(i)[2]));
      report({isShell: window.isShell === true, settled: settled.length, wrong: wrong.slice(0, 5)});
    })();
  </script>)");
  std::size_t killed = 0;
  server.on_report([&](const std::string&) {
    if (server.reports().size() == 1) {
      // The page is replaced before the kill, so the load that follows the crash gets the checking
      // script and not the one that floods again.
      server.add_page("/studio/", after_crash);
      // Linux keeps 15 characters of a process name, hence the cut-off WebKitWebProces. kill
      // returns 0 on success, so killed counts the signals sent.
      for (pid_t pid : descendant_processes(getpid(), "WebKitWebProces")) killed += kill(pid, SIGKILL) == 0;
    } else {
      app.exit(0);
    }
  });
  ASSERT_EQ(app.run({}, 120s), 0);
  EXPECT_FALSE(app.timed_out());
  EXPECT_GT(killed, 0u);
  const auto reports = server.reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(parse_report(reports[1]), bj::parse(R"({"isShell":true,"settled":100,"wrong":[]})"));
}

// `size` answers 1 once `gate` opens; it holds its worker until then.
std::shared_ptr<bridge::CommandTable> gated_image_group(std::shared_future<void> gate) {
  auto group = std::make_shared<bridge::CommandTable>("image");
  // Calls wait on copies of the same shared_future, so one set_value releases all of them, and a
  // call made later passes straight through.
  group->async("size", [gate](bridge::Invocation&) -> Result<bridge::Answer> {
    gate.wait();
    return bridge::Answer(bj::value(1));
  });
  return group;
}

// One page source plays both parts: sessionStorage survives the reload, so its mark sends the
// second load down the other branch. That branch waits for 200 lost-callback warnings, allows half
// a second for extra ones, then runs eight mixed calls, two of each kind, to show that both
// transports still answer.
TEST(AppFaults, AnswersForCallbacksLostInAReloadOnlyWarnInTheReloadedPage) {
  TestServer server;
  FullApp app(server);
  std::promise<void> open_gate;
  // open_gate is declared after app and so destroyed before it. If the gate was not opened by
  // then, destroying the promise makes the future ready, and a wait still pending returns instead
  // of staying blocked.
  app.replace_group(gated_image_group(open_gate.get_future().share()));
  // The first page sends 200 held calls on each transport and reloads; the
  // answers are let go once the reloaded page is ready, so those on the
  // message port reach a page that never knew their callbacks.
  server.add_page("/studio/", html_page("<script>" + mixed_calls_script(app.app()) + R"(
    const errors = [];
    window.addEventListener('error', (e) => errors.push(String(e.message)));
    window.addEventListener('unhandledrejection', (e) => errors.push(String(e.reason)));
    const lostText = "Couldn't find callback id";
    if (!sessionStorage.getItem('reloaded')) {
      sessionStorage.setItem('reloaded', '1');
      for (let i = 0; i < 200; ++i) {
        byMessage('plugin:image|size', {}, () => {}).catch(() => {});
        internals.invoke('plugin:image|size').catch(() => {});
      }
      location.reload();
    } else {
      (async () => {
        await report({ready: true});
        const arrived = async () => { while (warnings.filter((w) => w.includes(lostText)).length < 200) await delay(50); };
        await within(arrived(), 60000);
        await delay(500);  // room for anything else the answers might cause
        const lost = warnings.filter((w) => w.includes(lostText));
        const other = warnings.filter((w) => !w.includes(lostText));
        const again = await Promise.all(Array.from({length: 8}, (_, i) => within(start(i), 30000)));
        const wrong = again.filter((s, i) => JSON.stringify(s) !== JSON.stringify(call(i)[2]));
        const held = await within(internals.invoke('plugin:image|size'), 30000);
        report({lost: lost.length, other, errors, wrong, held});
      })();
    }
  </script>)"));
  server.on_report([&](const std::string&) {
    // The first load reports nothing, so report one comes from the reloaded page, when the old
    // callbacks are already gone. The size test also keeps set_value to a single call; a second
    // would throw.
    if (server.reports().size() == 1)
      open_gate.set_value();
    else
      app.exit(0);
  });
  ASSERT_EQ(app.run({}, 120s), 0);
  EXPECT_FALSE(app.timed_out());
  ASSERT_EQ(server.reports().size(), 2u);
  auto report = parse_report(server.reports()[1]).as_object();
  // Every lost message-port call warns once; a lost scheme call may too,
  // when the engine cancels its request and the page re-sends it as a
  // message. Nothing warns twice.
  const auto lost = report.at("lost").to_number<int>();
  EXPECT_GE(lost, 200);
  EXPECT_LE(lost, 400);
  std::cout << "[ measure  ] warnings for 400 calls lost in the reload: " << lost << "\n";
  // This count varies with what the engine cancels, so it is checked as a range and removed before
  // the exact comparison. There, held being {ok: 1} shows that a gated call is answered after the
  // reload too.
  report.erase("lost");
  EXPECT_EQ(bj::value(report), bj::parse(R"({"other":[],"errors":[],"wrong":[],"held":{"ok":1}})"));
}

// Sends one raw message large enough to be fetched, then a small inline one,
// on the channel in `onEvent`.
std::shared_ptr<bridge::CommandTable> parking_image_group() {
  auto group = std::make_shared<bridge::CommandTable>("image");
  // The raw body gets index 0 and the string index 1. The handler has no step that waits for the
  // page to fetch index 0 before it answers.
  group->async("new", [](bridge::Invocation& i) -> Result<bridge::Answer> {
    auto channel = bridge::read_channel(i, "onEvent");
    if (!channel) return std::unexpected(channel.error());
    (*channel)->send(bridge::BytesReply{bridge::Bytes(4096, 7)});
    (*channel)->send_json(bj::value("small"));
    return bridge::Answer(bj::value(nullptr));
  });
  return group;
}

// Only the first request with a Shell-Channel-Id header is replaced by a promise that never
// settles, so the first channel sees index 1 and the end but not 0. The second channel, opened
// afterwards, must get all three entries. Its end may come before its fetched body, so the page
// waits for three and sorts them into '0:4096', '1:small', 'end'.
TEST(AppFaults, AChannelEntryThatIsNeverFetchedBlocksNothingElse) {
  TestServer server;
  FullApp app(server);
  app.replace_group(parking_image_group());
  server.add_page("/studio/", html_page(R"(<script>
    const internals = window.__SHELL_INTERNALS__;
    // The first channel fetch never leaves the page: its entry stays parked.
    const realFetch = window.fetch;
    let held = 0;
    window.fetch = function (input, init) {
      if (new Headers((init && init.headers) || {}).has('Shell-Channel-Id') && held++ === 0)
        return new Promise(() => {});
      return realFetch.apply(this, arguments);
    };
    function channel() {
      const seen = [];
      let done;
      const ended = new Promise((resolve) => { done = resolve; });
      const id = internals.transformCallback((m) => {
        seen.push(m.end ? 'end' : m.index + ':' + (m.message instanceof ArrayBuffer ? m.message.byteLength : m.message));
        if (m.end) done();
      });
      return {id, seen, ended};
    }
    (async () => {
      const first = channel();
      const firstAnswer = await settle(internals.invoke('plugin:image|new', {onEvent: '__CHANNEL__:' + first.id}));
      await within(first.ended, 30000);
      const second = channel();
      const secondAnswer = await settle(internals.invoke('plugin:image|new', {onEvent: '__CHANNEL__:' + second.id}));
      await within(second.ended, 30000);
      while (second.seen.length < 3) await delay(50);
      const version = await within(internals.invoke('plugin:app|version'), 30000);
      report({firstAnswer, first: first.seen, secondAnswer, second: second.seen.sort(), version});
    })();
  </script>)"));
  // This page sends a single report, at its end, so the first one to arrive closes the app.
  server.on_report([&](const std::string&) { app.exit(0); });
  ASSERT_EQ(app.run({}, 120s), 0);
  EXPECT_FALSE(app.timed_out());
  ASSERT_EQ(server.reports().size(), 1u);
  EXPECT_EQ(parse_report(server.reports()[0]),
            bj::parse(R"({"firstAnswer":{"ok":null},"first":["1:small","end"],
    "secondAnswer":{"ok":null},"second":["0:4096","1:small","end"],"version":{"ok":"0.1.0"}})"));
}

}  // namespace
}  // namespace lomir::e2e
