// The `event` group: answers, listener registration scripts and which
// pages' listeners an emitted event reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/window_record.hpp"
#include "harness.hpp"
#include "shell/event_registry.hpp"
#include "util/json.hpp"
#include <fmt/format.h>

#include <future>
#include <thread>

namespace lomir::testing {
namespace {

using ::testing::HasSubstr;

// Sends the command through the `ipc` scheme and hands back the raw answer body: the new
// listener's id in decimal on success, an error message otherwise. The name and the target are
// pasted into the JSON unescaped, so `event` must need no escaping and `target_json` must itself
// be JSON text.
std::string listen(Harness& h, std::string_view event, std::string_view target_json, int handler = 3) {
  auto answer = h.invoke("plugin:event|listen", fmt::format(R"({{"event":"{}","target":{},"handler":{}}})",
                                                            event, target_json, handler));
  return answer ? answer->body : "<no answer>";
}

// What the registration scripts mean in a page is checked in node
// (tests/integration/page_scripts_check.js); here, that each carries its listener.
TEST(EventGroup, ListenerIdsCountFromZeroAndEachIsRegisteredInItsPage) {
  Harness h;
  // Empties the queue, so that scripts[0] below is the script of the first registration.
  h.webview().take_scripts();
  // Handler 12 differs from the id 0 that this listener gets, so the script checks below can tell
  // the two numbers apart.
  EXPECT_EQ(listen(h, "doc:saved", R"({"kind":"Any"})", 12), "0");
  // Ids are counted across event names: a different event still gets the next number, not a fresh
  // 0.
  EXPECT_EQ(listen(h, "数据/更新", R"({"kind":"Window","label":"main"})"), "1");
  // The empty string is a valid event name and gets a table entry of its own, `table['']`.
  EXPECT_EQ(listen(h, "", R"({"kind":"App"})"), "2");
  auto scripts = h.webview().take_scripts();
  // One script per `listen` call, in the order of the calls. The checks by index below rely on
  // that.
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_THAT(scripts[0], HasSubstr("if (table['doc:saved'] === void 0)"));
  EXPECT_THAT(scripts[0], HasSubstr("target: {\"kind\":\"Any\"},\n    handlerId: 12\n"));
  EXPECT_THAT(scripts[0], HasSubstr("Object.defineProperty(table['doc:saved'], '0', "));
  EXPECT_THAT(scripts[1], HasSubstr("target: {\"kind\":\"Window\",\"label\":\"main\"},"));
  EXPECT_THAT(scripts[1], HasSubstr("table['数据/更新'], '1', "));
  EXPECT_THAT(scripts[2], HasSubstr("table[''], '2', "));
}

TEST(EventGroup, EmitDeliversToEveryListeningPage) {
  Harness h;
  // These four take ids 0 to 3, so the listener on `doc:saved` gets 4. The `[4]` expected below
  // then shows that the delivery names the listener's own id and none of the listeners on `other`.
  for (int i = 0; i < 4; ++i) listen(h, "other", R"({"kind":"Any"})");
  EXPECT_EQ(listen(h, "doc:saved", R"({"kind":"Any"})"), "4");
  // Drops the five registration scripts, so that only what the emit evaluates is counted.
  h.webview().take_scripts();
  auto emit = h.invoke("plugin:event|emit", R"({"event":"doc:saved","payload":7})");
  EXPECT_EQ(emit->body, "null");
  auto scripts = h.webview().take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_THAT(scripts[0], HasSubstr("fn({event: 'doc:saved', payload: 7}, [4])"));
  // An emit without a payload is valid, and the page is given `null`.
  h.invoke("plugin:event|emit", R"({"event":"doc:saved"})");
  EXPECT_THAT(h.webview().take_scripts().at(0), HasSubstr("payload: null}, [4]"));
  // With no listener for the name in the page, no script is evaluated at all. This differs from a
  // targeted emit to a page that does listen for the name but not on that target, which runs with
  // an empty list.
  h.invoke("plugin:event|emit", R"({"event":"nobody-listens"})");
  EXPECT_TRUE(h.webview().take_scripts().empty());
}

TEST(EventGroup, EmitToMatchesTargets) {
  Harness h;
  // ids 0..4 in this order
  for (auto target :
       {R"({"kind":"Any"})", R"({"kind":"Window","label":"main"})", R"({"kind":"AnyLabel","label":"main"})",
        R"({"kind":"Webview","label":"main"})", R"({"kind":"WebviewWindow","label":"main"})"})
    listen(h, "e", target);
  // `ids` is the set of listeners expected to hear the event. Both sides are sorted before they
  // are compared, so the order written here does not matter.
  struct Case {
    std::string target;
    std::string ids;
  };
  // A target of window `main` reaches Any (0), AnyLabel `main` (2) and Window `main` (1), but
  // neither 3 nor 4, although they carry the same label. As a target, AnyLabel reaches the
  // listeners of each kind with that label. App and an unknown label reach the Any listener alone,
  // and the target Any reaches all five.
  const std::vector<Case> cases = {
      {R"({"kind":"Window","label":"main"})", "[0,2,1]"},
      {R"({"kind":"Webview","label":"main"})", "[0,2,3]"},
      {R"({"kind":"WebviewWindow","label":"main"})", "[0,2,4]"},
      {R"({"kind":"AnyLabel","label":"main"})", "[0,2,1,3,4]"},
      {R"({"kind":"Window","label":"other"})", "[0]"},
      {R"({"kind":"App"})", "[0]"},
      {R"({"kind":"Any"})", "[0,2,1,3,4]"},
  };
  // Turns a list such as "[0,2,1]" into the numbers 0, 1, 2. Duplicates are kept, so an id
  // delivered twice would still fail the comparison. The text must be a JSON array of integers.
  auto sorted = [](std::string ids) {
    auto v = json::parse(ids)->as_array();
    std::vector<std::int64_t> n;
    for (auto& x : v) n.push_back(x.as_int64());
    std::sort(n.begin(), n.end());
    return n;
  };
  for (const auto& c : cases) {
    // Clears the registrations on the first pass, and makes the count below apply to this case
    // alone.
    h.webview().take_scripts();
    auto answer =
        h.invoke("plugin:event|emit_to", R"({"target":)" + c.target + R"(,"event":"e","payload":"x"})");
    ASSERT_EQ(answer->body, "null") << c.target;
    auto scripts = h.webview().take_scripts();
    ASSERT_EQ(scripts.size(), 1u) << c.target;
    // Finds where the event object ends and the id list begins. The payload "x" contains no such
    // sequence, so it cannot be mistaken for that place.
    auto at = scripts[0].find("}, [");
    ASSERT_NE(at, std::string::npos);
    // `at + 3` is the '[' itself and the length runs up to the last ']' inclusive. With `at` 10
    // and the list [0,2,1], the brackets are at 13 and 19, and 19 - 10 - 2 gives its 7 characters.
    std::string ids = scripts[0].substr(at + 3, scripts[0].rfind(']') - at - 2);
    EXPECT_EQ(sorted(ids), sorted(c.ids)) << c.target;
  }
}

// The page listens for `e`, which is enough for the script to run there; the target only decides
// which ids are in the list. Here the one listener is on the web view `main` and the target is the
// window `other`, so the list is empty.
TEST(EventGroup, TargetedEmitStillRunsWithAnEmptyList) {
  Harness h;
  listen(h, "e", R"({"kind":"Webview","label":"main"})");
  h.webview().take_scripts();
  h.invoke("plugin:event|emit_to", R"({"target":{"kind":"Window","label":"other"},"event":"e"})");
  auto scripts = h.webview().take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_THAT(scripts[0], HasSubstr("fn({event: 'e', payload: null}, [])"));
}

TEST(EventGroup, UnlistenRemovesOnlyThatId) {
  Harness h;
  listen(h, "e", R"({"kind":"Any"})");
  listen(h, "e", R"({"kind":"Any"})");
  // Both listeners are alike except for their ids, 0 and 1, so the removal has to go by id.
  EXPECT_EQ(h.invoke("plugin:event|unlisten", R"({"event":"e","eventId":0})")->body, "null");
  // An unknown id is not an error: the answer is the same `null` as for a real removal.
  EXPECT_EQ(h.invoke("plugin:event|unlisten", R"({"event":"e","eventId":999})")->body, "null");
  // Id 1 exists, but under `e`. Naming another event must leave it alone, which the `[1]` at the
  // end confirms.
  EXPECT_EQ(h.invoke("plugin:event|unlisten", R"({"event":"never","eventId":1})")->body, "null");
  h.webview().take_scripts();
  h.invoke("plugin:event|emit", R"({"event":"e"})");
  EXPECT_THAT(h.webview().take_scripts().at(0), HasSubstr("[1])"));
}

TEST(EventGroup, ArgumentErrors) {
  Harness h;
  // Shared by the cases whose name has the right type but a character that is not allowed.
  const std::string name_rule =
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  // `command` is the name without its `plugin:event|` prefix, which is also how the error texts
  // name it.
  struct Case {
    std::string command, body, error;
  };
  // Each text names the argument that failed, then the command, then the reason. The cases cover a
  // wrong type, a missing argument, a missing field inside `target`, an unknown kind, a number out
  // of range and a name that breaks the rule.
  const std::vector<Case> cases = {
      {"listen", R"({"event":"my event","target":{"kind":"Any"},"handler":1})",
       "invalid args `event` for command `listen`: " + name_rule},
      {"listen", R"({"event":"a'b","target":{"kind":"Any"},"handler":1})",
       "invalid args `event` for command `listen`: " + name_rule},
      {"listen", R"({"event":7,"target":{"kind":"Any"},"handler":1})",
       "invalid args `event` for command `listen`: invalid type: integer `7`, expected a string"},
      {"listen", R"({"event":"e","target":{"kind":"Any"}})",
       "invalid args `handler` for command `listen`: command listen missing required key handler"},
      {"listen", R"({"event":"e","target":{"label":"main"},"handler":1})",
       "invalid args `target` for command `listen`: missing field `kind`"},
      {"emit_to", R"({"target":{"kind":"Window"},"event":"e"})",
       "invalid args `target` for command `emit_to`: missing field `label`"},
      {"emit_to", R"({"target":{"kind":"Nowhere"},"event":"e"})",
       "invalid args `target` for command `emit_to`: unknown variant `Nowhere`, expected one of `Any`, "
       "`AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {"unlisten", R"({"event":"e","eventId":-1})",
       "invalid args `eventId` for command `unlisten`: invalid value: integer `-1`, expected u32"},
      {"emit", R"({"event":"bad name"})", "invalid args `event` for command `emit`: " + name_rule},
  };
  for (const auto& c : cases) {
    auto answer = h.invoke("plugin:event|" + c.command, c.body);
    ASSERT_TRUE(answer);
    // The body of an error is a JSON string, so the parsed value is compared and the escaping of
    // quotes does not matter.
    EXPECT_EQ(answer->json(), boost::json::value(c.error)) << c.body;
  }
}

TEST(EventNames, Rule) {
  // The empty name passes, and letters outside ASCII count as alphanumeric.
  for (std::string ok : {"", "shell://resize", "doc:saved", "数据/更新", "a-b_c", "x1"})
    EXPECT_TRUE(shell::is_valid_event_name(ok)) << ok;
  // Names are written between single quotes in the page scripts, as in `table['doc:saved']`, so a
  // quote, a backslash or a line break would end or change that string. The byte 0xFF is refused
  // because it is never part of valid UTF-8.
  for (std::string bad : {"a b", "a.b", "a'b", "a\"b", "\xff", "a\\b", "a\nb"})
    EXPECT_FALSE(shell::is_valid_event_name(bad)) << bad;
}

TEST(ShellEvents, WindowEventsReachPageListeners) {
  Harness h;
  // The three listeners get ids 0, 1 and 2 in this order, and each delivery below is recognised by
  // its id.
  listen(h, "shell://resize", R"({"kind":"Window","label":"main"})");
  listen(h, "shell://drag-over", R"({"kind":"AnyLabel","label":"main"})");
  listen(h, "shell://drag-drop", R"({"kind":"Webview","label":"main"})");
  h.webview().take_scripts();
  // The call takes logical units while the payload carries physical pixels. At the window's scale
  // of 2, 1000.5 becomes 2001 and 700 becomes 1400.
  h.window().resize_logical(1000.5, 700);
  auto scripts = h.webview().take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_THAT(scripts[0],
              HasSubstr("{event: 'shell://resize', payload: {\"width\":2001,\"height\":1400}}, [0]"));

  // The fields are the kind, the paths and the position. An `over` carries no paths in its
  // payload, and whole coordinates are still written as floats, 12.0 and 30.0.
  h.webview().report(platform::DragEvent{platform::DragKind::over, {}, {12, 30}});
  h.webview().report(platform::DragEvent{platform::DragKind::drop, {"/tmp/a b.txt"}, {12, 30}});
  scripts = h.webview().take_scripts();
  // Two reports give two scripts, in the order they were reported.
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_THAT(scripts[0], HasSubstr("payload: {\"position\":{\"x\":12.0,\"y\":30.0}}}, [1]"));
  // Drag events go to the label: a Webview listener hears them too.
  EXPECT_THAT(
      scripts[1],
      HasSubstr("payload: {\"paths\":[\"/tmp/a b.txt\"],\"position\":{\"x\":12.0,\"y\":30.0}}}, [2]"));
}

// Each drag the web view reports reaches a page listening on its label with
// its name and payload; a drag that leaves carries nothing, even when the
// backend still knew paths and a position.
TEST(ShellEvents, EachDragHasItsNameAndPayload) {
  using platform::DragKind;
  // `payload` is the exact JSON text expected in the script, so member order and number format
  // count: 4 has to arrive as 4.0.
  const struct {
    platform::DragEvent drag;
    std::string name;
    std::string payload;
  } cases[] = {
      {{DragKind::enter, {"/tmp/a.txt", "/tmp/b c"}, {4, 5.5}},
       "shell://drag-enter",
       R"({"paths":["/tmp/a.txt","/tmp/b c"],"position":{"x":4.0,"y":5.5}})"},
      {{DragKind::over, {}, {6, 7}}, "shell://drag-over", R"({"position":{"x":6.0,"y":7.0}})"},
      {{DragKind::drop, {"/tmp/a.txt"}, {8, 9}},
       "shell://drag-drop",
       R"({"paths":["/tmp/a.txt"],"position":{"x":8.0,"y":9.0}})"},
      {{DragKind::leave, {}, {}}, "shell://drag-leave", "null"},
      {{DragKind::leave, {"/tmp/a.txt"}, {3, 3}}, "shell://drag-leave", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.payload);
    // A new application for each case, so no listener or script of an earlier case can affect this
    // one.
    Harness h;
    // The id is kept as text because it is pasted straight into the expected id list.
    const std::string id = listen(h, c.name, R"({"kind":"AnyLabel","label":"main"})");
    h.webview().take_scripts();
    h.webview().report(c.drag);
    // The loop is not pumped in between, so the delivery has to be complete when `report` returns.
    const auto scripts = h.webview().take_scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_THAT(scripts[0],
                HasSubstr(fmt::format("{{event: '{}', payload: {}}}, [{}]", c.name, c.payload, id)));
  }
}

// Each native window event reaches a page listening on its window, under its
// event name and with its payload.
TEST(ShellEvents, EachWindowEventHasItsNameAndPayload) {
  using namespace platform::window_event;
  const struct {
    platform::WindowEvent event;
    std::string name;
    std::string payload;
  } cases[] = {
      {Moved{{-12, 340}}, "shell://move", R"({"x":-12,"y":340})"},
      {Focused{true}, "shell://focus", "null"},
      {Focused{false}, "shell://blur", "null"},
      {ScaleFactorChanged{2.0, {1600, 1200}}, "shell://scale-change",
       R"({"scaleFactor":2.0,"size":{"width":1600,"height":1200}})"},
      {ThemeChanged{platform::Theme::dark}, "shell://theme-changed", R"("dark")"},
      {ThemeChanged{platform::Theme::light}, "shell://theme-changed", R"("light")"},
      {Destroyed{}, "shell://destroyed", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.payload);
    Harness h;
    const std::string id = listen(h, c.name, R"({"kind":"Window","label":"main"})");
    // Removes the registration script, which would otherwise make the count below 2.
    h.webview().take_scripts();
    h.window().report(c.event);
    const auto scripts = h.webview().take_scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_THAT(scripts[0],
                HasSubstr(fmt::format("{{event: '{}', payload: {}}}, [{}]", c.name, c.payload, id)));
  }
}

// A window made later announces its web view and then itself to every page
// listening anywhere, each with the label.
TEST(ShellEvents, CreatedWindowsAnnounceThemselves) {
  // The listeners sit in the page of `main`, so the scripts are read from that web view and not
  // from the new one.
  Harness h;
  listen(h, "shell://window-created", R"({"kind":"Any"})");
  listen(h, "shell://webview-created", R"({"kind":"Any"})");
  h.webview().take_scripts();
  config::WindowRecord record;
  record.label = "second";
  record.title = "Second";
  ASSERT_TRUE(h.app().create_window(record));
  const auto scripts = h.webview().take_scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_THAT(scripts[0],
              HasSubstr(R"({event: 'shell://webview-created', payload: {"label":"second"}}, [1])"));
  EXPECT_THAT(scripts[1],
              HasSubstr(R"({event: 'shell://window-created', payload: {"label":"second"}}, [0])"));
}

TEST(ShellEvents, EveryDroppedPathReachesThePageEvenWhenItsNameIsNotUtf8) {
  // Bytes that are not UTF-8 become U+FFFD; the other paths keep their text.
  // (The headless web view refuses any script that is not UTF-8.)
  struct Case {
    std::string name;
    std::string path;
    std::string delivered;
  };
  // The pair C3 A9 is valid UTF-8 and stays as it is. A lone E9 or 80 is not, and that one byte
  // becomes EF BF BD, which is U+FFFD in UTF-8, while the characters around it survive.
  const std::vector<Case> cases = {
      {"plain", "/tmp/a.txt", "/tmp/a.txt"},
      {"UTF-8 accent", "/tmp/caf\xC3\xA9", "/tmp/caf\xC3\xA9"},
      {"Latin-1 accent", "/tmp/caf\xE9", "/tmp/caf\xEF\xBF\xBD"},
      {"lone continuation byte", "/tmp/\x80x", "/tmp/\xEF\xBF\xBDx"},
  };
  Harness h;
  listen(h, "shell://drag-drop", R"({"kind":"AnyLabel","label":"main"})");
  h.webview().take_scripts();
  std::vector<std::string> dropped;
  std::string expected;
  // All paths go into a single drop, so a bad one must neither cost the page the others nor change
  // their order.
  for (const auto& c : cases) {
    dropped.push_back(c.path);
    // Builds the inside of the JSON array, with a comma before each path but the first.
    expected += (expected.empty() ? "" : ",") + json::quote(c.delivered);
  }
  h.webview().report(platform::DragEvent{platform::DragKind::drop, dropped, {1, 2}});
  const auto scripts = h.webview().take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_THAT(scripts[0], HasSubstr("\"paths\":[" + expected + "]"));
}

TEST(ShellEvents, ListenersEndWithTheirDocument) {
  Harness h;
  listen(h, "shell://close-requested", R"({"kind":"Window","label":"main"})");
  listen(h, "doc:saved", R"({"kind":"Any"})");
  // Checked before the navigation; without it the EXPECT_FALSE below would also pass if the
  // registration had never taken effect.
  ASSERT_TRUE(h.app().events().has_window_listener("shell://close-requested", "main"));
  // Committing another document ends the listeners of the old one, whether they were on a window
  // or on Any.
  h.webview().commit("https://elsewhere.example/");
  // Drops what was evaluated up to here, so that the last check sees only the effect of the emit.
  h.webview().take_scripts();
  EXPECT_FALSE(h.app().events().has_window_listener("shell://close-requested", "main"));
  h.invoke("plugin:event|emit", R"({"event":"doc:saved"})");
  EXPECT_TRUE(h.webview().take_scripts().empty());
}

// A destroyed window's listeners go with it: a window made again under its
// label closes when asked, with nothing left to hold the close back.
TEST(ShellEvents, ListenersEndWithTheirWindow) {
  Harness h;
  config::WindowRecord record;
  record.label = "second";
  ASSERT_TRUE(h.app().create_window(record));
  // Goes to the registry directly because `invoke` sends its requests from the web view `main`,
  // and this listener has to belong to `second`.
  ASSERT_TRUE(
      h.app().events().listen("second", "shell://close-requested", shell::EventTarget::window("second"), 1));
  h.window("second").close();
  // The close is finished by the loop, so the label must be gone before a window can be made under
  // it again.
  ASSERT_TRUE(h.pump_until([&] { return !h.app().windows().contains("second"); }));
  EXPECT_FALSE(h.app().events().has_window_listener("shell://close-requested", "second"));
  ASSERT_TRUE(h.app().create_window(record));
  h.window("second").request_close();
  // A listener left over from the first window would keep this one open; the wait would then time
  // out and return false.
  EXPECT_TRUE(h.pump_until([&] { return !h.app().windows().contains("second"); }));
}

// A backend may call back into the shell while it is handed a script: the
// delivery holds no registry lock then. Each call back runs on a thread of
// its own, so a lock still held shows as a wait, not as a hung test.
TEST(ShellEvents, DeliveryHoldsNoLockWhileItHandsTheScriptOver) {
  Harness h;
  listen(h, "doc:saved", R"({"kind":"Any"})");
  listen(h, "shell://resize", R"({"kind":"Window","label":"main"})");
  h.webview().take_scripts();
  std::vector<std::thread> callers;
  // One entry per script handed over: true when the call back got through while the script was
  // still being delivered.
  std::vector<bool> answered;
  h.webview().on_evaluate([&] {
    // Shared with the thread, because after a timed-out wait this callback returns and its locals
    // are gone while the thread may still have to set the promise.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    callers.emplace_back([&h, done] {
      (void)h.app().webviews().find("main");
      (void)h.app().events().has_window_listener("shell://resize", "main");
      done->set_value();
    });
    // Waiting here keeps the delivery inside the hand-over. If it held a lock that the thread
    // needs, the wait would end after two seconds with false, and the thread could finish once the
    // lock was released.
    answered.push_back(future.wait_for(std::chrono::seconds(2)) == std::future_status::ready);
  });
  // One delivery from a command (a worker thread), one from the window (this thread).
  h.invoke("plugin:event|emit", R"({"event":"doc:saved"})");
  h.window().resize_logical(640, 480);
  // The hook refers to `callers` and `answered`, which are destroyed before `h`. It has to be gone
  // before the harness pumps the loop once more in its destructor.
  h.webview().on_evaluate(nullptr);
  // Needed on each path to the end of the test: destroying a thread that was not joined ends the
  // process.
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(answered, std::vector<bool>({true, true}));
  EXPECT_EQ(h.webview().take_scripts().size(), 2u);
}

TEST(ShellEvents, OnePageHoldsABoundedNumberOfListeners) {
  Harness h;
  // Fills the page up to its bound through the registry, which avoids thousands of full requests.
  // The refusal below is then the first registration over the limit.
  for (std::size_t i = 0; i < shell::max_listeners_per_webview; ++i)
    ASSERT_EQ(h.app().events().listen("main", "e", shell::EventTarget{}, 1).has_value(), true);
  auto refused = h.invoke("plugin:event|listen", R"({"event":"e","target":{"kind":"Any"},"handler":1})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->header("Shell-Response"), "error");
  // The number is written out here, so a change of `max_listeners_per_webview` has to be followed
  // in this text.
  EXPECT_EQ(refused->json(), boost::json::value("too many listeners: a page may hold at most 4096"));
  // Letting go of one makes room again.
  h.invoke("plugin:event|unlisten", R"({"event":"e","eventId":0})");
  auto again = h.invoke("plugin:event|listen", R"({"event":"e","target":{"kind":"Any"},"handler":1})");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->header("Shell-Response"), "ok");
}

}  // namespace
}  // namespace lomir::testing
