// How the program ends: it runs as a child process on a loopback studio
// page, and the test ends it as a user or the system would.
#include <csignal>
#include <ostream>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/test_server.hpp"
#include "harness/x11_tools.hpp"

namespace lomir::e2e {
namespace {

using namespace std::chrono_literals;

// The quit shortcut runs on a page that keeps its window open on close.
enum class Ending { close_request, sigterm, quit_shortcut };

// The result serves both as the printed parameter value and as the suffix of the generated test
// name, so each string has to be unique and purely alphanumeric, as GoogleTest requires.
const char* name_of(Ending ending) {
  switch (ending) {
    case Ending::close_request:
      return "WindowCloseRequest";
    case Ending::sigterm:
      return "Sigterm";
    case Ending::quit_shortcut:
      return "QuitShortcut";
  }
  return "?";
}
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Ending.
void PrintTo(Ending ending, std::ostream* out) { *out << name_of(ending); }

class AppProcess : public testing::TestWithParam<Ending> {};

TEST_P(AppProcess, EndsWithStatusZero) {
  TestServer server;
  // With ?keep-open the close listener is registered before the version is asked for, so the
  // report that starts the ending cannot arrive while a close would still go through.
  server.add_page("/studio/", html_page(R"(<script>
    const shell = window.__SHELL_INTERNALS__;
    const keepOpen = location.search === '?keep-open'
        ? shell.invoke('plugin:event|listen', {event: 'shell://close-requested',
                       target: {kind: 'Window', label: 'main'}, handler: shell.transformCallback(() => {})})
        : Promise.resolve();
    keepOpen.then(() => shell.invoke('plugin:app|version')).then(report, (e) => report('error: ' + e));
  </script>)"));

  std::string host = LOMIR_E2E_APP_HOST;
  std::string url = server.url(GetParam() == Ending::quit_shortcut ? "/studio/?keep-open" : "/studio/");
  char* argv[] = {host.data(), url.data(), nullptr};
  GPid pid = 0;
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would reap the child itself and the watch below could
  // not deliver its exit status.
  ASSERT_TRUE(
      g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error))
      << (error != nullptr ? error->message : "");

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  struct Ended {
    GMainLoop* loop;
    int status = -1;
  } ended{loop};
  g_child_watch_add(
      pid,
      [](GPid child, gint status, gpointer data) {
        auto* ended = static_cast<Ended*>(data);
        ended->status = status;
        g_spawn_close_pid(child);
        g_main_loop_quit(ended->loop);
      },
      &ended);

  Timers timers;
  bool timed_out = false;
  // Killing the child makes the watch fire, so a hang also leaves the loop by the usual way, with
  // the flag telling the two apart.
  timers.after(60s, [&] {
    timed_out = true;
    kill(pid, SIGKILL);
  });
  server.on_report([&](const std::string&) {
    if (GetParam() == Ending::sigterm) {
      kill(pid, SIGTERM);
      return;
    }
    // The window is looked up by title every 50 ms; returning true ends the polling, so the ending
    // is sent once.
    timers.poll(50ms, [&] {
      const auto id = find_window(main_window_title());
      if (!id) return false;
      if (GetParam() == Ending::quit_shortcut) {
        // Sent first so that the shortcut has to end a program whose window has just been asked to
        // close.
        send_close_request(*id);  // kept open by the page
        press_keys(*id, "ctrl+q");
      } else {
        send_close_request(*id);
      }
      return true;
    });
  });
  g_main_loop_run(loop);
  g_main_loop_unref(loop);

  EXPECT_FALSE(timed_out);
  EXPECT_EQ(server.reports(), std::vector<std::string>{"0.1.0"});
  // WEXITSTATUS means something only after a normal exit; a child that died of SIGTERM itself
  // fails here, so the signal has to lead to an orderly exit.
  ASSERT_TRUE(WIFEXITED(ended.status)) << "status " << ended.status;
  EXPECT_EQ(WEXITSTATUS(ended.status), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, AppProcess,
                         testing::Values(Ending::close_request, Ending::sigterm, Ending::quit_shortcut),
                         [](const testing::TestParamInfo<Ending>& info) { return name_of(info.param); });

}  // namespace
}  // namespace lomir::e2e
