// What a page must not get from the bridge, in the real engine: commands
// from another origin, names that differ from a grant only in case, script
// smuggled in through event names or labels; and answers whose text would
// end a script early must arrive unchanged.
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "bridge/bridge.hpp"
#include "bridge/command_table.hpp"
#include "harness/full_app.hpp"
#include "harness/test_server.hpp"
#include "util/json.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;

// Runs the whole program against local test servers and judges it by what a page's script reports
// back. Each test first adds its pages, then calls first_report, which blocks until a report ends
// the app, and compares the parsed result with exact JSON or checks its fields. The scripts
// collect their answers under a time limit of their own and send them in one report, so a single
// run covers many calls. Anything the app must have in place, such as a replaced command group,
// goes in before first_report.
class AppSecurity : public testing::Test {
 protected:
  // Runs the app until the first report and gives it, parsed.
  bj::value first_report(TestServer& reporting) {
    // Set before run, which does not return until the app exits; the report itself is what ends
    // it. The server passed in need not be the one the app was built with.
    reporting.on_report([this](const std::string&) { app.exit(0); });
    // EXPECT, not ASSERT: gtest's fatal checks cannot be used in a function that returns a value.
    EXPECT_EQ(app.run({}, 120s), 0);
    EXPECT_FALSE(app.timed_out());
    const auto reports = reporting.reports();
    // Without a report the result is a JSON null, which equals no expected object, so the caller's
    // own check fails too.
    return reports.empty() ? bj::value() : parse_report(reports[0]);
  }

  TestServer server;
  // Declared after the server it is built from, so it is constructed second and destroyed first.
  FullApp app{server};
};

TEST_F(AppSecurity, EveryGrantedCommandIsRefusedToAPageFromAnotherOrigin) {
  bj::array names;
  // Taken from the app's own grants, so a newly granted command is tried without being listed
  // here.
  for (const auto& [name, grants] : app.bridge().access().tables().allowed) names.emplace_back(name);
  // An empty list would make the page's notRefused empty as well. A changed number of grants must
  // be updated here and in the expected count below.
  ASSERT_EQ(names.size(), 92u);
  TestServer other;
  server.add_page("/studio/",
                  html_page("<script>location.href = '" + other.url("/elsewhere.html") + "';</script>"));
  // The names become a JavaScript array literal. Only answers that differ from the exact refusal
  // are reported, each with its name, so a failure shows which command got through. Both sides are
  // stringified because JavaScript compares objects by identity.
  other.add_page("/elsewhere.html", html_page("<script>const names = " + json::dump(names) + R"(;
    const invoke = window.__SHELL_INTERNALS__.invoke;
    (async () => {
      const answers = await Promise.all(names.map((name) => within(invoke(name, {}), 30000)));
      const notRefused = answers.map((a, i) => [names[i], a])
          .filter(([name, a]) => JSON.stringify(a) !== JSON.stringify({err: `Command ${name} not allowed by ACL`}));
      report({count: answers.length, notRefused});
    })();
  </script>)"));
  EXPECT_EQ(first_report(other), bj::parse(R"({"count":92,"notRefused":[]})"));
  // The first server's page only redirects, so the report came from the other origin alone.
  EXPECT_TRUE(server.reports().empty());
}

TEST_F(AppSecurity, NamesThatDifferFromAGrantOnlyInCaseAreRefused) {
  server.add_page("/studio/", html_page(R"(<script>
    const invoke = window.__SHELL_INTERNALS__.invoke;
    const names = ['plugin:Window|title', 'plugin:window|Title', 'PLUGIN:window|title', 'plugin:WINDOW|TITLE',
                   'Plugin:app|version'];
    Promise.all(names.map((name) => within(invoke(name, {}), 30000)))
      .then((answers) => report({answers}));
  </script>)"));
  // Without the exact "plugin:" prefix a name is an application command,
  // and the application has none.
  const bj::value expected = bj::parse(R"({"answers":[
    {"err":"Command plugin:Window|title not allowed by ACL"},
    {"err":"Command plugin:window|Title not allowed by ACL"},
    {"err":"Command PLUGIN:window|title not found"},
    {"err":"Command plugin:WINDOW|TITLE not allowed by ACL"},
    {"err":"Command Plugin:app|version not found"}]})");
  // Promise.all keeps the order of the names, so the answers can be compared by position.
  EXPECT_EQ(first_report(server), expected);
}

