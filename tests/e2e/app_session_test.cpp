// The program on a desktop session of its own: a private X server (with or
// without a window manager) or Wayland compositor that the test can take
// away, and launches one after another. The program runs as a child process (e2e_app_host), which
// writes its lifecycle events to standard output.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>
#include <gio/gio.h>
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/processes.hpp"
#include "harness/test_server.hpp"
#include "harness/x11_tools.hpp"

namespace lomir::e2e {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;

// Generous: the machine may be busy with other builds.
constexpr auto kLimit = 90s;

std::vector<std::string> environment_with(const std::string& name, const std::string& value,
                                          const std::vector<std::pair<std::string, std::string>>& more = {}) {
  std::vector<std::string> out;
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
  for (const auto& [other, other_value] : more)
    env = g_environ_setenv(env, other.c_str(), other_value.c_str(), TRUE);
  for (gchar** at = env; *at != nullptr; ++at) out.emplace_back(*at);
  g_strfreev(env);
  return out;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// The lines a process writes to one of its pipes, read on the main loop.
class LineReader {
 public:
  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader() {
    if (watch_ != 0) g_source_remove(watch_);
    if (channel_ != nullptr) g_io_channel_unref(channel_);
  }

  void start(int fd) {
    channel_ = g_io_channel_unix_new(fd);
    g_io_channel_set_close_on_unref(channel_, TRUE);
    watch_ = g_io_add_watch(channel_, GIOCondition(G_IO_IN | G_IO_HUP), on_output, this);
  }
  // Everything written has been read (the pipe was closed).
  bool drained() const { return watch_ == 0; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  static gboolean on_output(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* self = static_cast<LineReader*>(data);
    gchar* line = nullptr;
    gsize terminator = 0;
    const GIOStatus read = g_io_channel_read_line(channel, &line, nullptr, &terminator, nullptr);
    if (read == G_IO_STATUS_NORMAL && line != nullptr) {
      self->lines_.emplace_back(line, terminator);
      g_free(line);
      return G_SOURCE_CONTINUE;
    }
    g_free(line);
    if (read == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
    self->watch_ = 0;
    return G_SOURCE_REMOVE;
  }

  GIOChannel* channel_ = nullptr;
  guint watch_ = 0;
  std::vector<std::string> lines_;
};

// A process started by the test; ended with SIGKILL if still running when
// the test ends.
class Child {
 public:
  Child(std::vector<std::string> argv, std::vector<std::string> env) {
    auto args = c_strings(argv);
    auto vars = c_strings(env);
    int out = -1;
    int err = -1;
    GError* error = nullptr;
    const bool started =
        g_spawn_async_with_pipes(nullptr, args.data(), vars.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                 nullptr, &pid_, nullptr, &out, &err, &error);
    if (!started) {
      ADD_FAILURE() << "cannot start " << argv[0] << ": " << error->message;
      g_error_free(error);
      return;
    }
    g_child_watch_add(
        pid_,
        [](GPid pid, gint status, gpointer data) {
          auto* self = static_cast<Child*>(data);
          self->status_ = status;
          self->running_ = false;
          g_spawn_close_pid(pid);
        },
        this);
    running_ = true;
    out_.start(out);
    err_.start(err);
  }
  ~Child() {
    if (running_) kill(pid_, SIGKILL);
    // Reaped here so no watch outlives the test.
    while (running_) g_main_context_iteration(nullptr, TRUE);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() const { return running_; }
  // Ended, and everything it wrote has been read.
  bool finished() const { return !running_ && out_.drained() && err_.drained(); }
  GPid pid() const { return pid_; }
  // The wait status once ended.
  std::optional<int> status() const { return running_ ? std::nullopt : std::optional<int>(status_); }
  // Standard output's lines, and standard error's.
  const std::vector<std::string>& lines() const { return out_.lines(); }
  const std::vector<std::string>& error_lines() const { return err_.lines(); }
  // Whether a line on standard error contains `text`.
  bool said(std::string_view text) const {
    return std::ranges::any_of(err_.lines(), [&](const std::string& line) { return line.contains(text); });
  }

 private:
  bool running_ = false;
  GPid pid_ = 0;
  int status_ = -1;
  LineReader out_;
  LineReader err_;
};

enum class DisplayKind { x11, wayland };

const char* name_of(DisplayKind kind) { return kind == DisplayKind::x11 ? "X11" : "Wayland"; }
void PrintTo(DisplayKind kind, std::ostream* out) { *out << name_of(kind); }

// A private display server the test can take away: an X server (with
// openbox on it when asked) or a headless Wayland compositor.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(DisplayKind kind, bool window_manager = false) : kind_(kind) {
    if (kind == DisplayKind::x11) {
      start_x(window_manager);
    } else {
      start_wayland();
    }
  }
  ~PrivateDisplay() {
    if (manager_ != 0) kill(manager_, SIGTERM);
    take_away();
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N" or the compositor's socket name; empty when the server could not
  // be started.
  const std::string& name() const { return name_; }
  // The environment of a program on this display, and only on it.
  std::vector<std::string> environment(
      const std::vector<std::pair<std::string, std::string>>& more = {}) const {
    const bool x11 = kind_ == DisplayKind::x11;
    auto env = environment_with(x11 ? "DISPLAY" : "WAYLAND_DISPLAY", name_, more);
    std::erase_if(env, [x11](const std::string& entry) {
      return entry.starts_with(x11 ? "WAYLAND_DISPLAY=" : "DISPLAY=") || entry.starts_with("GDK_BACKEND=");
    });
    env.push_back(x11 ? "GDK_BACKEND=x11" : "GDK_BACKEND=wayland");
    return env;
  }
  // Ends the server, as the end of a session does.
  void take_away() {
    if (server_ == 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    g_spawn_close_pid(server_);
    server_ = 0;
  }

 private:
  void start_x(bool window_manager) {
    // Large enough for the main window at the scale the session forces.
    const char* forced = std::getenv("GDK_SCALE");
    const int scale = std::max(1, forced != nullptr ? std::atoi(forced) : 1);
    std::string screen = std::to_string(1920 * scale) + "x" + std::to_string(1080 * scale) + "x24";
    // -noreset: by default the server resets when its last client leaves and
    // drops every connection still being set up, so the window manager
    // could lose its connection to the readiness probe closing its own.
    gchar* argv[] = {const_cast<gchar*>("Xvfb"),      const_cast<gchar*>("-displayfd"),
                     const_cast<gchar*>("1"),         const_cast<gchar*>("-screen"),
                     const_cast<gchar*>("0"),         screen.data(),
                     const_cast<gchar*>("-nolisten"), const_cast<gchar*>("tcp"),
                     const_cast<gchar*>("-noreset"),  nullptr};
    int out = -1;
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                  nullptr, &server_, nullptr, &out, nullptr, nullptr)) {
      ADD_FAILURE() << "cannot start Xvfb (scripts/setup.sh installs it)";
      return;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    char c = 0;
    while (read(out, &c, 1) == 1 && c != '\n') number.push_back(c);
    close(out);
    if (number.empty()) return;
    name_ = ":" + number;
    if (!window_manager) return;
    auto env = environment();
    gchar* wm_argv[] = {const_cast<gchar*>("openbox"), nullptr};
    auto vars = c_strings(env);
    if (!g_spawn_async(nullptr, wm_argv, vars.data(), G_SPAWN_SEARCH_PATH, nullptr, nullptr, &manager_,
                       nullptr)) {
      name_.clear();
      return;
    }
    wait_until([this] { return window_manager_running(name_.c_str()); });
    if (!window_manager_running(name_.c_str())) name_.clear();
  }

  // In this test process's private runtime folder, where the program looks
  // the name up.
  void start_wayland() {
    static int started = 0;
    const std::string socket = "lomir-e2e-wayland-" + std::to_string(++started);
    const std::string socket_option = "--socket=" + socket;
    gchar* argv[] = {const_cast<gchar*>("weston"),        const_cast<gchar*>("--backend=headless-backend.so"),
                     const_cast<gchar*>("--use-pixman"),  const_cast<gchar*>(socket_option.c_str()),
                     const_cast<gchar*>("--idle-time=0"), const_cast<gchar*>("--width=1920"),
                     const_cast<gchar*>("--height=1080"), nullptr};
    const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                   G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, &server_, nullptr)) {
      ADD_FAILURE() << "cannot start weston (scripts/setup.sh installs it)";
      return;
    }
    // Clients can connect once the socket is there.
    const std::string path = std::string(g_get_user_runtime_dir()) + "/" + socket;
    wait_until([&] { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); });
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) name_ = socket;
  }

