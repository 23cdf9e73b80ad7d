// A studio that cannot be loaded and a content process that keeps ending,
// in the real engine: the shell's own page shows, the studio comes back by
// itself, a certificate that is not valid is never used, an error answer
// from the server is left alone, and a crash loop is not a busy loop.
// Figures (waits, processes started) are printed, not asserted tightly.
#include <algorithm>
#include <csignal>
#include <iostream>
#include <map>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/processes.hpp"
#include "harness/test_server.hpp"

namespace lomir::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string studio_page = html_page("<script>report(location.href)</script>");

std::string studio_url(int port) { return fmt::format("http://127.0.0.1:{}/studio/", port); }

bool showing_own_page(FullApp& app) {
  const auto view = app.main_webview();
  return view && view->current_url() == platform::own_page_url;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(AppRecovery, AStudioUnreachableAtStartLoadsByItselfOnceItsServerIsUp) {
  const int port = free_port();
  FullApp app(studio_url(port));
  Timers timers;
  std::unique_ptr<TestServer> server;
  Clock::time_point server_up;
  double waited = -1;
  std::string loaded;
  // The server comes up a while after the shell's own page showed.
  timers.poll(20ms, [&] {
    if (!showing_own_page(app)) return false;
    timers.after(1500ms, [&] {
      server = std::make_unique<TestServer>(port);
      server->add_page("/studio/", studio_page);
      server->on_report([&](const std::string& body) {
        waited = seconds_since(server_up);
        loaded = body;
        app.exit(0);
      });
      server_up = Clock::now();
    });
    return true;
  });
  EXPECT_EQ(app.run({}, 40s), 0);
  EXPECT_FALSE(app.timed_out());
  EXPECT_EQ(loaded, studio_url(port));
  // The attempt after the one that failed is at most 2 s away.
  EXPECT_LT(waited, 15);
  std::cout << fmt::format("[ measure  ] the studio loaded {:.2f} s after its server came up\n", waited);
}

// A load that fails while the studio is shown leaves it as it was
// (tests/e2e/app_navigation_test.cpp); one that fails with nothing shown, as
// after the content process ended, shows the shell's own page.
TEST(AppRecovery, AStudioReloadedAfterItsProcessEndedWhileItsServerIsDownRecoversByItself) {
  const int port = free_port();
  auto server = std::make_unique<TestServer>(port);
  server->add_page("/studio/", studio_page);
  FullApp app(studio_url(port));
  Timers timers;
  bool own_page_seen = false;
  int loads = 0;
  std::function<void(const std::string&)> on_report = [&](const std::string&) {
    if (++loads == 2) return app.exit(0);
    // The server goes away and the page's process ends.
    timers.after(10ms, [&] {
      server.reset();
      for (const pid_t pid : descendant_processes(getpid(), "WebKitWebProces")) kill(pid, SIGKILL);
      timers.poll(20ms, [&] {
        if (!showing_own_page(app)) return false;
        own_page_seen = true;
        timers.after(1500ms, [&] {
          server = std::make_unique<TestServer>(port);
          server->add_page("/studio/", studio_page);
          server->on_report(on_report);
        });
        return true;
      });
    });
  };
  server->on_report(on_report);
  EXPECT_EQ(app.run({}, 40s), 0);
  EXPECT_FALSE(app.timed_out());
  EXPECT_TRUE(own_page_seen);
  EXPECT_EQ(loads, 2);
}

TEST(AppRecovery, AnInvalidCertificateIsNeverAcceptedAndTheOwnPageSaysSo) {
  TestServer server(0, TestServer::Tls::self_signed);
  server.add_page("/studio/", studio_page);
  FullApp app(server);
  Timers timers;
  bool own_page_seen = false;
  timers.poll(20ms, [&] {
    if (!showing_own_page(app)) return false;
    own_page_seen = true;
    timers.after(3500ms, [&] { app.exit(0); });  // room for two more attempts
    return true;
  });
  EXPECT_EQ(app.run({}, 40s), 0);
  EXPECT_FALSE(app.timed_out());
  EXPECT_TRUE(own_page_seen);
  // No request ever went over the connection it refused.
  EXPECT_EQ(server.requested_paths(), std::vector<std::string>{});
  EXPECT_EQ(server.reports(), std::vector<std::string>{});
}

TEST(AppRecovery, AnErrorAnswerFromTheServerIsLeftAsItIs) {
  for (const unsigned status : {404u, 500u}) {
    TestServer server;
    if (status != 404) server.add_empty("/studio/", status);  // anything else is a 404
    FullApp app(server);
    Timers timers;
    timers.after(3s, [&] { app.exit(0); });
    EXPECT_EQ(app.run({}, 40s), 0) << status;
    EXPECT_EQ(app.main_webview()->current_url(), server.url("/studio/")) << status;
    EXPECT_EQ(server.requested_paths(), std::vector<std::string>{"/studio/"}) << status;
  }
}

TEST(AppRecovery, AContentProcessKilledWheneverItRunsIsStartedABoundedNumberOfTimes) {
  TestServer server;
  server.add_page("/studio/", studio_page);
  FullApp app(server);
  Timers timers;
  // Each web process is killed 3 s after it is first seen: one killed before
  // it reported its id to the engine's process launcher takes the whole
  // shell down (see docs/LINUX.md), which no shell can prevent; on a busy
  // machine a second was not always enough.
  std::map<pid_t, Clock::time_point> seen;
  // Those seen alive for a second or more. The engine also starts helpers
  // that end by themselves within a tenth of a second, more of them on a
  // busy machine; those are not restarts.
  std::set<pid_t> lasting;
  bool killing = false;
  server.on_report([&](const std::string&) {
    if (std::exchange(killing, true)) return;
    const auto begin = Clock::now();
    timers.poll(20ms, [&, begin] {
      const auto now = Clock::now();
      for (const pid_t pid : descendant_processes(getpid(), "WebKitWebProces")) {
        const auto age = now - seen.try_emplace(pid, now).first->second;
        if (age >= 1s) lasting.insert(pid);
        if (age >= 3s) kill(pid, SIGKILL);
      }
      if (now - begin < 30s) return false;
      timers.after(2s, [&] { app.main_window()->request_close(); });  // the window still closes as usual
      return true;
    });
  });
  EXPECT_EQ(app.run({}, 90s), 0);
  EXPECT_FALSE(app.timed_out());
  // The studio is loaded again after each of the first three endings, then
  // no more: the shell's own page says it stopped. Had it been loaded again
  // at once every time, it would have been loaded six times or more.
  const auto studio_loads = std::ranges::count(server.requested_paths(), "/studio/");
  EXPECT_GE(studio_loads, 2);
  EXPECT_LE(studio_loads, 4);
  // The shell's own page, whose process is killed too, is shown again later
  // each time: at most seven processes get to run a second in the 30 s,
  // about ten had every one been started at once.
  EXPECT_GE(lasting.size(), 4u);
  EXPECT_LE(lasting.size(), 8u);
  std::cout << fmt::format(
      "[ measure  ] web processes in 30 s of killing each one: {} started, {} ran a second or more; studio "
      "loads: {}\n",
      seen.size(), lasting.size(), studio_loads);
}

}  // namespace
}  // namespace lomir::e2e
