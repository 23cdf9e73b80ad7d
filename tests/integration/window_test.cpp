// The window and webview command groups through real scheme requests on the
// headless backend, whose screen and window values are fixed:
// - monitors: "HL-Primary" at (0, 0), 2880 × 1800 px at scale 2, work area
//   below a 50 px bar; "HL-Left" at (-1920, -360), 1920 × 1080 px at scale 1.5;
// - main: 1440 × 920 points at scale 2, outer corner (100, 60), a 28-point
//   title bar; cursor at (-300, 250).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "config/window_record.hpp"
#include "harness.hpp"
#include "util/json.hpp"

namespace lomir::testing {
namespace {

// Bodies are compared as text, so key order and number form count: the scale must be written 2.0,
// not 2. The work area loses the 50 px bar at the top: 1800 - 50 = 1750.
constexpr std::string_view primary_json =
    R"({"name":"HL-Primary","size":{"width":2880,"height":1800},"position":{"x":0,"y":0},)"
    R"("workArea":{"position":{"x":0,"y":50},"size":{"width":2880,"height":1750}},"scaleFactor":2.0})";
// Here the work area keeps its origin and is 40 px shorter, so the strip is at the bottom. In
// points the monitor is 1920 / 1.5 = 1280 wide and 1080 / 1.5 = 720 high.
constexpr std::string_view left_json =
    R"({"name":"HL-Left","size":{"width":1920,"height":1080},"position":{"x":-1920,"y":-360},)"
    R"("workArea":{"position":{"x":-1920,"y":-360},"size":{"width":1920,"height":1040}},"scaleFactor":1.5})";

// Kind and body are compared together, so an error whose body happens to match does not pass for a
// success. The stream operator lets gtest print both when a comparison fails.
struct Reply {
  std::string kind;  // "ok" or "error"
  std::string body;
  bool operator==(const Reply&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Reply& r) { return os << r.kind << " " << r.body; }
};

// Takes JSON text as it should appear in the body; a string result must therefore come with its
// own quotes.
Reply ok(std::string_view body) { return {"ok", std::string(body)}; }
// Takes plain text and quotes it, since an error body is a JSON string.
Reply error(std::string_view text) { return {"error", json::quote(text)}; }

// A missing answer becomes a kind that equals neither ok nor error, so the caller's comparison
// fails with a readable message and the empty optional is never dereferenced.
Reply call(Harness& h, std::string_view command, std::string_view body = "{}") {
  auto answer = h.invoke(command, body);
  if (!answer) return {"no answer", ""};
  return {answer->header("Shell-Response"), answer->body};
}

std::string window_cmd(std::string_view name) { return "plugin:window|" + std::string(name); }
std::string webview_cmd(std::string_view name) { return "plugin:webview|" + std::string(name); }

// A second window: 801 × 600.3 points, so scale 1.5 needs rounding.
void add_other_window(Harness& h, std::function<void(config::WindowRecord&)> edit = {}) {
  // Every value set here differs from what the main window answers, so a query that fell back to
  // `main` would show up in the tests that select `other`.
  config::WindowRecord record;
  record.label = "other";
  record.title = "Other";
  record.width = 801;
  record.height = 600.3;
  record.theme = platform::Theme::dark;
  record.decorations = false;
  record.always_on_top = true;
  // Runs after the defaults and before creation, so a test can override any of them.
  if (edit) edit(record);
  // A failed ASSERT leaves this helper but not the test that called it; the failure is recorded
  // and the test goes on.
  ASSERT_TRUE(h.app().create_window(record));
  // Scale and position belong to the live window rather than the record, so they are set once it
  // exists. The corner (-1000, -200) lies within HL-Left's x -1920..0 and y -360..720 in pixels.
  h.window("other").set_scale(1.5);
  h.window("other").set_outer_position({-1000, -200});  // on HL-Left
}

struct Case {
  std::string command;
  std::string body;
  Reply expected;
};

// Uses EXPECT, so one wrong answer does not hide the rest. The cases run in order against the same
// Harness, and whatever one changes is seen by the next.
void expect_cases(Harness& h, const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(call(h, c.command, c.body), c.expected) << c.command << " " << c.body;
}

TEST(WindowGroup, AnswersForTheCallingWindow) {
  Harness h;
  // The title bar takes 28 × 2 = 56 px, which gives the inner y of 60 + 56 = 116 and the outer
  // height of 1840 + 56 = 1896. Positions and sizes are whole numbers, while the cursor and the
  // scale keep a decimal point.
  const std::vector<std::pair<std::string, std::string>> queries = {
      {"scale_factor", "2.0"},
      {"inner_position", R"({"x":100,"y":116})"},
      {"outer_position", R"({"x":100,"y":60})"},
      {"inner_size", R"({"width":2880,"height":1840})"},
      {"outer_size", R"({"width":2880,"height":1896})"},
      {"is_fullscreen", "false"},
      {"is_minimized", "false"},
      {"is_maximized", "false"},
      {"is_focused", "true"},
      {"is_decorated", "true"},
      {"is_resizable", "true"},
      {"is_maximizable", "true"},
      {"is_minimizable", "true"},
      {"is_closable", "true"},
      {"is_visible", "true"},
      {"is_enabled", "true"},
      {"is_always_on_top", "false"},
      {"title", "\"罗米尔工作站 · LOMIR\""},
      {"theme", "\"light\""},
      {"current_monitor", std::string(primary_json)},
      {"primary_monitor", std::string(primary_json)},
      {"available_monitors", "[" + std::string(primary_json) + "," + std::string(left_json) + "]"},
      {"cursor_position", R"({"x":-300.0,"y":250.0})"},
  };
  // Absent, null, empty and the caller's own label all select `main`.
  for (std::string body : {"{}", R"({"label":null})", R"({"label":""})", R"({"label":"main"})"}) {
    std::vector<Case> cases;
    for (const auto& [name, expected] : queries) cases.push_back({window_cmd(name), body, ok(expected)});
    // Splices the point into the body by dropping the closing brace. `{"label":null}` becomes
    // `{"label":null,"x":0,"y":0}`, and `{}` gets no comma, which would make it invalid JSON.
    cases.push_back({window_cmd("monitor_from_point"),
                     body.substr(0, body.size() - 1) + (body == "{}" ? "" : ",") + R"("x":0,"y":0})",
                     ok(primary_json)});
    // The position is (0, 0) although the window's content starts at (100, 116) on the screen: it
    // is measured inside the window, not on the desktop.
    cases.push_back({webview_cmd("webview_position"), body, ok(R"({"x":0,"y":0})")});
    // The web view fills the content area, so its size equals inner_size and leaves out the title
    // bar.
    cases.push_back({webview_cmd("webview_size"), body, ok(R"({"width":2880,"height":1840})")});
    expect_cases(h, cases);
  }
}

TEST(WindowGroup, RegistryListings) {
  Harness h;
  // `label` is not read by the listings, whatever its type.
  for (std::string body : {"{}", R"({"label":"nope"})", R"({"label":5})"}) {
    EXPECT_EQ(call(h, window_cmd("get_all_windows"), body), ok(R"(["main"])"));
    EXPECT_EQ(call(h, webview_cmd("get_all_webviews"), body),
              ok(R"([{"window_label":"main","label":"main"}])"));
  }
  add_other_window(h);
  auto windows = h.invoke(window_cmd("get_all_windows"))->json().as_array();
  std::vector<std::string> labels;
  for (const auto& v : windows) labels.emplace_back(v.as_string());
  // Sorted because the test does not rely on the order in which the listing names the windows.
  std::ranges::sort(labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"main", "other"}));
  auto views = h.invoke(webview_cmd("get_all_webviews"))->json().as_array();
  ASSERT_EQ(views.size(), 2u);
  // Each window made here holds one web view under the window's own label.
  for (const auto& v : views) EXPECT_EQ(v.at("window_label"), v.at("label"));
}

