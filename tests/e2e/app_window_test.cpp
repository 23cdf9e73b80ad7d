// Window events, close requests, maximising and a crashed page in the whole
// application, driven from outside the toolkit as a user would.
#include <csignal>
#include <iostream>

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/main_window_test.hpp"
#include "harness/processes.hpp"
#include "harness/test_server.hpp"
#include "harness/x11_tools.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;

// A page listening for `event` on the main window: it reports
// {listening: <listen answer>} and then every event it receives.
std::string listening_page(std::string_view event) {
  // The callback id is made first because the listen call hands it over as its handler. The event
  // name is pasted between single quotes as it stands, so it must hold no quote or backslash.
  return html_page(R"(<script>
    const internals = window.__SHELL_INTERNALS__;
    const handler = internals.transformCallback((e) => report({event: e.event, payload: e.payload, id: e.id}));
    settle(internals.invoke('plugin:event|listen',
                            {event: ')" +
                   std::string(event) + R"(', target: {kind: 'Window', label: 'main'}, handler}))
      .then((answer) => report({listening: answer}));
  </script>)");
}

// Adds nothing to its base, which supplies `server` and `app`; it only gives these tests a suite
// name of their own.
class AppWindow : public MainWindowTest {};

TEST_F(AppWindow, ResizingTheNativeWindowReachesAListeningPageInPhysicalPixels) {
  server.add_page("/studio/", listening_page("shell://resize"));
  // 1200 x 800 points (above the minimum), in the X server's pixels.
  platform::PhysicalSize target;
  // The listen answer starts the resize, so the listener is in place before the size changes.
  // Later reports are events, and the loop ends at the one that carries the wanted size; sizes
  // passed through on the way are let by.
  server.on_report([&](const std::string& text) {
    const auto report = parse_report(text);
    if (report.as_object().contains("listening")) {
      // The X window holds the menu bar above the page area too.
      with_x_window([&](XWindowId id) {
        const auto window = app.main_window();
        const double scale = window->scale_factor();
        // At a scale of 2 the 1200 x 800 points become 2400 x 1600 pixels.
        target = {static_cast<std::uint32_t>(1200 * scale), static_cast<std::uint32_t>(800 * scale)};
        const auto geometry = window_geometry(id);
        const auto page_height = window->inner_size().height;
        // What the X window has beyond the page area is added again below, so that the page itself
        // gets the wanted height: 830 against 800 gives 30. Comparing first keeps the unsigned
        // subtraction from wrapping when the X window is not the taller one.
        const unsigned chrome =
            geometry && geometry->height > page_height ? geometry->height - page_height : 0;
        resize_window(id, target.width, target.height + chrome);
      });
    } else if (report.at("payload") == bj::value{{"width", target.width}, {"height", target.height}}) {
      app.exit(0);
    }
  });
  ASSERT_EQ(app.run(), 0) << testing::PrintToString(server.reports());

  const auto reports = server.reports();
  ASSERT_GE(reports.size(), 2u);
  const auto listening = parse_report(reports[0]);
  ASSERT_TRUE(listening.at("listening").as_object().contains("ok")) << reports[0];
  const auto listener_id = listening.at("listening").at("ok");
  // Sizes passed through on the way are not compared, but each report after the listen answer must
  // still name the event and carry the id that the listen call returned.
  for (std::size_t i = 1; i < reports.size(); ++i) {
    const auto event = parse_report(reports[i]);
    EXPECT_EQ(event.at("event"), "shell://resize");
    EXPECT_EQ(event.at("id"), listener_id);
  }
  EXPECT_EQ(parse_report(reports.back()).at("payload"),
            (bj::value{{"width", target.width}, {"height", target.height}}));
  EXPECT_EQ(app.main_window()->inner_size(), target);
}

TEST_F(AppWindow, ListeningForCloseRequestsKeepsTheWindowOpen) {
  server.add_page("/studio/", listening_page("shell://close-requested"));
  bool still_open = false;
  server.on_report([&](const std::string& text) {
    const auto report = parse_report(text);
    if (report.as_object().contains("listening")) {
      // Sent only once the listener is registered, because the listener is what holds the window
      // open.
      with_x_window([](XWindowId id) { send_close_request(id); });
    } else {
      // The request was decided before the event reached the page.
      still_open = app.app().windows().contains("main") && find_window(main_window_title()).has_value();
      app.exit(0);
    }
  });
  std::vector<bool> prevented;
  // Reads the flag as the run callback gets the event: true means the request had already been
  // held back by then, before the page had any say.
  ASSERT_EQ(app.run([&](shell::App&, const shell::RunEvent& event) {
    if (const auto* close = std::get_if<shell::run_event::CloseRequested>(&event))
      prevented.push_back(close->prevent->load());
  }),
            0);
  const auto reports = server.reports();
  // The listen answer and one event; a third report would mean that the single request was
  // delivered twice.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(parse_report(reports[1]).at("event"), "shell://close-requested");
  EXPECT_EQ(parse_report(reports[1]).at("payload"), nullptr);
  EXPECT_TRUE(still_open);
  EXPECT_EQ(prevented, std::vector<bool>{true});
}

TEST_F(AppWindow, ToggleMaximiseTwiceRestoresTheInnerSize) {
  // Without a window manager nothing maximises a window; the toggles then
  // only must leave the size alone.
  const bool managed = window_manager_running();
  // `managed` goes into the script as a literal. With a window manager, `until` takes up to 100
  // more readings 50 ms apart, about 5 s, as the window can change some time after the command has
  // answered. Without one it returns the first reading at once.
  server.add_page("/studio/",
                  html_page(std::string("<script>const managed = ") + (managed ? "true" : "false") + R"(;
    const invoke = window.__SHELL_INTERNALS__.invoke;
    async function until(read, wanted) {
      let value = await read();
      for (let i = 0; managed && i < 100 && JSON.stringify(value) !== JSON.stringify(wanted); ++i) {
        await delay(50);
        value = await read();
      }
      return value;
    }
    const size = () => invoke('plugin:window|inner_size');
    const maximized = () => invoke('plugin:window|is_maximized');
    (async () => {
      const r = {before: await size()};
      r.first = await settle(invoke('plugin:window|internal_toggle_maximize'));
      r.maximized = await until(maximized, true);
      r.maximizedSize = await size();
      r.second = await settle(invoke('plugin:window|internal_toggle_maximize'));
      r.restored = !(await until(maximized, false));
      r.after = await until(size, r.before);
      report(r);
    })().catch((e) => report({error: String(e)}));
  </script>)"));
  server.on_report([&](const std::string&) { app.exit(0); });
  ASSERT_EQ(app.run(), 0);
  ASSERT_EQ(server.reports().size(), 1u);
  const auto report = parse_report(server.reports()[0]);
  EXPECT_EQ(report.at("first"), bj::parse(R"({"ok":null})"));
  EXPECT_EQ(report.at("second"), bj::parse(R"({"ok":null})"));
  EXPECT_EQ(report.at("after"), report.at("before"));
  // Without a window manager this rests on a single reading, so the window must count as not
  // maximised right after the second toggle.
  EXPECT_EQ(report.at("restored"), true);
  if (managed) {
    EXPECT_EQ(report.at("maximized"), true);
    EXPECT_NE(report.at("maximizedSize"), report.at("before"));
  } else {
    std::cout << "[ note     ] no window manager: maximising is not observable here\n";
  }
}

TEST_F(AppWindow, KilledWebContentProcessReloadsThePageWithItsScripts) {
  server.add_page("/studio/", html_page(R"(<script>
    settle(window.__SHELL_INTERNALS__.invoke('plugin:app|version'))
      .then((version) => report({isShell: window.isShell === true, version}));
  </script>)"));
  // The page reports once per load. The first report is therefore the moment to kill its process,
  // and a second one can only come from a load after that.
  server.on_report([&](const std::string&) {
    if (server.reports().size() == 1) {
      // Linux keeps 15 characters of a process name, so WebKitWebProcess is looked up without its
      // last letter.
      for (pid_t pid : descendant_processes(getpid(), "WebKitWebProces")) kill(pid, SIGKILL);
    } else {
      app.exit(0);
    }
  });
  ASSERT_EQ(app.run(), 0);
  const auto reports = server.reports();
  ASSERT_EQ(reports.size(), 2u);
  // The load before the kill and the one after it must give the same answer: the shell's flag is
  // set in the page, and a command still gets through and back.
  for (const auto& text : reports)
    EXPECT_EQ(parse_report(text), bj::parse(R"({"isShell":true,"version":{"ok":"0.1.0"}})"));
}

}  // namespace
}  // namespace lomir::e2e
