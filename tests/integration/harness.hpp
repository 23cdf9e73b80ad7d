#pragma once
// The whole application on the headless backend, driven from the test
// thread (which is the main thread): real request bytes in, real answers out.
#include <boost/json.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.hpp"
#include "shell/app.hpp"
#include "startup/startup.hpp"

namespace lomir::testing {

struct HttpAnswer {
  int status = 0;
  platform::HeaderList headers;
  std::string body;
  bool failed = false;  // the request failed as an unreachable address would
  // The first value of a header (case-insensitive name), or "" when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
  boost::json::value json() const;  // the body parsed as JSON
};

// A whole message as the relay posts it from a document at `page_url`.
platform::RelayPost relay_post(std::string_view page_url, std::string_view text);

class Harness {
 public:
  // Builds the application of `context` and delivers Ready (the main window
  // exists after).
  explicit Harness(std::vector<std::string> args = {"app"}, bool start = true,
                   config::Context context = config::make_context());
  // Delivers Ready (when the harness was made without starting).
  void start();
  ~Harness();

  shell::App& app() { return *application_.app; }
  bridge::Bridge& bridge() { return *application_.bridge; }
  platform::headless::HeadlessPlatform& platform() { return *platform_; }
  platform::headless::HeadlessWindow& window(const std::string& label = "main");
  platform::headless::HeadlessWebView& webview(const std::string& label = "main");
  const std::string& key() const;
  // The studio's origin (the frontend base URL's scheme, host and port).
  std::string local_origin() const;

  // A scheme request as the page's transport sends it. `body` is JSON text by
  // default; `extra` headers are added after the standard ones; the answer is
  // awaited (pumping the loop), or nullopt when none came within the timeout.
  std::optional<HttpAnswer> invoke(std::string_view command, std::string_view body = "{}",
                                   platform::HeaderList extra = {},
                                   std::string_view content_type = "application/json", int timeout_ms = 3000);
  std::optional<HttpAnswer> send(const platform::SchemeRequest& request,
                                 const std::string& webview_label = "main", int timeout_ms = 3000);
  // The standard headers of an invocation (Content-Type, callback ids, key, Origin).
  platform::HeaderList standard_headers(std::string_view content_type = "application/json") const;

  // Posts a message on the `ipc` handler; returns the scripts evaluated in the
  // web view by the time `count` scripts arrived (or the timeout passed).
  std::vector<std::string> post_message(std::string_view text, std::size_t count = 1,
                                        std::string_view page_url = {}, int timeout_ms = 3000);

  // Runs posted tasks until `done` holds.
  bool pump_until(const std::function<bool()>& done, int timeout_ms = 3000);
  void pump();

  // Events seen by the run callback, in order.
  std::vector<shell::RunEvent> run_events;

 private:
  startup::Application application_;
  platform::headless::HeadlessPlatform* platform_ = nullptr;
};

}  // namespace lomir::testing