TEST(WindowGroup, LabelSelectsAnotherWindow) {
  Harness h;
  add_other_window(h);
  const std::string other = R"({"label":"other"})";
  // At scale 1.5 the title bar is 28 × 1.5 = 42 px, hence the outer height of 900 + 42 = 942 and
  // the inner y of -200 + 42 = -158. It counts on this backend even though is_decorated answers
  // false.
  expect_cases(h, {
                      {window_cmd("title"), other, ok("\"Other\"")},
                      {window_cmd("scale_factor"), other, ok("1.5")},
                      // 801 × 1.5 = 1201.5 rounds up; 600.3 × 1.5 = 900.45 rounds down.
                      {window_cmd("inner_size"), other, ok(R"({"width":1202,"height":900})")},
                      {window_cmd("outer_size"), other, ok(R"({"width":1202,"height":942})")},
                      {window_cmd("outer_position"), other, ok(R"({"x":-1000,"y":-200})")},
                      {window_cmd("inner_position"), other, ok(R"({"x":-1000,"y":-158})")},
                      {window_cmd("theme"), other, ok("\"dark\"")},
                      {window_cmd("is_decorated"), other, ok("false")},
                      {window_cmd("is_always_on_top"), other, ok("true")},
                      {window_cmd("current_monitor"), other, ok(left_json)},
                      {webview_cmd("webview_size"), other, ok(R"({"width":1202,"height":900})")},
                      // The calling window is unaffected.
                      {window_cmd("title"), "{}", ok("\"罗米尔工作站 · LOMIR\"")},
                  });
}

