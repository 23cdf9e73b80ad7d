// Pages of another origin inside or in place of the studio: a frame cannot
// replace the studio on its own, a foreign top page is shown as foreign, a
// page's own drags stay the page's, and the studio is not deaf after coming
// back through history. Real engine, two loopback origins, input from outside
// the toolkit.
#include <thread>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/shown_widgets.hpp"
#include "harness/test_server.hpp"
#include "harness/x11_tools.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;

// A studio page holding a frame of the foreign site over its whole page area.
std::string studio_with_frame(const TestServer& foreign, std::string_view script = "") {
  return html_page(R"(<style>body { margin: 0 } iframe { position: fixed; inset: 0; width: 100vw;
                   height: 100vh; border: 0 }</style><script>)" +
                       std::string(script) + "</script>",
                   "<iframe src=" + script_literal(foreign.url("/frame.html")) + "></iframe>");
}

// Studio script: well after its frame says it tried, the studio says where
// it is, if it still is.
constexpr std::string_view report_where_it_stayed = R"(
  window.addEventListener('message', (event) => {
    if (event.data === 'tried') delay(1500).then(() => report({stayed: location.href}));
  });)";

// That report from a studio still at `url`.
std::string stayed_at(const std::string& url) {
  return R"({"stayed":)" + bj::serialize(bj::value(url)) + "}";
}

// Ways a frame sends the top document elsewhere, as `attempt(url)`; the
// constants are addresses of the studio's site (STUDIO_BOUNCE redirects to
// the foreign page) and one that nothing answers (DEAD).
struct BustOut {
  std::string name;
  std::string attempt;
};
const std::vector<BustOut> bust_outs = {
    {"location assignment", "top.location = url"},
    {"location replace", "top.location.replace(url)"},
    {"window.open into the top", "window.open(url, '_top')"},
    {"form aimed at the top", R"(const form = document.createElement('form');
       form.method = 'get'; form.action = url; form.target = '_top';
       document.body.appendChild(form); form.submit())"},
    {"link without a referrer", R"(const a = document.createElement('a');
       a.href = url; a.target = '_top'; a.rel = 'noreferrer'; document.body.appendChild(a); a.click())"},
    {"through a redirect of the studio's site", "top.location = STUDIO_BOUNCE"},
    {"frame hiding its own referrer", R"(const m = document.createElement('meta');
       m.name = 'referrer'; m.content = 'no-referrer'; document.head.appendChild(m); top.location = url)"},
    {"studio deep link", "top.location = STUDIO_DEEP"},
    {"studio logout posted to the top", R"(const form = document.createElement('form');
       form.method = 'post'; form.action = STUDIO_LOGOUT; form.target = '_top';
       document.body.appendChild(form); form.submit())"},
    {"address that fails", "top.location = DEAD"},
};

// Addresses a bust-out may use, as script constants.
struct Targets {
  std::string studio_bounce, studio_deep, studio_logout, dead;
};

std::string frame_page(const BustOut& bust_out, const Targets& targets, bool on_click) {
  const std::string attempt =
      "function attempt(url) { const STUDIO_BOUNCE = " + script_literal(targets.studio_bounce) +
      ", STUDIO_DEEP = " + script_literal(targets.studio_deep) +
      ", STUDIO_LOGOUT = " + script_literal(targets.studio_logout) +
      ", DEAD = " + script_literal(targets.dead) + "; " + bust_out.attempt +
      "; }\nconst phish = new URL('/phish.html', location.href).href;\n";
  if (on_click)
    return html_page("<style>body { margin: 0 } button { width: 100vw; height: 100vh }</style><script>" +
                         attempt + "report('frame ready');</script>",
                     "<button onclick='attempt(phish)'>Continue</button>");
  return html_page("<script>" + attempt + R"(
    window.addEventListener('load', () => { attempt(phish); parent.postMessage('tried', '*'); });
  </script>)");
}

