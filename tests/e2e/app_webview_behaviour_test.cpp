// What the web view does for every page, whatever the page asks: the page
// holds the keyboard focus from the start, Tab reaches its links, and no
// swipe navigates.
#include <string>

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/test_server.hpp"
#include "harness/widgets.hpp"
#include "harness/x11_tools.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;

// Each page reports 'ready' when it waits for keys (typed into the window
// then), or reports its finding at once; the finding is compared.
TEST(AppWebViewBehaviour, FixedForEveryPage) {
  const struct {
    std::string name;
    std::string head;
    std::string body;
    std::string keys;
    std::string expected;
  } cases[] = {
      {"the page has the keyboard focus from the start",
       R"JS(<script>
         addEventListener('keydown', (e) => report({key: e.key}));
         addEventListener('load', () => report('ready'));
       </script>)JS",
       "", "k", R"({"key":"k"})"},
      {"Tab reaches a link",
       R"JS(<script>
         addEventListener('load', () => {
           document.getElementById('link').addEventListener('focus', () => report({focused: 'link'}));
           report('ready');
         });
       </script>)JS",
       R"(<a id="link" href="#nowhere">a link</a>)", "Tab", R"({"focused":"link"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    FullApp app{server};
    Timers timers;
    server.add_page("/studio/", html_page(c.head, c.body));
    server.on_report([&](const std::string& text) {
      if (text != "ready") return app.exit(0);
      timers.poll(50ms, [&] {
        const auto id = find_window(main_window_title());
        if (id) press_keys(*id, c.keys);
        return id.has_value();
      });
    });
    EXPECT_EQ(app.run(), 0);
    const auto reports = server.reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(parse_report(reports.back()), bj::parse(c.expected));
  }
}

// Swiping back and forward is a touchpad gesture no test display has; what
// decides it is the setting of the view the shell made.
TEST(AppWebViewBehaviour, NoSwipeNavigation) {
  TestServer server;
  FullApp app{server};
  server.add_page("/studio/", html_page("<script>addEventListener('load', () => report('loaded'))</script>"));
  gboolean gestures = TRUE;
  server.on_report([&](const std::string&) {
    if (GtkWidget* view = web_view_of(main_window_title()))
      g_object_get(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                   "enable-back-forward-navigation-gestures", &gestures, nullptr);
    app.exit(0);
  });
  ASSERT_EQ(app.run(), 0);
  EXPECT_FALSE(gestures);
}

}  // namespace
}  // namespace lomir::e2e