TEST(WindowGroup, UnknownLabelIsNotFound) {
  Harness h;
  // The list includes internal_toggle_maximize, which changes state, so the lookup has to fail
  // before the command acts.
  const char* window_queries[] = {"scale_factor",
                                  "inner_position",
                                  "outer_position",
                                  "inner_size",
                                  "outer_size",
                                  "is_fullscreen",
                                  "is_minimized",
                                  "is_maximized",
                                  "is_focused",
                                  "is_decorated",
                                  "is_resizable",
                                  "is_maximizable",
                                  "is_minimizable",
                                  "is_closable",
                                  "is_visible",
                                  "is_enabled",
                                  "is_always_on_top",
                                  "title",
                                  "theme",
                                  "current_monitor",
                                  "primary_monitor",
                                  "available_monitors",
                                  "cursor_position",
                                  "internal_toggle_maximize"};
  // Labels are case-sensitive.
  for (std::string label : {"nope", "Main"}) {
    std::string body = R"({"label":")" + label + "\"}";
    for (const char* name : window_queries)
      EXPECT_EQ(call(h, window_cmd(name), body), error("window not found")) << name << " " << label;
    // Sent with both coordinates, because a missing one would be reported before the label is
    // looked up and would hide the error wanted here.
    EXPECT_EQ(call(h, window_cmd("monitor_from_point"), R"({"label":")" + label + R"(","x":0,"y":0})"),
              error("window not found"));
    // The webview group looks up a web view, not a window, and words its error accordingly.
    for (const char* name : {"webview_position", "webview_size"})
      EXPECT_EQ(call(h, webview_cmd(name), body), error("webview not found")) << name;
  }
  // The toggles sent with unknown labels did not fall back to the calling window.
  EXPECT_EQ(call(h, window_cmd("is_maximized")), ok("false"));
}

TEST(WindowGroup, ArgumentErrors) {
  Harness h;
  // The messages name the command without its plugin prefix. With both coordinates missing, `x` is
  // the one reported, so it is read before `y` and the first fault ends the reading.
  expect_cases(
      h,
      {
          {window_cmd("title"), R"({"label":5})",
           error("invalid args `label` for command `title`: invalid type: integer `5`, expected a string")},
          {webview_cmd("webview_size"), R"({"label":true})",
           error("invalid args `label` for command `webview_size`: invalid type: boolean `true`, expected a "
                 "string")},
          {window_cmd("monitor_from_point"), R"({"x":0})",
           error("invalid args `y` for command `monitor_from_point`: command monitor_from_point missing "
                 "required key y")},
          {window_cmd("monitor_from_point"), R"({})",
           error("invalid args `x` for command `monitor_from_point`: command monitor_from_point missing "
                 "required key x")},
          {window_cmd("monitor_from_point"), R"({"x":"1","y":0})",
           error("invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", expected "
                 "f64")},
          // Arguments are read before the window is looked up.
          {window_cmd("monitor_from_point"), R"({"label":"nope","x":0})",
           error("invalid args `y` for command `monitor_from_point`: command monitor_from_point missing "
                 "required key y")},
          {window_cmd("monitor_from_point"), R"({"label":7,"x":0,"y":0})",
           error(
               "invalid args `label` for command `monitor_from_point`: invalid type: integer `7`, expected a "
               "string")},
      });
}