// The studio's site with the pages a bust-out may reach.
Targets studio_targets(TestServer& studio, const TestServer& foreign) {
  studio.add_redirect("/bounce", foreign.url("/phish.html"));
  studio.add_page("/studio/settings", html_page("<script>report('deep link shown')</script>"));
  studio.add_redirect("/studio/logout", studio.url("/studio/settings"));
  return {studio.url("/bounce"), studio.url("/studio/settings"), studio.url("/studio/logout"),
          "http://127.0.0.1:" + std::to_string(free_port()) + "/"};
}

TEST(ForeignFrame, CannotReplaceTheStudioWithoutTheUser) {
  for (const auto& bust_out : bust_outs) {
    SCOPED_TRACE(bust_out.name);
    TestServer studio;
    TestServer foreign;
    FullApp app{studio};
    foreign.add_page("/phish.html", html_page("<script>report('phish shown')</script>"));
    foreign.add_page("/frame.html", frame_page(bust_out, studio_targets(studio, foreign), false));
    studio.add_page("/studio/", studio_with_frame(foreign, report_where_it_stayed));
    bool titled_as_studio = false;
    bool bar_shown = true;
    const auto done = [&](const std::string&) {
      titled_as_studio = find_window(main_window_title()).has_value();
      bar_shown = notice_bar_shown(app);
      app.exit(0);
    };
    studio.on_report(done);
    foreign.on_report(done);

    ASSERT_EQ(app.run(), 0);
    ASSERT_FALSE(app.timed_out());
    EXPECT_TRUE(foreign.reports().empty()) << testing::PrintToString(foreign.reports());
    ASSERT_EQ(studio.reports().size(), 1u);
    EXPECT_EQ(parse_report(studio.reports()[0]), bj::parse(stayed_at(studio.url("/studio/"))));
    EXPECT_TRUE(titled_as_studio);
    EXPECT_FALSE(bar_shown);
  }
}

// A frame tries the top to an address it refused, and at once reloads a
// frame of its own already showing that address, which may reload: the
// reload's verdict must not answer the top's navigation.
TEST(ForeignFrame, CannotPassOffItsTopNavigationAsAReload) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    TestServer studio;
    TestServer foreign;
    FullApp app{studio};
    foreign.add_page("/target.html", html_page("<script>report({top: window === top})</script>"));
    foreign.add_page("/frame.html",
                     html_page(R"(<script>
      window.addEventListener('load', () => {
        const nested = document.querySelector('iframe');
        top.location = nested.src;
        nested.contentWindow.location.reload();
        parent.postMessage('tried', '*');
      });
    </script>)",
                               "<iframe src=" + script_literal(foreign.url("/target.html")) + "></iframe>"));
    studio.add_page("/studio/", studio_with_frame(foreign, report_where_it_stayed));
    studio.on_report([&](const std::string&) { app.exit(0); });

    ASSERT_EQ(app.run(), 0);
    ASSERT_FALSE(app.timed_out());
    for (const auto& report : foreign.reports()) EXPECT_EQ(report, R"({"top":false})");
    EXPECT_EQ(studio.reports(), std::vector<std::string>{stayed_at(studio.url("/studio/"))});
  }
}

