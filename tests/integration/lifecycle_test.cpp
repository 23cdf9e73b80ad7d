// Startup order, run events and the ways the application ends.
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/channel.hpp"
#include "bridge/command_table.hpp"
#include "harness.hpp"
#include "shell/worker_pool.hpp"
#include "util/fatal.hpp"

namespace lomir::testing {
namespace {

using ::testing::HasSubstr;

// Counts the events that hold exactly the alternative E. The cast to int lets tests compare the
// result with plain literals without mixing signed and unsigned.
template <typename E>
int count_of(const std::vector<shell::RunEvent>& events) {
  return int(std::count_if(events.begin(), events.end(),
                           [](const auto& e) { return std::holds_alternative<E>(e); }));
}

TEST(Startup, ArgumentsAndChannelStoreAreKept) {
  // The argument with a space and the empty last one are the edge cases: each must stay one entry
  // of its own, neither split nor dropped.
  Harness h({"app", "--flag", "two words", ""});
  auto env = h.app().state<shell::ShellEnv>();
  ASSERT_TRUE(env);
  EXPECT_EQ(env->args, (std::vector<std::string>{"app", "--flag", "two words", ""}));
  EXPECT_TRUE(h.app().state<bridge::ChannelDataStore>());
}

TEST(Startup, MainWindowOnlyAfterReady) {
  // Passing false holds the start back, so the state before Ready can be examined; start() then
  // goes through it.
  Harness h({"app"}, false);
  EXPECT_EQ(h.app().windows().size(), 0u);
  EXPECT_FALSE(h.platform().window("main"));
  h.start();
  ASSERT_TRUE(h.platform().window("main"));
  const auto& desc = h.window().description();
  EXPECT_EQ(desc.title, "罗米尔工作站 · LOMIR");
  EXPECT_EQ(desc.width, 1440);
  EXPECT_EQ(desc.height, 920);
  EXPECT_EQ(desc.min_width, 980);
  EXPECT_EQ(desc.min_height, 640);
  EXPECT_EQ(desc.icon.width(), 32u);
  // 32 × 32 pixels of four bytes each make 4096 bytes.
  EXPECT_EQ(desc.icon.rgba().size(), 4096u);
  EXPECT_EQ(h.webview().description().url, std::string(h.app().settings().frontend_url.buffer()));
  EXPECT_EQ(count_of<shell::run_event::Ready>(h.run_events), 1);
}

// Groups are registered in a fixed order, which the group store shows.
TEST(Startup, GroupsAreRegisteredInTheirFixedOrder) {
  Harness h;
  EXPECT_THAT(h.bridge().groups().names(),
              ::testing::ElementsAre("path", "event", "window", "webview", "app", "resources", "image",
                                     "menu", "__SHELL_CHANNEL__"));
}

TEST(Startup, RegisteringAGroupAgainMovesItLast) {
  Harness h;
  h.bridge().groups().add(std::make_shared<bridge::CommandTable>("path"));
  auto names = h.bridge().groups().names();
  EXPECT_EQ(names.back(), "path");
  // A count of one shows that the old entry was replaced: the name moved to the end and does not
  // stand in the list twice.
  EXPECT_EQ(std::count(names.begin(), names.end(), "path"), 1);
}

TEST(Lifecycle, ClosingTheLastWindowExitsWithZeroAfterExit) {
  Harness h;
  // One resource goes into the application's table and one into the webview's own table, since
  // finish() has to empty both.
  h.app().resources().add(std::make_shared<int>(1));
  h.app().webviews().find("main")->resources.add(std::make_shared<int>(2));
  // Fetched before the close, because the application lists no webviews after finish() and the
  // webview's table is still read then.
  auto webview = h.app().webviews().find("main");
  h.window().request_close();
  ASSERT_TRUE(h.pump_until([&] { return h.platform().exited(); }));
  EXPECT_EQ(h.platform().exit_status(), 0);
  EXPECT_EQ(count_of<shell::run_event::ExitRequested>(h.run_events), 1);
  // The platform has ended by now, yet Exit is still outstanding: it is finish() that delivers it
  // and then clears resources, windows and webviews.
  EXPECT_EQ(count_of<shell::run_event::Exit>(h.run_events), 0);
  h.app().finish();
  EXPECT_EQ(count_of<shell::run_event::Exit>(h.run_events), 1);
  EXPECT_EQ(h.app().resources().size(), 0u);
  EXPECT_EQ(webview->resources.size(), 0u);
  EXPECT_EQ(h.app().windows().size(), 0u);
  EXPECT_EQ(h.app().webviews().size(), 0u);
}

TEST(Lifecycle, APageListeningForCloseRequestsKeepsTheWindow) {
  Harness h;
  auto listen = h.invoke(
      "plugin:event|listen",
      R"({"event":"shell://close-requested","target":{"kind":"Window","label":"main"},"handler":9})");
  ASSERT_EQ(listen->header("Shell-Response"), "ok") << listen->body;
  // Drops whatever the setup has queued, so that the single script counted below comes from the
  // close request.
  h.webview().take_scripts();
  h.window().request_close();
  h.pump();
  EXPECT_FALSE(h.window().destroyed());
  EXPECT_FALSE(h.platform().exited());
  auto scripts = h.webview().take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  // The listen call answered with the listener's id, which must be the one entry in the list of
  // listeners the event is sent to.
  EXPECT_THAT(scripts[0],
              HasSubstr("fn({event: 'shell://close-requested', payload: null}, [" + listen->body + "])"));
}

TEST(Lifecycle, OtherListenersDoNotKeepTheWindow) {
  Harness h;
  // Each of the two listeners misses the window in one respect: the first has the right label but
  // the kind Webview, the second the right kind but another label. Neither may hold the close
  // back.
  h.invoke("plugin:event|listen",
           R"({"event":"shell://close-requested","target":{"kind":"Webview","label":"main"},"handler":9})");
  h.invoke("plugin:event|listen",
           R"({"event":"shell://close-requested","target":{"kind":"Window","label":"other"},"handler":9})");
  h.window().request_close();
  ASSERT_TRUE(h.pump_until([&] { return h.platform().exited(); }));
}

TEST(Lifecycle, QuitDeliversExitWithoutExitRequested) {
  Harness h;
  h.platform().terminate();
  // Read without pumping: terminate() has delivered Exit and set the status by the time it
  // returns.
  EXPECT_EQ(h.platform().exit_status(), 0);
  EXPECT_EQ(count_of<shell::run_event::Exit>(h.run_events), 1);
  EXPECT_EQ(count_of<shell::run_event::ExitRequested>(h.run_events), 0);
}

TEST(Lifecycle, ReopenAndOpenedAreDeliveredAsGiven) {
  Harness h;
  // These callbacks append to the vector the harness already records into, so the counts and
  // back() below read from one list.
  auto callbacks =
      h.app().loop_callbacks([&](shell::App&, const shell::RunEvent& e) { h.run_events.push_back(e); });
  // The callback answers with the flag it was given, and a Reopen event is recorded for either
  // value.
  EXPECT_TRUE(callbacks.on_reopen(true));
  EXPECT_FALSE(callbacks.on_reopen(false));
  callbacks.on_opened({"https://a.example/x", "not a url", "file:///tmp/y"});
  EXPECT_EQ(count_of<shell::run_event::Reopen>(h.run_events), 2);
  // std::get throws if the newest event is not Opened, so this line also checks that the event
  // came last.
  const auto& opened = std::get<shell::run_event::Opened>(h.run_events.back());
  // The entry that does not parse as a URL is left out, and the others keep their order.
  EXPECT_EQ(opened.urls, (std::vector<std::string>{"https://a.example/x", "file:///tmp/y"}));
  EXPECT_EQ(h.app().windows().size(), 1u);
}

TEST(Lifecycle, PostsAfterTheLoopEndedAreDroppedAndWaitersGetAnError) {
  Harness h;
  h.platform().end_loop();
  bool ran = false;
  h.platform().post([&] { ran = true; });
  h.pump();
  EXPECT_FALSE(ran);
  std::promise<Result<int>> result;
  // Runs on a second thread because run_on_main waits for the loop's thread. With the loop already
  // ended it must return by itself, or the join below would hang.
  std::thread worker([&] { result.set_value(shell::run_on_main(h.platform(), [] { return 1; })); });
  worker.join();
  auto value = result.get_future().get();
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().message, "failed to send message");
}

TEST(Lifecycle, WaiterGetsAnErrorWhenItsTaskIsDropped) {
  Harness h;
  std::promise<Result<int>> result;
  std::thread worker([&] { result.set_value(shell::run_on_main(h.platform(), [] { return 1; })); });
  // The loop ends with the task still queued: the task is dropped, never run.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The pause before this gives the worker time to queue its task. If the loop ended first, the
  // post itself would be refused and the error would be "failed to send message" instead.
  h.platform().end_loop();
  worker.join();
  auto value = result.get_future().get();
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().message, "failed to receive message");
}

using LifecycleDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others, so these child processes
// start before other tests have created threads.
TEST(LifecycleDeathTest, FatalErrorsEndWithStatus101) {
  EXPECT_EXIT(lomir::fatal("boom"), ::testing::ExitedWithCode(101), "boom");
}

TEST(LifecycleDeathTest, SetupFailureAbortsAfterTwoLines) {
  // The harness is built inside the statement, so it exists only in the child process that is
  // meant to die. The child must end by SIGABRT, not by an exit status, and the pattern wants the
  // setup error first and the second message after a line break.
  EXPECT_EXIT(
      {
        Harness h({"app"}, false);
        h.platform().fail_next_window("no display");
        h.start();
      },
      ::testing::KilledBySignal(SIGABRT),
      "Failed to setup app: runtime error: failed to create window\n.*cannot propagate");
}

// Has the signature build_context takes but gives no Context, because fatal() ends the process
// first.
config::Context failing_context() { lomir::fatal("context constants are broken"); }

TEST(LifecycleDeathTest, FailingContextExitsWith101AfterOneLine) {
  // The pattern wants fatal()'s own message first and the message about the context after a line
  // break.
  EXPECT_EXIT(startup::build_context(failing_context), ::testing::ExitedWithCode(101),
              "context constants are broken\n.*generated context failed");
}

}  // namespace
}  // namespace lomir::testing