// The point is in the desktop's logical coordinates, not in the physical
// pixels that monitor records report.
TEST(WindowGroup, MonitorFromPointUsesLogicalCoordinates) {
  // The primary spans 2880 / 2 = 1440 by 1800 / 2 = 900 points. Left and top edges belong to a
  // monitor, right and bottom edges do not: (-1280, -240) is on HL-Left, while (-100, 480) is on
  // none.
  Harness h;
  struct PointCase {
    double x, y;
    // Empty when the point is on no monitor, which the command answers with null and not with an
    // error.
    std::optional<std::string> monitor;
  };
  const PointCase cases[] = {
      {0, 0, "HL-Primary"},      {1439.9, 899.9, "HL-Primary"},
      {1440, 10, std::nullopt},   // right edge belongs to no monitor
      {2000, 100, std::nullopt},  // inside the primary's pixels, outside its points
      {10, 900, std::nullopt},   {100, -10, std::nullopt},
      {-1, -1, "HL-Left"},  // HL-Left spans x -1280..0, y -240..480 in points
      {-1280, -240, "HL-Left"},  {-1281, 0, std::nullopt},
      {-100, 480, std::nullopt}, {-100.5, 479.5, "HL-Left"},
  };
  // Only the name is compared, as it is enough to tell which monitor was chosen; the full records
  // are checked in other tests.
  for (const auto& c : cases) {
    auto body = json::dump(boost::json::object{{"x", c.x}, {"y", c.y}});
    auto answer = h.invoke(window_cmd("monitor_from_point"), body);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->header("Shell-Response"), "ok") << answer->body;
    auto v = answer->json();
    if (c.monitor)
      EXPECT_EQ(v.as_object().at("name"), boost::json::value(*c.monitor)) << body;
    else
      EXPECT_TRUE(v.is_null()) << body << " -> " << answer->body;
  }
}

TEST(WindowGroup, MonitorRecordsFollowTheScreen) {
  Harness h;
  // A nameless monitor at a fractional scale: its right edge is at 1440 + 1601 / 1.25 = 2720.8 points.
  platform::Monitor fractional{std::nullopt, {{1800, 0}, {1601, 1000}}, {{1800, 25}, {1601, 975}}, 1.25};
  // Replaces both fixed monitors. The left edge is at 1800 / 1.25 = 1440 points and the bottom
  // edge at 1000 / 1.25 = 800.
  h.platform().set_monitors({fractional});
  const std::string record =
      R"({"name":null,"size":{"width":1601,"height":1000},"position":{"x":1800,"y":0},)"
      R"("workArea":{"position":{"x":1800,"y":25},"size":{"width":1601,"height":975}},"scaleFactor":1.25})";
  // The points 2720.7 and 2720.9 lie on either side of the 2720.8 edge. An edge rounded down to
  // 2720 would lose the first, and one rounded up to 2721 would wrongly take in the second.
  expect_cases(h, {
                      {window_cmd("available_monitors"), "{}", ok("[" + record + "]")},
                      {window_cmd("primary_monitor"), "{}", ok(record)},
                      {window_cmd("monitor_from_point"), R"({"x":2720.7,"y":799.9})", ok(record)},
                      {window_cmd("monitor_from_point"), R"({"x":2720.9,"y":10})", ok("null")},
                      {window_cmd("monitor_from_point"), R"({"x":1439.9,"y":10})", ok("null")},
                  });
  // With no monitors at all, the list is empty and the single-monitor queries answer null, though
  // the window itself still exists.
  h.platform().set_monitors({});
  expect_cases(h, {
                      {window_cmd("available_monitors"), "{}", ok("[]")},
                      {window_cmd("primary_monitor"), "{}", ok("null")},
                      {window_cmd("current_monitor"), "{}", ok("null")},
                      {window_cmd("monitor_from_point"), R"({"x":0,"y":0})", ok("null")},
                  });
}