// The studio went to a foreign page and came back; a frame in it then goes
// back in the history without the user: the studio stays.
TEST(ForeignFrame, CannotTakeTheTopBackInTheHistory) {
  TestServer studio;
  TestServer foreign;
  FullApp app{studio};
  foreign.add_page("/away.html", html_page("<script>report('away'); delay(100).then(() => location.href = " +
                                           script_literal(studio.url("/studio/?again")) + ")</script>"));
  foreign.add_page("/frame.html", html_page(R"(<script>
    window.addEventListener('load', () => { history.back(); parent.postMessage('tried', '*'); });
  </script>)"));
  studio.add_page("/studio/",
                  studio_with_frame(foreign, "if (location.search !== '?again') location.href = " +
                                                 script_literal(foreign.url("/away.html")) + ";" +
                                                 std::string(report_where_it_stayed)));
  studio.on_report([&](const std::string&) { app.exit(0); });

  ASSERT_EQ(app.run(), 0);
  ASSERT_FALSE(app.timed_out());
  EXPECT_EQ(foreign.reports(), std::vector<std::string>{"away"});
  EXPECT_EQ(studio.reports(), std::vector<std::string>{stayed_at(studio.url("/studio/?again"))});
}

// With the user's click the frame may send the top elsewhere; the foreign
// page then says in the window's title and a bar what it is, and the bar's
// button brings the studio back, which takes both away.
TEST(ForeignFrame, WithTheUserItMayAndTheForeignPageIsShownPlainly) {
  for (const auto& bust_out : {bust_outs[0], bust_outs[5]}) {  // straight, and through a redirect
    SCOPED_TRACE(bust_out.name);
    TestServer studio;
    TestServer foreign;
    FullApp app{studio};
    Timers timers;
    foreign.add_page("/phish.html", html_page("<script>report('phish shown')</script>"));
    foreign.add_page("/frame.html", frame_page(bust_out, studio_targets(studio, foreign), true));
    // The studio says how tall its page area is as it starts.
    studio.add_page("/studio/", studio_with_frame(foreign, "report({innerHeight})"));
    const std::string foreign_title =
        foreign.origin().substr(std::string("http://").size()) + " — not " + main_window_title();
    bool foreign_titled = false;
    bool bar_on_foreign = false;
    bool studio_titled_again = false;
    bool bar_after_return = true;
    int frame_loads = 0;

    foreign.on_report([&](const std::string& body) {
      if (body == "frame ready") {
        if (++frame_loads > 1) return;  // in the studio that came back
        timers.poll(50ms, [&] {
          const auto id = find_window(main_window_title());
          if (id) click_button(*id, 1, 200, 200);
          return id.has_value();
        });
        return;
      }
      // The foreign page is the top document: the window says so.
      timers.poll(50ms, [&] {
        const auto id = find_window(foreign_title);
        if (!id) return false;
        foreign_titled = true;
        bar_on_foreign = notice_bar_shown(app);
        if (!click_notice_button(app, *id)) app.exit(1);
        return true;
      });
    });
    int studio_loads = 0;
    studio.on_report([&](const std::string&) {
      if (++studio_loads < 2) return;
      timers.poll(50ms, [&] {
        if (!find_window(main_window_title())) return false;
        studio_titled_again = true;
        bar_after_return = notice_bar_shown(app);
        app.exit(0);
        return true;
      });
    });

    ASSERT_EQ(app.run(), 0);
    ASSERT_FALSE(app.timed_out());
    const auto reports = foreign.reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[1], "phish shown");
    EXPECT_TRUE(foreign_titled);
    EXPECT_TRUE(bar_on_foreign);
    EXPECT_TRUE(studio_titled_again);
    EXPECT_FALSE(bar_after_return);
    // The notice was gone before the studio came back: it starts with the
    // whole page area, as the first time.
    const auto studio_reports = studio.reports();
    ASSERT_EQ(studio_reports.size(), 2u);
    EXPECT_EQ(studio_reports[1], studio_reports[0]);
    // What the studio reads of its window's title never changed.
    EXPECT_EQ(app.main_window()->title(), main_window_title());
  }
}

