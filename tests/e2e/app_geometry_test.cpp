// Sizes and positions of the main window as the studio sees them, on the
// display of the environment at its scale: the window record's sizes are
// logical, the commands answer physical pixels, and a context menu opens
// where the page asked, whichever unit it asked in.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/shown_widgets.hpp"
#include "harness/test_server.hpp"

namespace lomir::e2e {
namespace {

using namespace std::chrono_literals;
namespace bj = boost::json;

// The declaration order matters: the app is constructed from the server, so the server must exist
// first, and reverse destruction takes the timers down before the app and the server last.
// GoogleTest builds a new fixture for each test, so reports and pages do not carry over.
class AppGeometry : public testing::Test {
 protected:
  TestServer server;
  FullApp app{server};
  Timers timers;
};

TEST_F(AppGeometry, RecordSizesAreLogicalAndAnswersPhysical) {
  // The five questions go out together and are reported as one object; if one is rejected, the
  // page reports an error string in its place.
  server.add_page("/studio/", html_page(R"(<script>
    const ask = (cmd) => window.__SHELL_INTERNALS__.invoke(cmd, {});
    addEventListener('load', () => delay(300).then(() => Promise.all([
        ask('plugin:window|scale_factor'), ask('plugin:window|inner_size'), ask('plugin:window|outer_size'),
        ask('plugin:webview|webview_size'), ask('plugin:window|current_monitor')]))
      .then(([scale, inner, outer, view, monitor]) => report({scale, inner, outer, view, monitor,
          page: {width: innerWidth, height: innerHeight, ratio: devicePixelRatio}}),
        (e) => report('error: ' + e)));
  </script>)"));
  // The first report ends the run whether it holds answers or an error, so exit status 0 proves
  // little by itself; the object check below tells the two apart.
  server.on_report([&](const std::string&) { app.exit(0); });
  ASSERT_EQ(app.run(), 0);
  ASSERT_EQ(server.reports().size(), 1u);
  const auto answer = parse_report(server.reports()[0]);
  ASSERT_TRUE(answer.is_object()) << answer;
  std::cout << "[ note     ] " << answer << "\n";
  // JSON may carry the scale as an integer (1) or a fraction (1.5); to_number accepts both, where
  // as_double would throw on the integer.
  const double scale = answer.at("scale").to_number<double>();
  SCOPED_TRACE("scale " + std::to_string(scale));
  // A scale the X session forces is the window's (on Wayland the
  // compositor's outputs set it).
  const char* forced = std::getenv("GDK_SCALE");
  if (forced != nullptr && on_x11_display()) {
    EXPECT_EQ(scale, std::atof(forced));
  }
  // The window record's 1440 by 920 is logical, so scale 2 expects 2880 by 1840 and scale 1.5
  // expects 2160 by 1380.
  const bj::value expected{{"width", std::lround(1440 * scale)}, {"height", std::lround(920 * scale)}};
  EXPECT_EQ(answer.at("inner"), expected);
  EXPECT_EQ(answer.at("view"), expected);
  const auto& page = answer.at("page");
  EXPECT_EQ(page.at("ratio").to_number<double>(), scale);
  // The page measures in CSS pixels, so its size is multiplied by the scale before it is compared
  // with the physical one.
  EXPECT_EQ(std::lround(page.at("width").to_number<double>() * scale), expected.at("width").as_int64());
  EXPECT_EQ(std::lround(page.at("height").to_number<double>() * scale), expected.at("height").as_int64());
  const auto& outer = answer.at("outer");
  // The outer size may include window decorations, whose size varies, so only a lower bound is
  // checked.
  EXPECT_GE(outer.at("width").as_int64(), expected.at("width").as_int64());
  EXPECT_GE(outer.at("height").as_int64(), expected.at("height").as_int64());
  ASSERT_TRUE(answer.at("monitor").is_object()) << answer.at("monitor");
  EXPECT_EQ(answer.at("monitor").at("scaleFactor").to_number<double>(), scale);
}

// The page's `at`, and where the menu must open from the page's top-left
// corner, in logical units (physical ones divided by the scale).
struct PopupCase {
  // JavaScript object text, pasted unchanged into the popupAt call.
  const char* at;
  double x, y;
  bool physical;
};

TEST_F(AppGeometry, ContextMenusOpenWhereThePageAsked) {
  // The last case names no unit and is expected to count as physical. At scale 1 the units
  // coincide, so only another scale tells them apart.
  const std::vector<PopupCase> cases{{R"({"Logical": {"x": 40, "y": 30}})", 40, 30, false},
                                     {R"({"Physical": {"x": 120, "y": 80}})", 120, 80, true},
                                     {R"({"x": 200, "y": 160})", 200, 160, true}};
  server.add_page("/studio/", html_page(R"(<script>
    const invoke = window.__SHELL_INTERNALS__.invoke;
    const channel = () => '__CHANNEL__:' + window.__SHELL_INTERNALS__.transformCallback(() => {});
    (async () => {
      const [item] = await invoke('plugin:menu|new', {kind: 'MenuItem', options: {text: 'Open'}, handler: channel()});
      const [menu] = await invoke('plugin:menu|new', {kind: 'Menu', handler: channel(),
                                                      options: {items: [[item, 'MenuItem']]}});
      window.popupAt = (at) => invoke('plugin:menu|popup', {rid: menu, kind: 'Menu', at})
                                 .catch((e) => report('error: ' + e));
      report('ready');
    })().catch((e) => report('error: ' + e));
  </script>)"));
  std::vector<std::optional<std::pair<int, int>>> offsets;
  double scale = 0;
  std::size_t next = 0;
  // Each step opens one menu, measures it and schedules the next step; the function refers to
  // itself and to these locals by reference, so they must outlive the run.
  std::function<void()> open_next = [&] {
    if (next == cases.size()) {
      app.exit(0);
      return;
    }
    app.main_webview()->evaluate(std::string("popupAt(") + cases[next++].at + ")");
    timers.poll(50ms, [&] {
      const auto shown = shown_context_menu_place();
      if (!shown) return false;
      GtkWidget* view_widget = web_view_of(main_window_title());
      const auto view = view_widget != nullptr ? screen_place_of(view_widget) : std::nullopt;
      // A view that cannot be placed still takes a slot, which keeps offsets aligned with cases
      // and fails that case below.
      offsets.push_back(
          view ? std::optional(std::pair{shown->first - view->first, shown->second - view->second})
               : std::nullopt);
      // The menu is dismissed before the next step, since a menu still showing could be measured
      // as the next case's.
      dismiss_context_menu();
      timers.after(100ms, open_next);
      return true;
    });
  };
  server.on_report([&](const std::string& body) {
    if (body != "ready") {
      ADD_FAILURE() << body;
      app.exit(1);
      return;
    }
    scale = app.main_window()->scale_factor();
    open_next();
  });
  ASSERT_EQ(app.run(), 0) << testing::PrintToString(server.reports());
  // The loop below indexes offsets by case, so the counts must match first.
  ASSERT_EQ(offsets.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].at) + " at scale " + std::to_string(scale));
    // At scale 2 the physical point 120, 80 must open at 60, 40, while the logical 40, 30 stays as
    // it is.
    const double divisor = cases[i].physical ? scale : 1;
    ASSERT_TRUE(offsets[i].has_value());
    EXPECT_EQ(offsets[i]->first, std::lround(cases[i].x / divisor));
    EXPECT_EQ(offsets[i]->second, std::lround(cases[i].y / divisor));
  }
}

}  // namespace
}  // namespace lomir::e2e