TEST(WindowGroup, CurrentMonitorFollowsTheWindow) {
  Harness h;
  // The window's outer corner decides, in physical pixels, not the area it covers. At (-500, 800)
  // the window is 2880 px wide and still overlaps the primary, yet its corner is below HL-Left's
  // bottom edge at -360 + 1080 = 720, so the answer is null.
  const std::pair<platform::PhysicalPosition, std::string> cases[] = {
      {{0, 0}, std::string(primary_json)},
      {{2879, 1799}, std::string(primary_json)},
      {{-1920, -360}, std::string(left_json)},
      {{-1, 719}, std::string(left_json)},
      {{2880, 0}, "null"},  // off every monitor
      {{-500, 800}, "null"},
  };
  for (const auto& [position, expected] : cases) {
    h.window().set_outer_position(position);
    EXPECT_EQ(call(h, window_cmd("current_monitor")), ok(expected)) << position.x << "," << position.y;
  }
}

TEST(WindowGroup, CursorPosition) {
  Harness h;
  // Set in whole numbers but answered as -7.0 and 1234.0, since the reply carries floating-point
  // coordinates.
  h.platform().set_cursor({-7, 1234});
  EXPECT_EQ(call(h, window_cmd("cursor_position")), ok(R"({"x":-7.0,"y":1234.0})"));
  add_other_window(h);
  // The label is checked, but the desktop has one pointer.
  EXPECT_EQ(call(h, window_cmd("cursor_position"), R"({"label":"other"})"), ok(R"({"x":-7.0,"y":1234.0})"));
}

TEST(WindowGroup, ToggleMaximize) {
  Harness h;
  // Reads the size anew on every call, so the same expression can be compared before and after
  // each toggle.
  const auto size = [&](std::string_view body = "{}") { return call(h, window_cmd("inner_size"), body); };
  // Kept as the complete reply, so the restored size is later checked against what was really
  // answered and not against a constant.
  const auto original = size();
  // The toggle answers null whether or not it changed anything, so the state has to be read back
  // separately.
  EXPECT_EQ(call(h, window_cmd("internal_toggle_maximize")), ok("null"));
  EXPECT_EQ(call(h, window_cmd("is_maximized")), ok("true"));
  // The primary's work area: 1440 × 875 points, less the title bar.
  EXPECT_EQ(size(), ok(R"({"width":2880,"height":1694})"));
  // The web view must be resized along with its window, both here and on the way back. The height
  // is (875 - 28) × 2 = 1694 px.
  EXPECT_EQ(call(h, webview_cmd("webview_size")), size());
  // The second toggle must bring back the size from before the first, so the window has to
  // remember it while maximized.
  EXPECT_EQ(call(h, window_cmd("internal_toggle_maximize")), ok("null"));
  EXPECT_EQ(call(h, window_cmd("is_maximized")), ok("false"));
  EXPECT_EQ(size(), original);
  EXPECT_EQ(call(h, webview_cmd("webview_size")), original);

  // Nothing happens unless the window is resizable, and it only grows when maximizable.
  struct Flags {
    bool resizable, maximizable;
  };
  // The fourth combination, both true, is the main window's and was covered above.
  for (auto flags : {Flags{false, true}, Flags{true, false}, Flags{false, false}}) {
    // A new Harness per round, so that `other` is created with this round's flags and carries no
    // state from the round before.
    Harness g;
    add_other_window(g, [&](config::WindowRecord& r) {
      r.resizable = flags.resizable;
      r.maximizable = flags.maximizable;
    });
    const std::string other = R"({"label":"other"})";
    const auto before = call(g, window_cmd("inner_size"), other);
    // A refused toggle still answers ok with null; that nothing happened shows in the two queries
    // after it.
    EXPECT_EQ(call(g, window_cmd("internal_toggle_maximize"), other), ok("null"));
    EXPECT_EQ(call(g, window_cmd("is_maximized"), other), ok("false"));
    EXPECT_EQ(call(g, window_cmd("inner_size"), other), before);
  }
}

