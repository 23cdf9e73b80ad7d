// Navigations of the top document, real engine, two loopback origins: the
// studio's own journeys always go through, whatever its referrer policy;
// a load that fails leaves the page shown as it was; a foreign top page
// cannot pass for the studio by going to the asset scheme.
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/shown_widgets.hpp"
#include "harness/test_server.hpp"
#include "platform/webkitgtk/web_context.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;

// Page script: reportTo(origin, value) reports to another server than the
// page's own, which may be down.
constexpr std::string_view report_to_script = R"(
  function reportTo(origin, value) {
    const body = typeof value === 'string' ? value : JSON.stringify(value);
    return fetch(origin + '/report', {method: 'POST', body, mode: 'no-cors', keepalive: true});
  }
)";

// A studio that signs in through a provider on another origin: the studio
// leaves with `go` (SIGN_IN is the provider's page, STUDIO_SIGN_IN a studio
// address that redirects there), the provider says it showed and sends the
// user back, and the studio that comes back says so.
TEST(Navigation, TheStudiosOwnJourneysGoThroughWhateverItsReferrerPolicy) {
  struct Journey {
    std::string name;
    std::string referrer_policy;  // the studio page's
    std::string go;
    bool https = false;  // the studio on https, the provider on http: no referrer on the way down
  };
  const std::string submit_form = R"(const form = document.createElement('form');
      form.method = 'post'; form.action = SIGN_IN_POST; document.body.appendChild(form); form.submit())";
  const std::vector<Journey> journeys = {
      {"location.href under no-referrer", "no-referrer", "location.href = SIGN_IN"},
      {"location.href under same-origin", "same-origin", "location.href = SIGN_IN"},
      {"location.href with the default policy", "", "location.href = SIGN_IN"},
      {"server redirect", "no-referrer", "location.href = STUDIO_SIGN_IN"},
      {"form post", "no-referrer", submit_form},
      {"location.replace", "no-referrer", "location.replace(SIGN_IN)"},
      {"window.open into itself", "no-referrer", "window.open(SIGN_IN, '_self')"},
      {"a link it clicks itself", "no-referrer",
       "const a = document.createElement('a'); a.href = SIGN_IN; document.body.appendChild(a); a.click()"},
      {"another studio page first", "no-referrer", "location.href = STUDIO_OTHER"},
      {"from https to http", "", "location.href = SIGN_IN", true},
  };
  for (const auto& journey : journeys) {
    SCOPED_TRACE(journey.name);
    TestServer studio(0, journey.https ? TestServer::Tls::self_signed : TestServer::Tls::none);
    TestServer provider;
    // This run's certificate, trusted as a studio's own would be.
    if (journey.https) {
#if LOMIR_WEBKIT_API == 60
      webkit_network_session_allow_tls_certificate_for_host(platform::webkitgtk::network_session(),
                                                            studio.certificate(), "127.0.0.1");
#else
      webkit_web_context_allow_tls_certificate_for_host(platform::webkitgtk::web_context(),
                                                        studio.certificate(), "127.0.0.1");
#endif
    }
    FullApp app{studio};
    Timers timers;
    const std::string meta =
        journey.referrer_policy.empty() ? "" : "<meta name=referrer content=" + journey.referrer_policy + ">";
    provider.add_page("/signin.html",
                      html_page("<script>report('sign-in shown'); delay(300).then(() => "
                                "location.href = " +
                                script_literal(studio.url("/studio/?signed-in")) + ")</script>"));
    provider.add_redirect("/signin-post", provider.url("/signin.html"));
    studio.add_redirect("/studio/signin", provider.url("/signin.html"));
    studio.add_page("/studio/other", html_page(meta + "<script>location.href = " +
                                               script_literal(provider.url("/signin.html")) + "</script>"));
    studio.add_page("/studio/",
                    html_page(meta +
                              "<script>const SIGN_IN = " + script_literal(provider.url("/signin.html")) +
                              ", SIGN_IN_POST = " + script_literal(provider.url("/signin-post")) +
                              ", STUDIO_SIGN_IN = " + script_literal(studio.url("/studio/signin")) +
                              ", STUDIO_OTHER = " + script_literal(studio.url("/studio/other")) + R"(;
      if (location.search === '?signed-in') report('back');
      else addEventListener('load', () => {
        )" + journey.go + R"(;
        delay(4000).then(() => report('stuck'));
      });
    </script>)"));
    std::string bar_on_provider;
    provider.on_report([&](const std::string&) {
      timers.poll(20ms, [&] {
        bar_on_provider = shown_notice_text(app);
        return !bar_on_provider.empty();
      });
    });
    studio.on_report([&](const std::string&) { app.exit(0); });

    ASSERT_EQ(app.run(), 0);
    ASSERT_FALSE(app.timed_out());
    EXPECT_EQ(provider.reports(), std::vector<std::string>{"sign-in shown"});
    EXPECT_EQ(studio.reports(), std::vector<std::string>{"back"});
    // The notice names the provider plainly and gives no advice that would
    // be wrong on the studio's own sign-in page.
    const std::string host = provider.origin().substr(std::string("http://").size());
    EXPECT_EQ(bar_on_provider, "This page comes from " + host + ", not from " + main_window_title() + ".");
    EXPECT_FALSE(notice_bar_shown(app));
  }
}