  static void wait_until(const std::function<bool()>& ready) {
    Timers timers;
    bool done = false;
    timers.poll(50ms, [&] { return done = ready(); });
    timers.after(30s, [&] { done = true; });
    while (!done) g_main_context_iteration(nullptr, TRUE);
  }

  DisplayKind kind_;
  GPid server_ = 0;
  GPid manager_ = 0;
  std::string name_;
};

class AppSession : public testing::Test {
 protected:
  // Starts the program on `display` with its studio at /studio/ of the
  // test server and `extra` launch arguments.
  // `wrapper` runs the program (a command ending in "--"), `variables` are
  // set for it.
  std::unique_ptr<Child> launch(const PrivateDisplay& display, std::vector<std::string> extra = {},
                                std::vector<std::string> wrapper = {},
                                const std::vector<std::pair<std::string, std::string>>& variables = {}) {
    std::vector<std::string> argv = std::move(wrapper);
    argv.insert(argv.end(), {LOMIR_E2E_APP_HOST, server.url("/studio/")});
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<Child>(std::move(argv), display.environment(variables));
  }

  // Starts the program and waits until its page has reported once.
  std::unique_ptr<Child> start_up(const PrivateDisplay& display) {
    const auto before = server.reports().size();
    auto child = launch(display);
    EXPECT_TRUE(wait_for([&] { return server.reports().size() > before || !child->running(); }));
    EXPECT_TRUE(child->running()) << "the program ended early";
    return child;
  }