// Granted, but nothing implements them on this platform.
TEST(WindowGroup, GrantedButAbsentCommands) {
  Harness h;
  // These errors use the bare command name, while a refusal by the access list quotes the full
  // name with its plugin prefix. The difference shows that the call got past the access check.
  expect_cases(h, {
                      {window_cmd("activity_name"), "{}", error("Command activity_name not found")},
                      {window_cmd("scene_identifier"), "{}", error("Command scene_identifier not found")},
                      {webview_cmd("internal_toggle_devtools"), "{}",
                       error("Command internal_toggle_devtools not found")},
                  });
}

// The list mixes commands that would alter, hide or end the window with ones that would add or
// remove web views. The closing queries cover the title, the size, the visibility and both
// listings.
TEST(WindowGroup, UngrantedCommandsAreRefusedAndChangeNothing) {
  Harness h;
  const std::vector<std::pair<std::string, std::string>> refused = {
      {window_cmd("set_title"), R"({"value":"changed"})"},
      {window_cmd("maximize"), "{}"},
      {window_cmd("toggle_maximize"), "{}"},
      {window_cmd("set_size"), R"({"value":{"Physical":{"width":10,"height":10}}})"},
      {window_cmd("hide"), "{}"},
      {window_cmd("close"), "{}"},
      {window_cmd("destroy"), "{}"},
      {window_cmd("start_dragging"), "{}"},
      {window_cmd("set_overlay_icon"), "{}"},
      {webview_cmd("print"), "{}"},
      {webview_cmd("set_webview_size"), "{}"},
      {webview_cmd("webview_close"), "{}"},
      {webview_cmd("create_webview"), R"({"label":"x"})"},
  };
  for (const auto& [command, body] : refused)
    EXPECT_EQ(call(h, command, body), error("Command " + command + " not allowed by ACL")) << command;
  // Closing a window queues its removal, so the loop is run before looking; otherwise an effect
  // still waiting there would go unnoticed.
  h.pump();
  EXPECT_FALSE(h.window().destroyed());
  expect_cases(h,
               {
                   {window_cmd("title"), "{}", ok("\"罗米尔工作站 · LOMIR\"")},
                   {window_cmd("is_maximized"), "{}", ok("false")},
                   {window_cmd("is_visible"), "{}", ok("true")},
                   {window_cmd("inner_size"), "{}", ok(R"({"width":2880,"height":1840})")},
                   {window_cmd("get_all_windows"), "{}", ok(R"(["main"])")},
                   {webview_cmd("get_all_webviews"), "{}", ok(R"([{"window_label":"main","label":"main"}])")},
               });
}

