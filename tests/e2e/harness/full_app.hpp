#pragma once
// The whole application in the test process, built as the program builds it
// but with its main window showing a test server's /studio/ page instead of
// the compiled-in frontend.
#include <boost/json/value.hpp>
#include <chrono>

#include <boost/json/value.hpp>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "harness/main_loop.hpp"
#include "harness/test_server.hpp"
#include "shell/app.hpp"
#include "startup/startup.hpp"

namespace lomir::e2e {

class FullApp {
 public:
  // `server` serves the studio page at /studio/.
  explicit FullApp(const TestServer& server);
  // The studio at `studio_url`, served by whatever listens there (or nothing).
  explicit FullApp(const std::string& studio_url);
  ~FullApp();
  FullApp(const FullApp&) = delete;
  FullApp& operator=(const FullApp&) = delete;

  shell::App& app() { return *application_.app; }
  bridge::Bridge& bridge() { return *application_.bridge; }
  // Registers `group` in place of the group of the same name (before run()).
  void replace_group(std::shared_ptr<bridge::CommandGroup> group);

  // Runs the event loop until exit(); a run still going after `limit` ends
  // with status 99 and sets timed_out().
  int run(shell::RunCallback callback = {}, std::chrono::seconds limit = std::chrono::seconds(45));
  void exit(int status);
  bool timed_out() const { return timed_out_; }

  // The main window's native objects (while it exists).
  std::shared_ptr<platform::Window> main_window();
  std::shared_ptr<platform::WebView> main_webview();

 private:
  startup::Application application_;
  Timers limit_timer_;
  bool timed_out_ = false;
};

// A report's body parsed as JSON; a body that is not JSON as a string.
boost::json::value parse_report(const std::string& text);

// The app's invoke key as a script string literal, safe inside <script>.
std::string invoke_key_literal(const shell::App& app);

// The main window's title as built.
std::string main_window_title();

// An HTML page: report() and the helpers below are defined before anything
// in `head`.
//   plain(v)   ArrayBuffer -> {arrayBuffer: [bytes]}, Error -> its text
//   settle(p)  resolves to {ok: plain(value)} or {err: plain(reason)}
//   warnings   every console.warn text since the page started
//   delay(ms)  a promise resolved after ms
//   within(p, ms)  settle(p), or 'timeout' when p has not settled after ms
std::string html_page(std::string_view head, std::string_view body = "");

// `text` as a JavaScript string literal that is safe inside a <script> element.
std::string script_literal(std::string_view text);

}  // namespace lomir::e2e