TEST_F(AppSecurity, ScriptSyntaxInEventNamesIsRefusedAndInLabelsStaysData) {
  // The callback id is real, leaving the event name as the only thing wrong in the listen call.
  // The end tag is written with a backslash so that the HTML parser does not close the page's own
  // script; the string's value has none. The delay gives injected script time to run before pwned
  // is read.
  server.add_page("/studio/", html_page(R"(<script>
    const internals = window.__SHELL_INTERNALS__;
    const invoke = internals.invoke;
    const handler = internals.transformCallback(() => {});
    const names = ["a'); window.pwned = 1; ('", 'a"b', 'a<\/script>', 'a\u2028b', 'x;y', 'a b'];
    const label = "main'); window.pwned = 1; ('\"<\/script>";
    (async () => {
      const r = {listen: [], emit: [], emitTo: [], unlisten: []};
      for (const event of names) {
        r.listen.push(await within(invoke('plugin:event|listen', {event, target: {kind: 'Any'}, handler}), 30000));
        r.emit.push(await within(invoke('plugin:event|emit', {event, payload: 1}), 30000));
        r.emitTo.push(await within(invoke('plugin:event|emit_to', {target: {kind: 'Any'}, event, payload: 1}), 30000));
        r.unlisten.push(await within(invoke('plugin:event|unlisten', {event, eventId: 1}), 30000));
      }
      // A label reaches scripts only as JSON data.
      const labelled = {kind: 'Window', label};
      r.labelListen = typeof (await within(invoke('plugin:event|listen', {event: 'e', target: labelled, handler}), 30000)).ok;
      r.labelEmit = await within(invoke('plugin:event|emit_to', {target: labelled, event: 'e', payload: label}), 30000);
      await delay(200);
      r.pwned = window.pwned === undefined ? 'no' : 'yes';
      report(r);
    })();
  </script>)"));
  const auto report = first_report(server);
  ASSERT_TRUE(report.is_object()) << report;
  const auto& r = report.as_object();
  for (const char* command : {"listen", "emit", "emitTo", "unlisten"}) {
    // The report's keys are the script's own names, while the refusal quotes the command as
    // called: emitTo becomes emit_to, the other three stay.
    const std::string wire = command == std::string("emitTo") ? "emit_to" : command;
    const bj::value refused{
        {"err", "invalid args `event` for command `" + wire +
                    "`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."}};
    for (const auto& answer : r.at(command).as_array()) EXPECT_EQ(answer, refused) << command;
  }
  // The listener's id may vary, so only its type is checked.
  EXPECT_EQ(r.at("labelListen"), "number");
  EXPECT_EQ(r.at("labelEmit"), bj::parse(R"({"ok":null})"));
  EXPECT_EQ(r.at("pwned"), "no");
}

// Answers `text` (a JSON text) as it is.
std::shared_ptr<bridge::CommandTable> echoing_image_group() {
  auto group = std::make_shared<bridge::CommandTable>("image");
  // Missing or non-string text is answered as an error, so a bad request cannot pass for an echo.
  group->sync("size", [](bridge::Invocation& i) -> Result<bridge::Answer> {
    auto text = i.required("text", json::as_string);
    if (!text) return std::unexpected(text.error());
    return bridge::Answer(bridge::JsonReply{*text});
  });
  return group;
}

TEST_F(AppSecurity, LineSeparatorsAndScriptEndTagsInAnswersArriveIntactOnTheMessagePath) {
  app.replace_group(echoing_image_group());
  // Posting directly bypasses invoke, so the script supplies the key and both callback ids itself.
  // JSON.stringify leaves U+2028 and U+2029 unescaped, so they reach the answer raw. The 11000
  // filler characters alone put large over the limit, while small stays far under it. For join,
  // neither path holds an end tag: '<' and 'script>' form one only in the answer. The event is
  // emitted after listen has answered, so its handler is already registered.
  server.add_page("/studio/", html_page(R"(<script>
    const internals = window.__SHELL_INTERNALS__;
    const key = )" + invoke_key_literal(app.app()) +
                                        R"(;
    function byMessage(cmd, payload) {
      return new Promise((resolve, reject) => {
        const callback = internals.transformCallback(resolve, true);
        const error = internals.transformCallback(reject, true);
        window.ipc.postMessage(JSON.stringify({cmd, callback, error, options: {}, payload, __SHELL_INVOKE_KEY__: key}));
      });
    }
    const tricky = "a\u2028b\u2029c<\/script><script>window.pwned = 1<\/script>'\\\"";
    const small = {tricky};
    // Over 10240 bytes, so it travels as JSON.parse('...').
    const large = [tricky, 'x'.repeat(11000), tricky];
    (async () => {
      const r = {};
      r.small = JSON.stringify((await within(byMessage('plugin:image|size', {text: JSON.stringify(small)}), 30000)).ok) === JSON.stringify(small);
      r.large = JSON.stringify((await within(byMessage('plugin:image|size', {text: JSON.stringify(large)}), 30000)).ok) === JSON.stringify(large);
      r.string = (await within(byMessage('plugin:image|size', {text: JSON.stringify(tricky)}), 30000)).ok === tricky;
      r.joined = (await within(byMessage('plugin:path|join', {paths: ['a\u2028b\u2029c<', 'script>']}), 30000)).ok === 'a\u2028b\u2029c<\/script>';
      const heard = new Promise((resolve) => {
        const id = internals.transformCallback((e) => resolve(e.payload));
        byMessage('plugin:event|listen', {event: 'tricky', target: {kind: 'Any'}, handler: id})
          .then(() => byMessage('plugin:event|emit', {event: 'tricky', payload: tricky}));
      });
      r.event = (await within(heard, 30000)).ok === tricky;
      r.pwned = window.pwned === undefined ? 'no' : 'yes';
      report(r);
    })();
  </script>)"));
  EXPECT_EQ(
      first_report(server),
      bj::parse(R"({"small":true,"large":true,"string":true,"joined":true,"event":true,"pwned":"no"})"));
}

}  // namespace
}  // namespace lomir::e2e