  // Runs the loop until `done` holds or the limit passes (then false).
  bool wait_for(const std::function<bool()>& done) {
    bool over = false;
    Timers timers;
    timers.after(kLimit, [&] { over = true; });
    while (!done() && !over) g_main_context_iteration(nullptr, TRUE);
    return done();
  }

  TestServer server;
};

// What the page sees of its own size and what the window commands answer.
constexpr const char* kGeometryPage = R"(<script>
  const shell = window.__SHELL_INTERNALS__;
  const ask = (cmd) => shell.invoke(cmd, {});
  addEventListener('load', () => delay(300).then(() => Promise.all([
      ask('plugin:window|inner_size'), ask('plugin:webview|webview_size'),
      ask('plugin:webview|webview_position'), ask('plugin:window|scale_factor')]))
    .then(([inner, view, position, scale]) => report(JSON.stringify({inner, view, position, scale,
        page: {width: Math.round(innerWidth * devicePixelRatio), height: Math.round(innerHeight * devicePixelRatio)}})),
      (e) => report('error: ' + e)));
</script>)";

// The menu bar is chrome: with or without a window manager, the page area
// is what the window's size, the web view's and the page's own agree on.
TEST_F(AppSession, PageAreaBelowTheMenuBarIsTheInnerSize) {
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under openbox" : "without a window manager");
    if (managed && g_find_program_in_path("openbox") == nullptr) {
      ADD_FAILURE() << "openbox is not installed (scripts/setup.sh installs it)";
      continue;
    }
    PrivateDisplay display(DisplayKind::x11, managed);
    ASSERT_FALSE(display.name().empty());
    server.add_page("/studio/", html_page(kGeometryPage));
    auto app = start_up(display);
    ASSERT_TRUE(app->running());
    const auto answer = boost::json::parse(server.reports().back()).as_object();
    const double scale = answer.at("scale").to_number<double>();
    const boost::json::value expected_size{{"width", std::lround(1440 * scale)},
                                           {"height", std::lround(920 * scale)}};
    EXPECT_EQ(answer.at("inner"), expected_size);
    EXPECT_EQ(answer.at("view"), expected_size);
    EXPECT_EQ(answer.at("page"), expected_size);
    EXPECT_EQ(answer.at("position"), (boost::json::value{{"x", 0}, {"y", 0}}));
  }
}