// A frame of another origin drags a file: URI inside the page: the studio
// hears no drag of files, and the frame's own drop handler gets the drag.
TEST(ForeignFrame, InPageDragIsThePagesOwnNotAFileDrop) {
  TestServer studio;
  TestServer foreign;
  FullApp app{studio};
  foreign.add_page("/frame.html", html_page(R"(<style>
      body { margin: 0 } div { position: fixed; top: 20px; width: 150px; height: 150px }
      #from { left: 20px; background: #c33 } #to { left: 350px; background: #3c3 }
    </style><script>
    window.addEventListener('load', () => {
      const from = document.getElementById('from');
      from.addEventListener('dragstart', (e) => {
        report('dragstart');
        e.dataTransfer.setData('text/uri-list', 'file:///home/user/.ssh/id_rsa');
        e.dataTransfer.setData('text/plain', 'file:///home/user/.ssh/id_rsa');
      });
      const to = document.getElementById('to');
      to.addEventListener('dragover', (e) => e.preventDefault());
      to.addEventListener('drop', (e) => {
        e.preventDefault();
        // The engine keeps file: URIs of a page's drag from pages, but not the type.
        report({dropped: e.dataTransfer.types.includes('text/uri-list')});
        parent.postMessage('dropped', '*');
      });
      parent.postMessage('frame ready', '*');
    });
  </script>)",
                                            "<div id=from draggable=true></div><div id=to></div>"));
  studio.add_page("/studio/", studio_with_frame(foreign, R"(
    const heard = [];
    const internals = window.__SHELL_INTERNALS__;
    const listening = Promise.all(['shell://drag-enter', 'shell://drag-over', 'shell://drag-drop'].map((event) =>
        internals.invoke('plugin:event|listen', {event, target: {kind: 'AnyLabel', label: 'main'},
                         handler: internals.transformCallback((e) => heard.push(e))})));
    window.addEventListener('message', async (event) => {
      if (event.data === 'frame ready') listening.then(() => report('listening'));
      if (event.data === 'dropped') delay(500).then(() => report({heard}));
    });)"));
  std::thread pointer;
  studio.on_report([&](const std::string& body) {
    if (body != "listening") {
      app.exit(0);
      return;
    }
    const auto inner = app.main_window()->inner_position();
    const auto at = [&](int x, int y) {
      return " mousemove " + std::to_string(inner.x + x) + " " + std::to_string(inner.y + y) + " sleep 0.2";
    };
    const std::string command = "xdotool" + at(90, 90) + " mousedown 1" + at(100, 95) + at(120, 100) +
                                at(200, 100) + at(300, 100) + at(400, 100) + at(420, 95) + " mouseup 1";
    pointer = std::thread([command] { EXPECT_EQ(std::system(command.c_str()), 0); });
  });

  const int status = app.run();
  if (pointer.joinable()) pointer.join();
  ASSERT_EQ(status, 0) << testing::PrintToString(studio.reports())
                       << testing::PrintToString(foreign.reports());
  ASSERT_FALSE(app.timed_out());
  EXPECT_EQ(foreign.reports(), (std::vector<std::string>{"dragstart", R"({"dropped":true})"}));
  ASSERT_EQ(studio.reports().size(), 2u);
  EXPECT_EQ(parse_report(studio.reports()[1]), bj::parse(R"({"heard":[]})"));
}

// The studio leaves for a foreign page and comes back with history.back():
// the document it finds there can listen and hears its event. Both pages may
// be cached, so a back/forward cache would bring the first document back
// (`persisted`) instead of loading a second one.
TEST(History, TheStudioComingBackHearsItsListeners) {
  TestServer studio;
  TestServer foreign;
  FullApp app{studio};
  foreign.add_page("/away.html", html_page("<script>delay(100).then(() => history.back())</script>"));
  studio.add_page("/studio/", html_page(R"(<script>
    addEventListener('pageshow', (event) => { if (event.persisted) report({restored: visit}); });
    const visit = Number(sessionStorage.getItem('visits') ?? 0) + 1;
    sessionStorage.setItem('visits', visit);
    const internals = window.__SHELL_INTERNALS__;
    internals.invoke('plugin:event|listen', {event: 'doc:ping', target: {kind: 'Any'},
                     handler: internals.transformCallback((e) => report({visit, heard: e.payload}))})
      .then(() => {
        if (visit === 1) location.href = )" +
                                        script_literal(foreign.url("/away.html")) +
                                        R"(;
        else report({visit, listening: true});
      });
  </script>)"));
  studio.allow_caching("/studio/");
  foreign.allow_caching("/away.html");
  studio.on_report([&](const std::string& body) {
    if (parse_report(body).as_object().contains("listening")) {
      (void)app.app().events().emit("doc:ping", R"("hello")");
    } else {
      app.exit(0);
    }
  });

  ASSERT_EQ(app.run(), 0);
  ASSERT_FALSE(app.timed_out());
  EXPECT_EQ(studio.reports(),
            (std::vector<std::string>{R"({"visit":2,"listening":true})", R"({"visit":2,"heard":"hello"})"}));
}

}  // namespace
}  // namespace lomir::e2e
