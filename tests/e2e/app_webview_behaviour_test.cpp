// What the web view does for every page, whatever the page asks: media
// plays without a gesture, the page holds the keyboard focus from the start
// and Tab reaches its links, no swipe navigates, and a main-frame answer the
// view cannot show neither replaces the studio nor starts a download.
#include <filesystem>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "harness/environment.hpp"
#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/shown_widgets.hpp"
#include "harness/test_server.hpp"
#include "harness/x11_tools.hpp"
#include "platform/webkitgtk/webkit_api.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;

// Half a second of silence as a WAV file, made in the page.
constexpr std::string_view silent_wav_script = R"JS(
  function silentWav() {
    const rate = 8000, samples = rate / 2, bytes = 44 + samples * 2;
    const view = new DataView(new ArrayBuffer(bytes));
    const text = (at, s) => [...s].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
    text(0, 'RIFF'); view.setUint32(4, bytes - 8, true); text(8, 'WAVE'); text(12, 'fmt ');
    view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
    view.setUint32(24, rate, true); view.setUint32(28, rate * 2, true); view.setUint16(32, 2, true);
    view.setUint16(34, 16, true); text(36, 'data'); view.setUint32(40, samples * 2, true);
    return URL.createObjectURL(new Blob([view], {type: 'audio/wav'}));
  }
)JS";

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
      {"media plays without a gesture", std::string("<script>") + std::string(silent_wav_script) + R"JS(
         addEventListener('load', () => {
           new Audio(silentWav()).play().then(() => report({media: 'playing'}), (e) => report({media: e.name}));
         });
       </script>)JS",
       "", "", R"({"media":"playing"})"},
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

// A main-frame answer the view cannot show: the navigation to it is
// dropped, so the studio's document goes on, and nothing is downloaded.
TEST(AppWebViewBehaviour, MainFrameAnswerTheViewCannotShow) {
  const struct {
    std::string content_type;
  } cases[] = {{"application/octet-stream"}, {"application/x-lomir-unknown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content_type);
    TestServer server;
    FullApp app{server};
    server.add_page("/lomir-unshowable-check", std::string(4096, 'x'), c.content_type);
    server.add_page("/studio/", html_page(R"(<script>
      addEventListener('load', () => {
        location.href = '/lomir-unshowable-check';
        delay(1500).then(() => report({still: location.pathname}));
      });
    </script>)"));
    server.on_report([&](const std::string&) { app.exit(0); });
    ASSERT_EQ(app.run(), 0);
    const auto paths = server.requested_paths();
    EXPECT_NE(std::ranges::find(paths, "/lomir-unshowable-check"), paths.end());
    ASSERT_EQ(server.reports().size(), 1u);
    EXPECT_EQ(parse_report(server.reports()[0]), bj::parse(R"({"still":"/studio/"})"));
    EXPECT_EQ(files_in_home_named("lomir-unshowable-check"), std::vector<std::filesystem::path>{});
  }
}

}  // namespace
}  // namespace lomir::e2e