// Launches on an X display without a window manager, or on a Wayland
// compositor, of a page that reports once it is up.
class AppLaunches : public AppSession, public testing::WithParamInterface<DisplayKind> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display.name().empty());
    server.add_page("/studio/", html_page("<script>report('up')</script>"));
  }
  PrivateDisplay display{GetParam()};
};

// Launches on an X display without a window manager, where what is checked
// does not depend on the display.
class AppOnX11 : public AppSession {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display.name().empty());
    server.add_page("/studio/", html_page("<script>report('up')</script>"));
  }
  PrivateDisplay display{DisplayKind::x11};
};

// A later launch hands over and ends; the running instance reports it.
TEST_P(AppLaunches, SecondLaunchHandsItsUrlsToTheRunningInstanceAndEndsWithZero) {
  auto first = start_up(display);
  ASSERT_TRUE(first->running());

  auto second = launch(display, {"https://studio.example/doc/7", "not a url"});
  ASSERT_TRUE(wait_for([&] { return second->finished(); }));
  ASSERT_TRUE(WIFEXITED(*second->status()));
  EXPECT_EQ(WEXITSTATUS(*second->status()), 0);
  ASSERT_TRUE(wait_for([&] { return first->lines().size() >= 2; }));
  EXPECT_THAT(first->lines(), ElementsAre("reopen true", "opened " + server.url("/studio/") +
                                                             " https://studio.example/doc/7"));
  EXPECT_EQ(server.reports().size(), 1u) << "the second launch showed a page of its own";

  kill(first->pid(), SIGTERM);
  ASSERT_TRUE(wait_for([&] { return first->finished(); }));
  EXPECT_THAT(first->lines(), Contains("exit"));
  ASSERT_TRUE(WIFEXITED(*first->status()));
  EXPECT_EQ(WEXITSTATUS(*first->status()), 0);

  // With the instance gone, a launch starts as usual.
  auto third = start_up(display);
  EXPECT_EQ(server.reports().size(), 2u);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// An instance that holds on but does not answer is never joined by a second
// one: the launch tries for a while, then says so and ends with status 1.
TEST_P(AppLaunches, LaunchEndsWithAnErrorWhenTheRunningInstanceDoesNotAnswer) {
  auto stuck = start_up(display);
  ASSERT_TRUE(stuck->running());
  kill(stuck->pid(), SIGSTOP);

  auto next = launch(display);
  const bool ended = wait_for([&] { return next->finished(); });
  kill(stuck->pid(), SIGCONT);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(*next->status()));
  EXPECT_EQ(WEXITSTATUS(*next->status()), 1);
  EXPECT_TRUE(next->said("already running")) << joined(next->error_lines());
  EXPECT_EQ(server.reports().size(), 1u) << "a second instance showed the studio";
}

// The socket the running instance listens on: named after the application
// id and the display, in the user's runtime folder.
std::string instance_socket(const PrivateDisplay& display) {
  std::string name = display.name();
  for (char& c : name)
    if (!g_ascii_isalnum(c) && c != '.' && c != '-' && c != '_') c = '_';
  return std::string(g_get_user_runtime_dir()) + "/example.maker.lomir." + name + ".socket";
}