// The back and forward mouse buttons go through the history as the shell's
// own script (what the buttons run), also between two studio documents.
TEST(Navigation, TheShellsHistoryScriptGoesBackAndForthBetweenStudioPages) {
  TestServer studio;
  FullApp app{studio};
  studio.add_page("/studio/b", html_page("<script>report('b')</script>"));
  studio.add_page("/studio/", html_page(R"(<script>
    const visit = Number(sessionStorage.getItem('visits') ?? 0) + 1;
    sessionStorage.setItem('visits', visit);
    if (visit === 1) addEventListener('load', () => delay(100).then(() => { location.href = 'b'; }));
    else report('home again');
  </script>)"));
  studio.on_report([&](const std::string& body) {
    if (body == "b" && studio.reports().size() == 1) app.main_webview()->evaluate("history.back()");
    if (body == "home again") app.main_webview()->evaluate("history.forward()");
    if (body == "b" && studio.reports().size() == 3) app.exit(0);
  });

  ASSERT_EQ(app.run(), 0);
  ASSERT_FALSE(app.timed_out());
  EXPECT_EQ(studio.reports(), (std::vector<std::string>{"b", "home again", "b"}));
}

// A navigation that fails leaves the page shown as it was, with whatever the
// user had not saved: no page of the shell's own, nothing tried again.
TEST(Navigation, ALoadThatFailsLeavesTheStudioAsItWas) {
  struct Case {
    std::string name;
    std::string attempt;  // in the studio; DEAD is an address nothing answers
    bool studio_goes_down = false;
  };
  const std::vector<Case> cases = {
      {"a link to a site that is down", "location.href = DEAD"},
      {"a mailto link", "location.href = 'mailto:someone@example.com'"},
      {"a reload while its server is down", "location.reload()", true},
      {"a frame sending the top to a dead address",
       "const f = document.createElement('iframe'); f.src = FRAME; document.body.appendChild(f)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto studio = std::make_unique<TestServer>();
    const std::string studio_url = studio->url("/studio/");
    TestServer witness;
    const std::string dead = "http://127.0.0.1:" + std::to_string(free_port()) + "/help";
    FullApp app{studio_url};
    Timers timers;
    witness.add_page("/frame.html",
                     html_page("<script>top.location = " + script_literal(dead) + "</script>"));
    studio->add_page("/studio/", html_page("<script>" + std::string(report_to_script) +
                                           "const WITNESS = " + script_literal(witness.origin()) +
                                           ", DEAD = " + script_literal(dead) +
                                           ", FRAME = " + script_literal(witness.url("/frame.html")) + R"(;
      const unsaved = Math.random();
      reportTo(WITNESS, {ready: unsaved});
      window.attempt = () => {
        )" + c.attempt + R"(;
        delay(2500).then(() => reportTo(WITNESS, {stayed: location.href, unsaved}));
      };
    </script>)"));
    bool own_page_seen = false;
    timers.poll(20ms, [&] {
      const auto view = app.main_webview();
      own_page_seen = own_page_seen || (view && view->current_url() == platform::own_page_url);
      return false;
    });
    witness.on_report([&](const std::string& body) {
      if (!parse_report(body).as_object().contains("ready")) return app.exit(0);
      if (c.studio_goes_down) studio.reset();
      app.main_webview()->evaluate("attempt()");
    });

    ASSERT_EQ(app.run(), 0);
    ASSERT_FALSE(app.timed_out());
    const auto reports = witness.reports();
    ASSERT_EQ(reports.size(), 2u) << testing::PrintToString(reports);
    const auto ready = parse_report(reports[0]).as_object();
    const auto stayed = parse_report(reports[1]).as_object();
    EXPECT_EQ(stayed.at("stayed"), bj::value(studio_url));
    EXPECT_EQ(stayed.at("unsaved"), ready.at("ready"));  // the same document
    EXPECT_EQ(app.main_webview()->current_url(), studio_url);
    EXPECT_FALSE(own_page_seen);
    EXPECT_FALSE(notice_bar_shown(app));
  }
}

// A foreign top document that goes to the asset scheme stays where it is,
// still shown as foreign.
TEST(Navigation, AForeignTopPageCannotPassForTheStudioOnTheAssetScheme) {
  TestServer studio;
  TestServer foreign;
  FullApp app{studio};
  foreign.add_page("/evil.html", html_page(R"(<script>
    addEventListener('load', () => {
      location.href = 'shell://localhost/Welcome%20back%2C%20enter%20your%20password';
      delay(2000).then(() => report({stayed: location.href}));
    });
  </script>)"));
  studio.add_page(
      "/studio/",
      html_page("<script>location.href = " + script_literal(foreign.url("/evil.html")) + "</script>"));
  std::string title;
  foreign.on_report([&](const std::string&) {
    title = shown_window_title(app);
    app.exit(0);
  });

  ASSERT_EQ(app.run(), 0);
  ASSERT_FALSE(app.timed_out());
  ASSERT_EQ(foreign.reports().size(), 1u);
  EXPECT_EQ(parse_report(foreign.reports()[0]),
            bj::parse(R"({"stayed":)" + bj::serialize(bj::value(foreign.url("/evil.html"))) + "}"));
  EXPECT_EQ(app.main_webview()->current_url(), foreign.url("/evil.html"));
  EXPECT_TRUE(notice_bar_shown(app));
  EXPECT_EQ(title, foreign.origin().substr(std::string("http://").size()) + " — not " + main_window_title());
}

}  // namespace
}  // namespace lomir::e2e
