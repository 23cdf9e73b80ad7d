// What the display does to the main window reaches the page as window events,
// and what the window keeps to itself (its title, its minimum size, its
// monitor, downloads) holds on the real toolkit.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "harness/environment.hpp"
#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/main_window_test.hpp"
#include "harness/shown_widgets.hpp"
#include "harness/test_server.hpp"
#include "harness/x11_tools.hpp"
#include "shell/page_json.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;

class AppEvents : public MainWindowTest {};

// A studio page listening for `event` on its window; it reports
// {listening: true} once listening and then {event, payload} for each event.
std::string listening_page(const std::string& event) {
  return html_page(R"(<script>
    const internals = window.__SHELL_INTERNALS__;
    const handler = internals.transformCallback((e) => report({event: e.event, payload: e.payload}));
    internals.invoke('plugin:event|listen',
                     {event: )" +
                   script_literal(event) +
                   R"(, target: {kind: 'Window', label: 'main'}, handler})
      .then(() => report({listening: true}), (e) => report({listening: String(e)}));
  </script>)");
}

// Each case acts on the display once the page listens, and names the event
// and the payload the page must then receive (read from the window when the
// event arrives). Focus goes away and comes back (or the other way round),
// so the event comes whichever way the window started.
TEST(AppDisplayEvents, ReachAListeningPage) {
  struct Case {
    std::string event;
    std::function<void(XWindowId, Timers&)> act;
    std::function<bj::value(platform::Window&)> payload;
  };
  const auto null_payload = [](platform::Window&) { return bj::value(nullptr); };
  const Case cases[] = {
      {"shell://move", [](XWindowId id, Timers&) { move_window(id, 37, 53); },
       [](platform::Window& w) { return shell::position_json(w.outer_position()); }},
      {"shell://theme-changed", [](XWindowId, Timers&) { set_prefer_dark(true); },
       [](platform::Window&) { return bj::value("dark"); }},
      {"shell://focus",
       [](XWindowId id, Timers& timers) {
         set_input_focus(std::nullopt);
         timers.after(300ms, [id] { set_input_focus(id); });
       },
       null_payload},
      {"shell://blur",
       [](XWindowId id, Timers& timers) {
         set_input_focus(id);
         timers.after(300ms, [] { set_input_focus(std::nullopt); });
       },
       null_payload},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    TestServer server;
    FullApp app{server};
    Timers timers;
    server.add_page("/studio/", listening_page(c.event));
    std::optional<bj::value> expected;
    server.on_report([&](const std::string& text) {
      const auto report = parse_report(text);
      if (report.as_object().contains("listening")) {
        timers.poll(50ms, [&] {
          const auto id = find_window(main_window_title());
          if (id) c.act(*id, timers);
          return id.has_value();
        });
      } else if (!expected) {
        expected = c.payload(*app.main_window());
        app.exit(0);
      }
    });
    EXPECT_EQ(app.run(), 0);
    set_prefer_dark(false);
    const auto reports = server.reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(parse_report(reports[0]), bj::parse(R"({"listening":true})"));
    const auto event = parse_report(reports[1]);
    EXPECT_EQ(event.at("event"), bj::value(c.event));
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(event.at("payload"), *expected);
  }
}

// A window moved off every display is on no monitor; back on one, it is
// again. Every monitor has a name.
TEST_F(AppEvents, CurrentMonitorIsNoneOffEveryDisplay) {
  server.add_page("/studio/", html_page("<script>report('loaded')</script>"));
  std::optional<platform::Monitor> on_screen;
  std::optional<platform::Monitor> off_screen{platform::Monitor{}};
  std::optional<platform::Monitor> back;
  server.on_report([&](const std::string&) {
    with_x_window([&](XWindowId id) {
      on_screen = app.main_window()->current_monitor();
      move_window(id, 20000, 20000);
      timers.poll(50ms, [&, id] {
        if (app.main_window()->outer_position().x < 10000) return false;
        off_screen = app.main_window()->current_monitor();
        move_window(id, 10, 10);
        timers.poll(50ms, [&] {
          if (app.main_window()->outer_position().x > 100) return false;
          back = app.main_window()->current_monitor();
          app.exit(0);
          return true;
        });
        return true;
      });
    });
  });
  ASSERT_EQ(app.run(), 0);
  ASSERT_TRUE(on_screen.has_value());
  EXPECT_FALSE(off_screen.has_value());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back, on_screen);
  const auto monitors = app.app().platform().monitors();
  ASSERT_FALSE(monitors.empty());
  for (const auto& monitor : monitors) {
    ASSERT_TRUE(monitor.name.has_value());
    EXPECT_FALSE(monitor.name->empty());
  }
}

// The window keeps its own title whatever the page calls itself.
TEST_F(AppEvents, TitleDoesNotFollowThePage) {
  server.add_page("/studio/", html_page("<title>Page title</title><script>report('loaded')</script>"));
  std::string title;
  bool found_by_title = false;
  server.on_report([&](const std::string&) {
    timers.after(300ms, [&] {
      title = app.main_window()->title();
      found_by_title = find_window(main_window_title()).has_value();
      app.exit(0);
    });
  });
  ASSERT_EQ(app.run(), 0);
  EXPECT_EQ(title, main_window_title());
  EXPECT_TRUE(found_by_title);
  EXPECT_FALSE(find_window("Page title").has_value());
}

// The window asks for its minimum page size (980 × 640 points, the menu bar
// on top), and the page is never laid out smaller, however the window is sized.
TEST_F(AppEvents, MinimumSizeHolds) {
  server.add_page("/studio/", html_page("<script>report('loaded')</script>"));
  std::optional<XGeometry> hint;
  platform::PhysicalSize after_shrinking;
  double scale = 1;
  server.on_report([&](const std::string&) {
    with_x_window([&](XWindowId id) {
      hint = minimum_size_hint(id);
      scale = app.main_window()->scale_factor();
      resize_window(id, 300, 200);
      timers.after(500ms, [&] {
        after_shrinking = app.main_window()->inner_size();
        app.exit(0);
      });
    });
  });
  ASSERT_EQ(app.run(), 0);
  ASSERT_TRUE(hint.has_value());
  EXPECT_EQ(hint->width, static_cast<unsigned>(980 * scale));
  EXPECT_GT(hint->height, static_cast<unsigned>(640 * scale));  // the menu bar too
  EXPECT_GE(after_shrinking.width, static_cast<std::uint32_t>(980 * scale));
  EXPECT_GE(after_shrinking.height, static_cast<std::uint32_t>(640 * scale));
}

// A download the page starts is cancelled: nothing is written, and the page
// stays where it was.
TEST_F(AppEvents, DownloadsAreCancelled) {
  server.add_page("/file.bin", std::string(4096, 'x'), "application/octet-stream");
  server.add_page("/studio/", html_page(R"(<script>
    addEventListener('load', () => {
      const link = document.createElement('a');
      link.href = '/file.bin';
      link.download = 'lomir-download-check.bin';
      document.body.append(link);
      link.click();
      delay(1500).then(() => report({still: location.pathname}));
    });
  </script>)"));
  server.on_report([&](const std::string&) { app.exit(0); });
  ASSERT_EQ(app.run(), 0);
  ASSERT_EQ(server.reports().size(), 1u);
  EXPECT_EQ(parse_report(server.reports()[0]), bj::parse(R"({"still":"/studio/"})"));
  EXPECT_EQ(files_in_home_named("lomir-download-check"), std::vector<std::filesystem::path>{});
}

}  // namespace
}  // namespace lomir::e2e