// A connection that sends nothing, as a misbehaving local process holds it.
class SilentPeer {
 public:
  explicit SilentPeer(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~SilentPeer() {
    if (fd_ >= 0) close(fd_);
  }
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;
  bool connected() const { return connected_; }

 private:
  int fd_;
  bool connected_ = false;
};

// However many silent connections a local process holds, a later launch
// still hands over to the running instance: one window, one studio.
TEST_P(AppLaunches, SilentSocketPeersDoNotKeepALaunchOut) {
  auto first = start_up(display);
  ASSERT_TRUE(first->running());
  for (const int count : {50, 300}) {
    SCOPED_TRACE(std::to_string(count) + " silent peers");
    std::vector<std::unique_ptr<SilentPeer>> peers;
    for (int i = 0; i < count; ++i) peers.push_back(std::make_unique<SilentPeer>(instance_socket(display)));
    ASSERT_TRUE(std::ranges::all_of(peers, [](const auto& peer) { return peer->connected(); }));

    const std::string url = "https://studio.example/doc/" + std::to_string(count);
    auto second = launch(display, {url});
    ASSERT_TRUE(wait_for([&] { return second->finished(); }));
    ASSERT_TRUE(WIFEXITED(*second->status()));
    EXPECT_EQ(WEXITSTATUS(*second->status()), 0) << joined(second->error_lines());
    const std::string opened = "opened " + server.url("/studio/") + " " + url;
    EXPECT_TRUE(wait_for([&] { return std::ranges::count(first->lines(), opened) == 1; }));
  }
  EXPECT_TRUE(first->running());
  EXPECT_EQ(server.reports().size(), 1u) << "a second instance showed the studio";
}

// What the studio keeps in the browser (a cookie, local storage, an
// IndexedDB record) is there again the next time the program runs with
// the same home: the web content sandbox leaves the engine its data.
TEST_F(AppOnX11, WebsiteDataOutlivesTheProgram) {
  server.add_page("/studio/", html_page(R"(<script>
    const database = () => new Promise((resolve, reject) => {
      const open = indexedDB.open('kept', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('items');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const done = (request) => new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const found = async () => ({
      cookie: document.cookie.includes('kept=cookie'),
      local: localStorage.getItem('kept'),
      indexed: (await done((await database()).transaction('items').objectStore('items').get('item'))) ?? null,
    });
    const keep = async () => {
      document.cookie = 'kept=cookie; max-age=86400; path=/';
      localStorage.setItem('kept', 'local');
      const transaction = (await database()).transaction('items', 'readwrite');
      transaction.objectStore('items').put('indexed', 'item');
      await new Promise((resolve) => { transaction.oncomplete = resolve; });
      return 'kept';
    };
    found().then(async (before) => { await report(before); return keep(); })
      .then(report, (e) => report('error: ' + e));
  </script>)"));
  const auto run = [&](std::size_t reports) {
    auto app = launch(display);
    EXPECT_TRUE(wait_for([&] { return server.reports().size() >= reports || !app->running(); }));
    kill(app->pid(), SIGTERM);
    EXPECT_TRUE(wait_for([&] { return app->finished(); }));
  };
  run(2);
  run(4);
  const auto reports = server.reports();
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(parse_report(reports[0]), boost::json::parse(R"({"cookie":false,"local":null,"indexed":null})"));
  EXPECT_EQ(reports[1], "kept");
  EXPECT_EQ(parse_report(reports[2]),
            boost::json::parse(R"({"cookie":true,"local":"local","indexed":"indexed"})"));
}

// A capability set of a process from its status file ("CapEff", "CapPrm").
std::string capabilities(pid_t pid, std::string_view set) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(std::string(set) + ":"))
      return line.substr(line.find_first_not_of(" \t", set.size() + 1));
  return "(not found)";
}

std::string namespace_of(pid_t pid, std::string_view kind) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/" + std::string(kind), error);
}

// Run by root, bubblewrap leaves the web process root's capabilities in the
// host's user namespace, and the engine gives no say in its arguments. Root
// starts the program in a user namespace of its own where it is an ordinary
// user (docs/LINUX.md): bubblewrap then makes its own user namespace and the
// web process holds no capability, so nothing in it may use
// open_by_handle_at (which needs CAP_DAC_READ_SEARCH in the host's
// namespace) to read a host file past its bind mounts. It is confined as
// ever: a mount namespace of its own without the user's files. The same
// holds for any other user.
const std::vector<std::string> kAsAnOrdinaryUser = {"/usr/bin/unshare", "--user", "--map-user=65533",
                                                    "--map-group=65533", "--"};

TEST_F(AppOnX11, StartedInAUserNamespaceTheWebProcessHoldsNoCapability) {
  server.add_page("/studio/", html_page("<script>report('up')</script>"));
  const std::filesystem::path secret = std::filesystem::path(g_get_home_dir()) / ".ssh/id_ed25519";
  std::filesystem::create_directories(secret.parent_path());
  std::ofstream(secret) << "private\n";
  auto app = launch(display, {}, kAsAnOrdinaryUser);
  ASSERT_TRUE(wait_for([&] { return !server.reports().empty() || !app->running(); }))
      << joined(app->error_lines());
  ASSERT_TRUE(app->running()) << joined(app->error_lines());
  const auto processes = descendant_processes(app->pid(), "WebKitWebProces");
  ASSERT_FALSE(processes.empty()) << "no web content process under the program";
  for (const pid_t pid : processes) {
    SCOPED_TRACE("web content process " + std::to_string(pid));
    EXPECT_EQ(capabilities(pid, "CapEff"), "0000000000000000");
    EXPECT_EQ(capabilities(pid, "CapPrm"), "0000000000000000");
    EXPECT_NE(namespace_of(pid, "user"), "");
    EXPECT_NE(namespace_of(pid, "user"), namespace_of(getpid(), "user"));
    EXPECT_NE(namespace_of(pid, "mnt"), namespace_of(getpid(), "mnt"));
    const std::filesystem::path root = "/proc/" + std::to_string(pid) + "/root";
    EXPECT_TRUE(std::filesystem::exists(root / "usr/lib")) << "its root cannot be looked into";
    EXPECT_FALSE(std::filesystem::exists(root / secret.relative_path()));
  }
  kill(app->pid(), SIGTERM);
  EXPECT_TRUE(wait_for([&] { return app->finished(); }));
  EXPECT_EQ(app->status(), 0);
}

// Runs the program as an unprivileged user that may not make user
// namespaces, as on a system that refuses them: the engine's sandbox
// cannot start there.
const std::vector<std::string> kWithoutUserNamespaces = {"/usr/bin/bwrap",
                                                         "--unshare-user",
                                                         "--uid",
                                                         "4242",
                                                         "--gid",
                                                         "4242",
                                                         "--disable-userns",
                                                         "--dev-bind",
                                                         "/",
                                                         "/",
                                                         "--die-with-parent",
                                                         "--"};

// Where the sandbox cannot start, the studio is not shown unconfined: the
// program says why on standard error (and in its window) and keeps
// running without a web process. The engine's own opt-out variable is the
// way to show it anyway, and then the program warns.
TEST_F(AppOnX11, StudioIsNotShownWhereTheSandboxCannotStart) {
  auto refused = launch(display, {}, kWithoutUserNamespaces);
  ASSERT_NE(refused->pid(), 0);
  ASSERT_TRUE(wait_for([&] { return refused->said("The studio is not shown") || !refused->running(); }))
      << joined(refused->error_lines());
  // Time enough to load a page, were one loading.
  bool waited = false;
  Timers timers;
  timers.after(3s, [&] { waited = true; });
  wait_for([&] { return waited; });
  EXPECT_TRUE(refused->said("bubblewrap cannot set up a sandbox")) << joined(refused->error_lines());
  EXPECT_TRUE(refused->said("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1")) << joined(refused->error_lines());
  EXPECT_TRUE(refused->running());
  EXPECT_THAT(server.requested_paths(), testing::Not(Contains("/studio/")));
  kill(refused->pid(), SIGTERM);  // bwrap: the program goes with it
  ASSERT_TRUE(wait_for([&] { return refused->finished(); }));

  auto unconfined =
      launch(display, {}, kWithoutUserNamespaces, {{"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"}});
  ASSERT_NE(unconfined->pid(), 0);
  ASSERT_TRUE(wait_for([&] { return !server.reports().empty() || !unconfined->running(); }));
  EXPECT_EQ(server.reports().size(), 1u);
  EXPECT_TRUE(unconfined->said("without their sandbox")) << joined(unconfined->error_lines());
}

// The end of the session takes the display away (the X server ends, the
// compositor goes): Exit, then status 0.
TEST_P(AppLaunches, LosingTheDisplayEndsWithExitAndStatusZero) {
  auto app = start_up(display);
  ASSERT_TRUE(app->running());

  display.take_away();
  ASSERT_TRUE(wait_for([&] { return app->finished(); }));
  EXPECT_THAT(app->lines(), ElementsAre("exit"));
  ASSERT_TRUE(WIFEXITED(*app->status())) << "status " << *app->status();
  EXPECT_EQ(WEXITSTATUS(*app->status()), 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, AppLaunches, testing::Values(DisplayKind::x11, DisplayKind::wayland),
                         [](const testing::TestParamInfo<DisplayKind>& info) { return name_of(info.param); });

}  // namespace
}  // namespace lomir::e2e