// Starts an invocation without pumping the loop; `wait` returns its answer.
class PendingCall {
 public:
  // Calls the ipc handler directly, because the tests below need to act between the posting of a
  // query and its answer. Without an ipc scheme nothing is sent, and `wait` times out.
  PendingCall(Harness& h, std::string_view command, std::string_view body) {
    platform::SchemeRequest request;
    request.method = "POST";
    request.uri = "ipc://localhost/" + std::string(command);
    // A bar is not allowed bare in a URI. Each is replaced by %7C, which contains no bar itself,
    // so the search from the start comes to an end.
    for (auto pos = request.uri.find('|'); pos != std::string::npos; pos = request.uri.find('|'))
      request.uri.replace(pos, 1, "%7C");
    request.headers = h.standard_headers();
    request.body.assign(body.begin(), body.end());
    for (const auto& [scheme, handler] : h.webview().description().schemes) {
      if (scheme != "ipc") continue;
      // The callback holds its own share of the state, so an answer that arrives after this object
      // is gone still has somewhere valid to write.
      handler("main", request, [state = state_](platform::SchemeResponse r) {
        // The answer may come on another thread than the one polling in `wait`; body and flag are
        // set under one lock, so `done` is never seen without its body.
        std::lock_guard lock(state->mutex);
        state->body = r.body.text();
        state->done = true;
      });
    }
  }
  // Polls about once a millisecond, up to 5000 times, and returns nothing on timeout. It does not
  // pump the loop, so a query that needs the main thread must have been pumped, or dropped,
  // beforehand. The result is the body alone, without its kind.
  std::optional<std::string> wait() {
    for (int k = 0; k < 5000; ++k) {
      {
        std::lock_guard lock(state_->mutex);
        if (state_->done) return state_->body;
      }
      // Sleeps after the inner scope has released the lock, as holding it would keep the callback
      // from storing the answer.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
  }

 private:
  struct State {
    std::mutex mutex;
    bool done = false;
    std::string body;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Waits until at least `n` items are queued on the main loop, whoever posted them, so a test has
// to count earlier work too. After about five seconds it gives up and returns false.
bool wait_for_queue(Harness& h, std::size_t n) {
  for (int k = 0; k < 5000 && h.platform().queued() < n; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return h.platform().queued() >= n;
}

TEST(WindowGroup, LoopEnded) {
  Harness h;
  h.platform().end_loop();
  // This wording is for a loop that had already ended when the query was to be posted. A query
  // that was posted and then lost is told apart by "failed to receive" in the next two tests.
  const std::string send_text = json::quote("runtime error: failed to send message to the webview");
  for (std::string name : {"title", "inner_size", "available_monitors", "internal_toggle_maximize"})
    EXPECT_EQ(call(h, window_cmd(name)), Reply({"error", send_text})) << name;
  EXPECT_EQ(call(h, webview_cmd("webview_size")), Reply({"error", send_text}));
  // Selection still comes first, and the listings never visit the loop.
  EXPECT_EQ(call(h, window_cmd("title"), R"({"label":"nope"})"), error("window not found"));
  // Answered from the registry alone, which still knows the window after the loop has ended.
  EXPECT_EQ(call(h, window_cmd("get_all_windows")), ok(R"(["main"])"));
  EXPECT_EQ(call(h, webview_cmd("get_all_webviews")), ok(R"([{"window_label":"main","label":"main"}])"));
}

TEST(WindowGroup, LoopEndsWhileAQueryWaits) {
  Harness h;
  PendingCall pending(h, window_cmd("title"), "{}");
  // The query must be in the queue before the loop ends. Ending it earlier would give the "failed
  // to send" error and test the wrong path.
  ASSERT_TRUE(wait_for_queue(h, 1));
  h.platform().end_loop();  // drops the posted request
  EXPECT_EQ(pending.wait(), json::quote("runtime error: failed to receive message from webview"));
}

TEST(WindowGroup, WindowGoneBeforeTheMainThreadAnswers) {
  Harness h;
  add_other_window(h);
  // Until the loop runs, the label is still registered, so the query below passes the lookup and
  // is posted behind the removal.
  h.window("other").close();  // its removal is queued
  PendingCall pending(h, window_cmd("title"), R"({"label":"other"})");
  // Two items: the removal and the query.
  ASSERT_TRUE(wait_for_queue(h, 2));
  // The removal runs first, so the query then finds no window and is given up without a result.
  h.pump();
  EXPECT_EQ(pending.wait(), json::quote("runtime error: failed to receive message from webview"));
  // With the removal done, the same call now fails at the lookup, with a different error from the
  // one above.
  EXPECT_EQ(call(h, window_cmd("title"), R"({"label":"other"})"), error("window not found"));
}

// Record keys with a meaning here reach the native window and web view as
// the record sets them; the defaults of the main window ask for nothing.
TEST(WindowRecordKeys, ReachThePlatformDescriptions) {
  using platform::WebViewDescription;
  using platform::WindowDescription;
  // One row per record key: `set` changes that key alone, and `applied` looks for its effect in
  // the descriptions handed to the platform. A new key needs only a new row.
  const struct {
    const char* key;
    std::function<void(config::WindowRecord&)> set;
    std::function<bool(const WindowDescription&, const WebViewDescription&)> applied;
  } cases[] = {
      {"userAgent", [](auto& r) { r.user_agent = "Studio/1"; },
       [](const auto&, const auto& v) { return v.user_agent == std::optional<std::string>("Studio/1"); }},
      {"incognito", [](auto& r) { r.incognito = true; },
       [](const auto&, const auto& v) { return v.ephemeral; }},
      {"devtools", [](auto& r) { r.devtools = true; }, [](const auto&, const auto& v) { return v.devtools; }},
      {"javascriptDisabled", [](auto& r) { r.javascript_disabled = true; },
       [](const auto&, const auto& v) { return v.page_scripts_disabled; }},
      {"backgroundColor",
       [](auto& r) {
         // Four different values, so that swapped colour channels would be noticed.
         r.background_color = platform::Rgba{1, 2, 3, 4};
       },
       [](const auto&, const auto& v) {
         return v.background_color == platform::Rgba{1, 2, 3, 4};
       }},
      {"focusable", [](auto& r) { r.focusable = false; },
       [](const auto& w, const auto&) { return !w.focusable; }},
      {"skipTaskbar", [](auto& r) { r.skip_taskbar = true; },
       [](const auto& w, const auto&) { return w.skip_taskbar; }},
      {"alwaysOnBottom", [](auto& r) { r.always_on_bottom = true; },
       [](const auto& w, const auto&) { return w.always_on_bottom; }},
      {"visibleOnAllWorkspaces", [](auto& r) { r.visible_on_all_workspaces = true; },
       [](const auto& w, const auto&) { return w.visible_on_all_workspaces; }},
      {"maximizable", [](auto& r) { r.maximizable = false; },
       [](const auto& w, const auto&) { return !w.maximizable; }},
      {"minimizable", [](auto& r) { r.minimizable = false; },
       [](const auto& w, const auto&) { return !w.minimizable; }},
  };
  Harness h;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto defaults = config::main_window_record();
    // The main window must fail the check first; otherwise a predicate that is true by default
    // would pass without the key having any effect.
    EXPECT_FALSE(c.applied(h.window().description(), h.webview().description())) << "set by default";
    auto record = defaults;
    // All the windows live in the same Harness, so each gets its own label: keys-1, keys-2 and so
    // on.
    record.label = "keys-" + std::to_string(++n);
    c.set(record);
    // Starting from the main window's record, the new one differs in its label and the one key, so
    // the effect can be put down to that key.
    ASSERT_TRUE(h.app().create_window(record));
    EXPECT_TRUE(c.applied(h.window(record.label).description(), h.webview(record.label).description()));
  }
}

}  // namespace
}  // namespace lomir::testing

namespace lomir::testing {
namespace {

// While a foreign page is the top document the window says so and offers the
// way back; what the studio learns of its window does not change.
TEST(ForeignPageNotice, ShownWhileTheTopDocumentIsForeignAndGoneWithTheStudioBack) {
  Harness h;
  // Read before any navigation, as the address that the way back is expected to load.
  const std::string studio = h.webview().description().url;
  const std::string title = h.window().title();
  EXPECT_FALSE(h.window().foreign_page_notice().has_value());

  // The port is part of what the notice shows: the title names `elsewhere.example:8443` but leaves
  // out the scheme and the path.
  h.webview().commit("https://elsewhere.example:8443/login");
  const auto& notice = h.window().foreign_page_notice();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->title, "elsewhere.example:8443 — not " + title);
  EXPECT_EQ(h.window().title(), title);
  // Asked through the bridge as well, since the studio must go on seeing its own title while the
  // notice shows another.
  auto answer = h.invoke("plugin:window|title");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->json(), boost::json::value(title));
  ASSERT_TRUE(notice->on_return);
  notice->on_return();
  // Exactly one load, of the address the view started with; the foreign page was committed
  // directly and does not appear in the list.
  EXPECT_EQ(h.webview().loaded_urls(), std::vector<std::string>{studio});

  // The load above is merely recorded, so the arrival is played by hand. A committed page at the
  // local origin takes the notice away.
  h.webview().commit(h.local_origin() + "/studio/");
  EXPECT_FALSE(h.window().foreign_page_notice().has_value());
}

}  // namespace
}  // namespace lomir::testing
